/*
 * Holds the simulated troubles of the register and decides what they do to a command. A command
 * passes through gate(), which either lets it run or gives the code to answer instead; latencies,
 * failed openings and the pending exception are asked for separately. Two of them, the next error
 * and the exception, are consumed when delivered, and opening failures count down. save() writes
 * only what differs from the defaults and load() starts from the defaults, so the two must be
 * changed together.
 */
#include "devices/sim/model/faults.h"

#include <algorithm>
#include <array>

#include "devices/sim/model/codes.h"
#include "platform/text.h"

namespace vok::sim {

namespace {
// Must follow the order of FaultKind, since the enumerator is the index. A missing name would
// compile and leave an empty entry. The names are also state file keys ("fault.paper"), so
// renaming one loses that fault from files already saved.
constexpr std::array<std::string_view, static_cast<size_t>(FaultKind::kCount)> kNames{
    "paper", "cover", "journal", "noanswer", "busy", "send", "receive", "integration"};
}

const char* statusText(Status s) {
  switch (s) {
    case Status::FiscalReport:
      return "Rapporto fiscale aperto";
    case Status::Ready:
      return "Pronto";
    case Status::FiscalOpen:
      return "Scontrino fiscale aperto";
    case Status::NonFiscalOpen:
      return "Scontrino non fiscale aperto";
    case Status::AwaitingPayment:
      return "In attesa di pagamento";
    case Status::AwaitingClose:
      return "In attesa di chiusura scontrino";
    case Status::Appendix:
      return "Appendice aperta";
    case Status::Section:
      return "Sezione aperta";
    case Status::Document:
      return "Documento aperto";
    case Status::PeriodicReceipt:
      return "Scontrino periodico aperto";
  }
  // Reached only by a value outside the enumeration; there is no default case, so a compiler can
  // warn about a status added without a text.
  return "";
}

// kCount is not a fault and would read past the table.
std::string_view faultName(FaultKind k) { return kNames[static_cast<size_t>(k)]; }

std::optional<FaultKind> faultByName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (text::equalsNoCase(kNames[i], name)) return static_cast<FaultKind>(i);
  return std::nullopt;
}

// Out-of-range values are clamped, not refused: -5 becomes 0 and 90000 becomes 60000.
void Faults::setLatency(std::string_view member, int ms) {
  if (ms < 0) ms = 0;
  if (ms > kMaxLatencyMs) ms = kMaxLatencyMs;
  if (member.empty()) {
    latencyAll_ = ms;
    return;
  }
  const std::string key = text::upperAscii(member);
  // Zero removes the member's own entry, so the member falls back to the general latency: with a
  // general 500, setting 0 for it leaves it at 500.
  if (ms == 0) {
    latencyByMember_.erase(key);
    return;
  }
  latencyByMember_[key] = ms;
}

// A member's own latency replaces the general one and is not added to it: general 200 and own 1500
// give 1500.
int Faults::latencyFor(std::string_view member) const {
  auto it = latencyByMember_.find(text::upperAscii(member));
  return it != latencyByMember_.end() ? it->second : latencyAll_;
}

void Faults::setPostponedPrintMs(int64_t ms) {
  // Clamped while still 64 bits wide; narrowing first could turn a huge value into an
  // ordinary-looking one.
  postponedPrintMs_ = static_cast<int>(std::clamp<int64_t>(ms, 0, kMaxPostponedPrintMs));
}

// Goes back to the initializers in the class, so the latencies and the postponed print time are
// reset along with the faults, and a new field is covered if it has an initializer.
void Faults::clearAll() { *this = Faults{}; }

void Faults::setDevOpenFailures(int64_t n) {
  devOpenFailures_ = static_cast<int>(std::clamp<int64_t>(n, 0, kMaxDevOpenFailures));
}

bool Faults::takeDevOpenFailure() {
  if (devOpenFailures_ == 0) return false;
  --devOpenFailures_;
  return true;
}

bool Faults::lineFault() const {
  return active(FaultKind::NoAnswer) || active(FaultKind::Busy) || active(FaultKind::SendFailure) ||
         active(FaultKind::ReceiveFailure);
}

