/*
 * Tracks one asynchronous operation from its start to the reading of its outcome. No timer runs:
 * the time limit is checked when the state is asked for, so an overdue operation turns into a
 * time-out only then. A notice or a direct finish also sets the outcome, and takeStatus hands it
 * out once.
 */
#include "server/exec/topup_chipcard/async_operation.h"

#include <algorithm>

#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "platform/clock.h"
#include "server/base/log/log.h"

namespace vok::topup {

namespace {

std::string cut(std::string_view s, size_t max) {
  return std::string(s.substr(0, std::min(s.size(), max)));
}

}  // namespace

AsyncOperation::AsyncOperation(std::string logName, TickSource ticks)
    : logName_(std::move(logName)),
      ticks_(ticks ? std::move(ticks) : TickSource(clock::tickCount)) {}

uint32_t AsyncOperation::timeLimitMs() {
  // The configured time-out can lengthen the limit but never bring it below kMinTimeLimitMs.
  return std::max(config::timeOutRequestClient(), kMinTimeLimitMs);
}

void AsyncOperation::applyTimeLimit() {
  if (state_ != kInProgress) return;
  const uint32_t limit = timeLimitMs();
  // With a limit of 60000 ms, 59999 elapsed still waits and 60000 times out.
  if (ticks_() - startTick_ < limit) return;
  state_ = codes::kTimeOut;
  log::WriteLogF(log::kLevelRequest, "%s: nessuna notifica entro %u ms, esito %d", logName_.c_str(),
                 limit, codes::kTimeOut);
}

int32_t AsyncOperation::state() {
  applyTimeLimit();
  return state_;
}

void AsyncOperation::start(int32_t awaitedCommand) {
  state_ = kInProgress;
  awaited_ = awaitedCommand;
  startTick_ = ticks_();
}

void AsyncOperation::finish(int32_t outcome) { state_ = outcome; }

bool AsyncOperation::notify(int32_t commandId, int32_t code, std::string_view description,
                            std::string_view data) {
  if (state() == kInProgress && commandId != awaited_) {
    log::WriteLogF(log::kLevelRequest, "%s: notifica del comando %d, in attesa del comando %d",
                   logName_.c_str(), commandId, awaited_);
    return false;
  }
  state_ = code;
  description_ = cut(description, kTextMax);
  data_ = cut(data, kTextMax);
  return true;
}

int32_t AsyncOperation::takeStatus() {
  const int32_t current = state();
  // An operation in progress stays so; a finished one gives its outcome now and kOutcomeRead on
  // the next call.
  if (current != kInProgress) state_ = kOutcomeRead;
  return current;
}

}  // namespace vok::topup
