// The state of one asynchronous device operation (a phone top-up, a chip-card command), as the
// status commands report it:
//   0 at start; 2 while an operation is in progress; then its outcome (the code the device's
//   notification delivers, or the error of a call that failed); 1 once that outcome was read.
// A device that never notifies would keep the state at 2 and refuse every later operation; so
// an operation in progress for longer than TimeOutRequestClient ends with 2002 (time-out).
// While an operation is in progress only the notification of its own command (the operation
// number it was started with) ends it: a late notification of another command (the device's
// set-up, for instance, when the connections were just opened) is no outcome of it.
//
// Thread: core only (the commands and the device notifications all run there).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "lib/codes/result_codes.h"

namespace vok::topup {

class AsyncOperation {
 public:
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kOutcomeRead = 1;
  // Also the result the commands of a busy device answer (codes::kOperationInProgress).
  static constexpr int32_t kInProgress = codes::kOperationInProgress;
  // The least time an operation is left in progress: the settings editors' lower bound of
  // TimeOutRequestClient (a missing or hand-written smaller value does not shorten it).
  static constexpr uint32_t kMinTimeLimitMs = 60000;
  static constexpr size_t kTextMax = 255;  // a description or card data text, in bytes

  using TickSource = std::function<uint32_t()>;

  // logName names the device in the log line of an operation that timed out.
  explicit AsyncOperation(std::string logName, TickSource ticks = {});

  // The state, after the time limit is applied.
  int32_t state();
  bool inProgress() { return state() == kInProgress; }
  // An operation of the device's command awaitedCommand starts: the state becomes 2.
  void start(int32_t awaitedCommand);
  // The error of a call that failed: the operation ends with it.
  void finish(int32_t outcome);
  // A notification of the device: its code becomes the state and its texts are kept (each
  // cut to 255 bytes, empty when it gave none), unless an operation of another command is in
  // progress. True when it was stored.
  bool notify(int32_t commandId, int32_t code, std::string_view description,
              std::string_view data = {});
  // The status command: the state is returned; when it is not 2 it becomes 1.
  int32_t takeStatus();

  // The texts of the last stored notification.
  const std::string& description() const { return description_; }
  const std::string& data() const { return data_; }

  // The time an operation may stay in progress: TimeOutRequestClient, at least 60000 ms.
  static uint32_t timeLimitMs();

 private:
  void applyTimeLimit();

  std::string logName_;
  TickSource ticks_;
  int32_t state_ = kIdle;
  int32_t awaited_ = 0;
  uint32_t startTick_ = 0;
  std::string description_;
  std::string data_;
};

}  // namespace vok::topup
