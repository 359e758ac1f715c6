// Tests only: the server log's lines as the monitor mirror receives them (time stamp, the blank
// after its comma and CR LF taken off), collected for assertions. Header-only.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/base/log/log.h"

namespace vok::log::testing {

class LogCapture {
 public:
  LogCapture() {
    serverLog().SetMonitorSink([this](std::string_view line) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      if (!s.empty() && s.front() == ' ') s.erase(0, 1);
      std::lock_guard<std::mutex> g(lock_);
      lines_.push_back(std::move(s));
    });
    serverLog().SetMonitorOn(true);
  }
  ~LogCapture() {
    serverLog().SetMonitorOn(false);
    serverLog().SetMonitorSink(nullptr);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> g(lock_);
    return lines_;
  }
  bool has(std::string_view line) { return count(line) > 0; }
  size_t count(std::string_view line) {
    const auto all = lines();
    return static_cast<size_t>(std::count(all.begin(), all.end(), line));
  }
  // True when the lines appear in this order (others may stand between them).
  bool inOrder(const std::vector<std::string>& wanted) {
    const auto all = lines();
    auto at = all.begin();
    for (const std::string& w : wanted) {
      at = std::find(at, all.end(), w);
      if (at == all.end()) return false;
      ++at;
    }
    return true;
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock_);
    lines_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

}  // namespace vok::log::testing
