// The outcome of a job as the server keeps it, also across a restart of the client or of the
// server: its state and, once it ended, its end code. The datagram form answers
// "<JOBOUTCOME>id-S-code"; the local form (VOK_JOBOUTCOME) answers both numbers packed in the
// message's 64-bit result.
//
// Thread: any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vok::protocol {

// The outcome states: 0 for an id the server never had or has forgotten; 1 to 4 the job
// record's own states (queued, waiting for its client, running, ended); 6 for a job that was
// queued or running when the server stopped without ending it.
inline constexpr int32_t kOutcomeUnknown = 0;
inline constexpr int32_t kOutcomeQueued = 1;
inline constexpr int32_t kOutcomeWaitingClient = 2;
inline constexpr int32_t kOutcomeRunning = 3;
inline constexpr int32_t kOutcomeEnded = 4;
inline constexpr int32_t kOutcomeInterrupted = 6;
// The end code of an interrupted job: the server aborted it.
inline constexpr int32_t kInterruptedCode = 2006;

struct JobOutcome {
  int32_t state = kOutcomeUnknown;
  int32_t code = 0;  // the end code once ended (or interrupted), else 0
  friend bool operator==(const JobOutcome&, const JobOutcome&) = default;
};

// True for the two states after which no end notice will come any more.
constexpr bool outcomeIsFinal(int32_t state) {
  return state == kOutcomeEnded || state == kOutcomeInterrupted;
}

// The local form's result: the state in the high 32 bits, the code in the low 32 bits.
constexpr int64_t packJobOutcome(const JobOutcome& o) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(o.state)) << 32) |
                              static_cast<uint32_t>(o.code));
}
constexpr JobOutcome unpackJobOutcome(int64_t packed) {
  const auto bits = static_cast<uint64_t>(packed);
  return JobOutcome{static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)),
                    static_cast<int32_t>(static_cast<uint32_t>(bits))};
}

// "id-S-code", the reply's argument.
std::string jobOutcomeText(int32_t jobId, const JobOutcome& outcome);
// The job id and the outcome of an "id-S-code" argument; nullopt unless it holds three decimal
// numbers joined by '-' (each may carry a leading '-').
struct JobOutcomeReply {
  int32_t jobId = 0;
  JobOutcome outcome;
};
std::optional<JobOutcomeReply> parseJobOutcome(std::string_view argument);

}  // namespace vok::protocol