std::optional<int32_t> Faults::gate(Gate g, bool* usedUp) {
  // Set on every path, so the caller can read it whatever the answer is.
  if (usedUp) *usedUp = false;
  if (g == Gate::None) return std::nullopt;
  // Line faults come first and concern queries too. They leave the one-shot error pending: with
  // busy and error 5 both set, commands answer busy until it is cleared, and the next printing
  // command then gets 5.
  if (active(FaultKind::NoAnswer)) return rc::kNoAnswer;
  if (active(FaultKind::Busy)) return rc::kBusy;
  if (active(FaultKind::SendFailure)) return rc::kSendFailure;
  if (active(FaultKind::ReceiveFailure)) return rc::kReceiveFailure;
  // The one-shot error answers the next command that acts (a status query does not use it up).
  if (nextError_ && (g == Gate::Print || g == Gate::Fiscal)) {
    const int n = *nextError_;
    nextError_.reset();
    if (usedUp) *usedUp = true;
    return n;
  }
  // Tested before the printer, so a fiscal command with no paper and the integration asked for
  // reports the integration, while a plain print reports the printer.
  if (g == Gate::Fiscal && active(FaultKind::Integration)) return rc::kIntegrationRequired;
  if ((g == Gate::Print || g == Gate::Fiscal) && printerCondition() != printer::kReady)
    return rc::kPrinterCondition;
  return std::nullopt;
}

std::optional<PendingException> Faults::takeException() {
  std::optional<PendingException> e = std::move(nextException_);
  // Moving out of an optional leaves it holding a value; without the reset the same exception
  // would be delivered again.
  nextException_.reset();
  return e;
}

// One condition is reported at a time: an open cover hides the end of paper, which hides the end
// of the journal.
int Faults::printerCondition() const {
  if (active(FaultKind::CoverOpen)) return printer::kCoverOpen;
  if (active(FaultKind::PaperEnd)) return printer::kPaperEnd;
  if (active(FaultKind::JournalEnd)) return printer::kJournalEnd;
  return printer::kReady;
}

void Faults::save(StateFile& f) const {
  // Only active faults are written below, so old keys must go first or a cleared fault would come
  // back at the next load.
  f.erasePrefix("fault.");
  for (size_t i = 0; i < kNames.size(); ++i)
    if (active_[i]) f.setInt("fault." + std::string(kNames[i]), 1);
  if (nextError_) f.setInt("fault.next_error", *nextError_);
  if (nextException_) {
    f.setInt("fault.exception.code", nextException_->code);
    f.set("fault.exception.text", nextException_->description);
  }
  if (devOpenFailures_) f.setInt("fault.devopen", devOpenFailures_);
  if (latencyAll_) f.setInt("fault.latency", latencyAll_);
  for (const auto& [member, ms] : latencyByMember_) f.setInt("fault.latency." + member, ms);
  if (postponedPrintMs_ != kDefaultPostponedPrintMs) f.setInt("fault.printtime", postponedPrintMs_);
}

void Faults::load(const StateFile& f) {
  clearAll();
  for (size_t i = 0; i < kNames.size(); ++i)
    active_[i] = f.getInt("fault." + std::string(kNames[i])) != 0;
  // Tested by presence and not by value, because a pending error of 0 differs from no pending
  // error.
  if (f.has("fault.next_error")) nextError_ = static_cast<int>(f.getInt("fault.next_error"));
  if (f.has("fault.exception.code"))
    nextException_ = PendingException{static_cast<uint16_t>(f.getInt("fault.exception.code")),
                                      f.get("fault.exception.text")};
  // Goes through the setter so that a number edited in the file is brought back into range.
  setDevOpenFailures(f.getInt("fault.devopen"));
  latencyAll_ = static_cast<int>(f.getInt("fault.latency"));
  for (const auto& entry : f.withPrefix("fault.latency.")) {
    const std::string& key = entry.first;
    setLatency(key.substr(std::string_view("fault.latency.").size()),
               static_cast<int>(f.getInt(key)));
  }
  setPostponedPrintMs(f.getInt("fault.printtime", kDefaultPostponedPrintMs));
}

std::string Faults::describe() const {
  std::string out;
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (!active_[i]) continue;
    if (!out.empty()) out += ' ';
    out += kNames[i];
  }
  // The inner parentheses build a std::string first; two character literals cannot be added.
  if (nextError_) out += (out.empty() ? "" : " ") + ("error " + std::to_string(*nextError_));
  if (nextException_) out += (out.empty() ? "" : " ") + std::string("exception");
  if (devOpenFailures_)
    out += (out.empty() ? "" : " ") + ("devopen " + std::to_string(devOpenFailures_));
  if (latencyAll_) out += (out.empty() ? "" : " ") + ("latency " + std::to_string(latencyAll_));
  for (const auto& [m, ms] : latencyByMember_)
    out += (out.empty() ? "" : " ") + ("latency " + m + " " + std::to_string(ms));
  if (postponedPrintMs_ != kDefaultPostponedPrintMs)
    out += (out.empty() ? "" : " ") + ("printtime " + std::to_string(postponedPrintMs_));
  return out;
}

}  // namespace vok::sim
