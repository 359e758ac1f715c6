// Tests only. The setting of the job tests: a private registry with the keys the installation
// makes and the simulated register's classes, private runtime, simulator, exchange and
// properties folders, the server log's lines, the real core window and a client window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "devices/sim/sim_classes.h"
#include "devices/sim/sim_window.h"
#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "lib/wire/result_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "platform/text.h"
#include "server/app/job_tests/core_window_fixture.h"
#include "server/base/jobs/ecr_user_data.h"
#include "server/base/log/log.h"
#include "server/base/log/log_capture.h"
#include "server/exec/job_thread/worker_threads.h"

namespace vok::exec::testing {

using LogLines = log::testing::LogCapture;

class JobTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kEndWaitMs = 60000;
  static constexpr uint32_t kPumpMs = 20;

  void SetUp() override {
    namespace key = config::key;
    for (std::string_view k :
         {key::kMain, key::kUsbPid, key::kControls, key::kProgId, key::kMessageServer,
          key::kIoFolder, key::kLogServer, key::kDictionary, key::kPhoneCharge, key::kChipCard,
          key::kZefira, key::kZefiraHardware}) {
      ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, k));
    }
    ASSERT_TRUE(sim::registerSimClasses(std::string(VOK_LIB_DIR) + "/libvoksim.so"));
    for (int n = 0; n < 16; ++n) {
      ASSERT_TRUE(config::setCtrlProgId(n, sim::kSimClasses[static_cast<size_t>(n)].progId));
      ASSERT_TRUE(config::setUseCtrl(n, true));
    }
    ASSERT_TRUE(config::setBadgeComm(3));
    ASSERT_TRUE(config::setPrinterPort("COM4"));
    ASSERT_TRUE(config::setBaudeRate(2400));
    ASSERT_TRUE(config::setNumRetryCmd(1));
    ASSERT_TRUE(config::setVokTimeout(3000));
    ASSERT_TRUE(config::setTimeOutRequestClient(20000));
    ASSERT_TRUE(config::setDebugLevel(log::kLevelRequest));
    ASSERT_TRUE(config::setRoot(root_.path()));
    ASSERT_TRUE(config::setIoRoot(io_.path()));
    for (const char* folder : {"IN", "OUT", "TEMP"}) ASSERT_TRUE(fs::makeDirs(io_.file(folder)));
    jobs::ecrUserData().Reset();
    ASSERT_TRUE(core_.start(root_.file("ecr.ini")));
    client_ = std::make_unique<TestClient>(core_.window());
  }

  void TearDown() override {
    client_.reset();
    core_.stop();
    jobs::ecrUserData().Reset();
  }

  // The client confirms every question; the tick count of each is kept in questionTimes_.
  void confirmEveryQuestion() {
    client_->onQuestion = [this](const TestClient::Question&) {
      questionTimes_.push_back(clock::tickCount());
      return TestClient::Answer::Continue;
    };
  }
  // The questions came at least spacingMs apart, give or take their delivery to the client.
  void expectQuestionsSpaced(uint32_t spacingMs) const {
    constexpr uint32_t kDeliverySlackMs = 100;
    for (size_t i = 1; i < questionTimes_.size(); ++i) {
      EXPECT_GE(questionTimes_[i] - questionTimes_[i - 1], spacingMs - kDeliverySlackMs) << i;
    }
  }

  // A job file "PC1-<name>" in IN with these command holders inside <ECR>.
  std::string putJob(const std::string& name, const std::string& holders) {
    const std::string file = "PC1-" + name;
    EXPECT_TRUE(fs::writeFileAtomic(io_.file("IN/" + file), "<ECR>" + holders + "</ECR>"));
    return file;
  }
  uint32_t startJob(const std::string& file) {
    const jobs::ClientRecord client = client_->record();
    return static_cast<uint32_t>(win::SendMessage(core_.window(), core::VOK_STARTEXECUTE,
                                                  reinterpret_cast<win::WPARAM>(&client),
                                                  reinterpret_cast<win::LPARAM>(file.c_str())));
  }
  // Runs a job to its end: its end code (-1 when it did not end in time).
  int32_t runJob(const std::string& file) {
    const uint32_t id = startJob(file);
    EXPECT_NE(id, 0u);
    return client_->waitForEnd(id, kEndWaitMs).value_or(-1);
  }
  // Runs work on a thread of its own while this thread serves the client window.
  template <class Work>
  auto asWorker(Work work) {
    auto result = std::async(std::launch::async, work);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      client_->pump(kPumpMs);
    }
    return result.get();
  }
  // The lock for the client: its exclusive job names the client for the questions of the lock
  // id. The lock id, 0 when refused.
  uint32_t lock() {
    const jobs::ClientRecord me = client_->record();
    return static_cast<uint32_t>(
        win::SendMessage(core_.window(), core::VOK_LOCK, reinterpret_cast<win::WPARAM>(&me), 0));
  }
  // A worker the test made, entered in the queue for the client as the core enters its own, and
  // let run: its id, 0 when there is none.
  uint32_t enterWorker(const std::optional<SuspendedWorker>& worker, const std::string& text) {
    if (!worker) return 0;
    jobs::JobRecord job;
    job.client = client_->record();
    job.id = worker->jobId;
    job.thread = worker->handle;
    job.fileName = text;
    {
      jobs::ListLock<jobs::JobQueue> hold(core_.queue());
      core_.queue().Add(job);
    }
    return workerThreads().resume(worker->jobId) ? worker->jobId : 0;
  }
  // The output file's lines (CR LF taken off).
  std::vector<std::string> output(const std::string& file) {
    std::string text;
    if (!fs::readFile(io_.file("OUT/" + protocol::resultFileName(file)), text)) return {};
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // A voksimctl command run by the simulator's window; false when it refused it.
  bool simCommand(const std::vector<std::string>& words) {
    const win::HWND w = win::FindWindow(sim::kSimWindowClass, simDir_.path().c_str());
    if (w == 0) return false;
    std::string bytes;
    for (const std::string& word : words) {
      if (!bytes.empty()) bytes += sim::kWordSeparator;
      bytes += word;
    }
    win::COPYDATASTRUCT cds{sim::kSimCommandData, static_cast<uint32_t>(bytes.size()),
                            bytes.data()};
    return win::SendMessage(w, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&cds)) == 0;
  }
  // Runs one line on the core as the job thread would have it run (from this thread).
  int32_t executeOnCore(const std::string& line) {
    int32_t result = -1;
    win::SendMessage(core_.window(), core::VOK_TH_EXECUTECMD,
                     reinterpret_cast<win::WPARAM>(line.c_str()),
                     reinterpret_cast<win::LPARAM>(&result));
    return result;
  }
  size_t executedCount(std::string_view prefix) {
    size_t n = 0;
    for (const std::string& line : core_.executedLines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  bool exchangeFoldersHoldOnly(const std::vector<std::string>& outFiles) {
    return fs::listDir(io_.file("IN")).empty() && fs::listDir(io_.file("TEMP")).empty() &&
           fs::listDir(io_.file("OUT")) == outFiles;
  }

  vok::testing::ScopedRegistry registry_;
  vok::testing::TempDir runtime_;
  vok::testing::ScopedEnv runtimeEnv_{"VOK_RUNTIME_DIR", runtime_.path()};
  vok::testing::TempDir simDir_;
  vok::testing::ScopedEnv simEnv_{"VOK_SIM_DIR", simDir_.path()};
  vok::testing::TempDir root_;
  vok::testing::TempDir io_;
  LogLines log_;
  CoreWindowFixture core_;
  std::unique_ptr<TestClient> client_;
  std::vector<uint32_t> questionTimes_;  // see confirmEveryQuestion()
};

}  // namespace vok::exec::testing
