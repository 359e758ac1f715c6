// What the top-up, chip-card and executor tests share: a private registry holding the keys
// the installation creates, a private runtime folder, and the server log read back line by
// line through its monitor mirror. Header-only; tests only.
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

namespace vok::topup::testing {

// The server log's lines without their time stamp and CR LF.
class LogLines {
 public:
  LogLines() {
    log::serverLog().SetMonitorSink([this](std::string_view line) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      if (!s.empty() && s.front() == ' ') s.erase(0, 1);  // the blank after the stamp's comma
      std::lock_guard<std::mutex> g(lock_);
      lines_.push_back(std::move(s));
    });
    log::serverLog().SetMonitorOn(true);
  }
  ~LogLines() {
    log::serverLog().SetMonitorOn(false);
    log::serverLog().SetMonitorSink(nullptr);
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
  }
  bool has(std::string_view line) {
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  size_t count(std::string_view line) {
    const auto all = lines();
    return static_cast<size_t>(std::count(all.begin(), all.end(), line));
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock_);
    lines_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace key = config::key;
    for (std::string_view k : {key::kMain, key::kControls, key::kProgId, key::kMessageServer,
                               key::kPhoneCharge, key::kChipCard, key::kZefira, key::kZefiraHardware,
                               key::kLogServer, key::kUsbPid})
      ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, k));
  }

  vok::testing::ScopedRegistry registry_;
  vok::testing::TempDir runtime_;
  vok::testing::ScopedEnv runtimeEnv_{"VOK_RUNTIME_DIR", runtime_.path()};
  LogLines log_;
};

}  // namespace vok::topup::testing
