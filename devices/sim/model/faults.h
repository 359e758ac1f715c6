// Faults on demand, per-command latency and the time a postponed print takes: set and cleared
// by voksimctl, kept with the register's state (a register out of paper is still out of paper
// after a restart).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "devices/sim/model/state_file.h"

namespace vok::sim {

enum class FaultKind {
  PaperEnd,
  CoverOpen,
  JournalEnd,
  NoAnswer,
  Busy,
  SendFailure,
  ReceiveFailure,
  Integration,
  kCount,
};

// The word voksimctl uses for each fault ("paper", "cover", ...).
std::string_view faultName(FaultKind k);
std::optional<FaultKind> faultByName(std::string_view name);

// What a command is, for the faults that concern it.
enum class Gate {
  None,    // property reads and writes: never refused
  Query,   // asks the register, prints nothing
  Print,   // prints
  Fiscal,  // prints and changes the fiscal state (refused while the integration is asked for)
};

struct PendingException {
  uint16_t code = 0;
  std::string description;

  bool operator==(const PendingException&) const = default;
};

class Faults {
 public:
  static constexpr int kMaxLatencyMs = 60000;
  static constexpr int kMaxDevOpenFailures = 9999;
  // How long the printer takes to print a receipt whose close it answered at once
  // (StampaDifferita): short enough for the wait the server makes before it asks the printer.
  static constexpr int kDefaultPostponedPrintMs = 1000;
  static constexpr int kMaxPostponedPrintMs = 60000;

  bool active(FaultKind k) const { return active_[static_cast<int>(k)]; }
  void set(FaultKind k, bool on) { active_[static_cast<int>(k)] = on; }
  void setNextError(int n) { nextError_ = n; }
  void clearNextError() { nextError_.reset(); }
  void clearNextException() { nextException_.reset(); }
  void setNextException(PendingException e) { nextException_ = std::move(e); }
  // The next n connection openings (DevOpen, BoxDevOpen of any control) answer -1.
  void setDevOpenFailures(int64_t n);
  // True when this opening is one of them (and uses it up).
  bool takeDevOpenFailure();
  // member "" sets the latency of every command.
  void setLatency(std::string_view member, int ms);
  int latencyFor(std::string_view member) const;
  void setPostponedPrintMs(int64_t ms);
  int postponedPrintMs() const { return postponedPrintMs_; }
  void clearAll();

  // The value a command of this kind answers instead of running, or nullopt. The next-error
  // fault answers the next command that prints or changes the fiscal state, and is used up by
  // it (*usedUp tells).
  std::optional<int32_t> gate(Gate g, bool* usedUp = nullptr);
  std::optional<PendingException> takeException();
  // The printer condition: 0 ready, 6 cover open, 11 paper end, 13 journal end.
  int printerCondition() const;
  bool lineFault() const;

  void save(StateFile& f) const;
  void load(const StateFile& f);
  // The active faults by their voksimctl names, "paper busy error 5"; "" when there is none.
  std::string describe() const;
  bool operator==(const Faults&) const = default;

 private:
  bool active_[static_cast<int>(FaultKind::kCount)] = {};
  std::optional<int> nextError_;
  std::optional<PendingException> nextException_;
  int devOpenFailures_ = 0;
  int latencyAll_ = 0;
  std::map<std::string, int, std::less<>> latencyByMember_;  // names in upper case
  int postponedPrintMs_ = kDefaultPostponedPrintMs;
};

}  // namespace vok::sim
