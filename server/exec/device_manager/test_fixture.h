// Shared fixture of the manager's tests: a private registry and runtime folder with the keys
// the installation creates, device classes registered in the private HKCR, and the server log
// captured line by line. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/testing.h"
#include "server/admin/config/config.h"
#include "server/core/log/log.h"

namespace vok::devices::testing {

// The server log's lines, through its monitor mirror (time stamp and CR LF removed).
class LogCapture {
 public:
  LogCapture() {
    log::serverLog().SetMonitorSink([this](std::string_view line) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      if (!s.empty() && s.front() == ' ') s.erase(0, 1);  // the blank after the stamp's comma
      std::lock_guard<std::mutex> g(lock_);
      lines_.push_back(s);
    });
    log::serverLog().SetMonitorOn(true);
  }
  ~LogCapture() {
    log::serverLog().SetMonitorOn(false);
    log::serverLog().SetMonitorSink(nullptr);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
  }
  bool has(std::string_view line) {
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock_);
    lines_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// The keys the installation creates, in a private registry.
class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace key = config::key;
    for (std::string_view k : {key::kMain, key::kUsbPid, key::kControls, key::kProgId, key::kZefira,
                               key::kZefiraHardware, key::kLogServer})
      ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, k));
  }

  static void registerClass(std::string_view progId, std::string_view classId,
                            const std::string& library) {
    using reg::Hive;
    const std::string braced = classId.front() == '{' ? std::string(classId)
                                                      : "{" + std::string(classId) + "}";
    const std::string progKey = config::progIdClassKey(progId);
    const std::string serverKey = config::inprocServerKey(braced);
    ASSERT_TRUE(reg::createKey(Hive::ClassesRoot, progKey));
    ASSERT_TRUE(reg::setValue(Hive::ClassesRoot, progKey, reg::textValue("", braced)));
    ASSERT_TRUE(reg::createKey(Hive::ClassesRoot, serverKey));
    ASSERT_TRUE(reg::setValue(Hive::ClassesRoot, serverKey, reg::textValue("", library)));
  }

  vok::testing::ScopedRegistry registry_;
  vok::testing::TempDir runtime_;
  vok::testing::ScopedEnv runtimeEnv_{"VOK_RUNTIME_DIR", runtime_.path()};
  LogCapture log_;
};

}  // namespace vok::devices::testing
