#include "devices/sim/model/register.h"

#include <algorithm>

#include "devices/sim/model/money.h"
#include "devices/sim/model/sim_dir.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/text.h"

namespace vok::sim {

namespace {
constexpr uint32_t kDirectIoDelayMs = 100;
constexpr const char* kJournalBytesKey = "journal.bytes";
}  // namespace

Register::Register(std::string dir)
    : dir_(std::move(dir)),
      store_(fs::join(dir_, kStateFile), fs::join(dir_, kStateRecordFile)),
      roll_(fs::join(dir_, kRollFile)),
      journal_(fs::join(dir_, kJournalFile)),
      memory_(fs::join(dir_, kFiscalMemoryFile)) {
  fs::makeDirs(dir_);
  roll_.setPaperGuard([this] { return paperGuard(); });
  load();
}

Register::~Register() = default;

// Adding a listener twice has no effect, so it gets each event once. The pointers are not owned: a
// listener must remove itself before it is destroyed.
void Register::addListener(EventListener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
    listeners_.push_back(l);
}

void Register::removeListener(EventListener* l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void Register::emit(const RegisterEvent& e) {
  // A listener may go away while the event is handed round (a sink releasing its control).
  const std::vector<EventListener*> targets = listeners_;
  for (EventListener* l : targets) {
    // Checks the live list before each call, so a listener removed by an earlier one is not
    // touched. One added during the round waits for the next event.
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
      l->onRegisterEvent(e);
  }
}

void Register::later(uint32_t ms, std::function<void()> work) {
  // Without a scheduler the work runs before this function returns, so callers must be finished
  // with their own changes when they call it.
  if (scheduler_) {
    scheduler_->after(ms, std::move(work));
    return;
  }
  work();  // no thread to come back on: do it now
}

// --- State ------------------------------------------------------------------------------

void Register::load() {
  const StateFile f = store_.load();
  // The journal and the fiscal memory are written before the state that counts what they
  // gained: what the state does not count (a crash between the two) is not there. A state
  // of the old form (no generation) counts nothing of this kind, and all of both is kept.
  const bool counted = store_.generation() > 0;
  journal_.load(counted && f.has(kJournalBytesKey) ? f.getInt(kJournalBytesKey) : -1);
  memory_.load(counted && f.has("count.closes") ? static_cast<int>(f.getInt("count.closes")) : -1);
  const int64_t status = f.getInt("status", 41);
  status_ = status >= 40 && status <= 48 ? static_cast<Status>(status) : Status::Ready;
  receipt_.load(f);
  day_.load(f);
  presets_.load(f);
  periph_.load(f);
  faults_.load(f);
  receiptNumber_ = static_cast<int>(f.getInt("count.receipt"));
  nonFiscalNumber_ = static_cast<int>(f.getInt("count.nonfiscal"));
  sectionNumber_ = static_cast<int>(f.getInt("count.section"));
  grandTotal_ = f.getInt("count.grand_total");
  lastCloseDate_ = f.getDouble("count.last_close");
  appError_ = static_cast<int>(f.getInt("app.error"));
  lastOutcome_ = static_cast<int32_t>(f.getInt("last_outcome"));
  integrationId_ = f.get("integration.id");
  slipKind_ = f.get("slip.kind");
  const int64_t n = f.getInt("slip.lines");
  for (int64_t i = 0; i < n && i < 10000; ++i)
    slipLines_.push_back(f.get("slip.line." + std::to_string(i)));
  if (!memory_.records().empty()) lastCloseDate_ = memory_.records().back().when;
}

void Register::saveCounters(StateFile& f) const {
  f.setInt("status", static_cast<int>(status_));
  f.setInt("count.receipt", receiptNumber_);
  f.setInt("count.nonfiscal", nonFiscalNumber_);
  f.setInt("count.section", sectionNumber_);
  f.setInt("count.grand_total", grandTotal_);
  f.setInt("count.closes", memory_.lastNumber());
  f.setDouble("count.last_close", lastCloseDate_);
  f.setInt("app.error", appError_);
  f.setInt("last_outcome", lastOutcome_);
  f.set("integration.id", integrationId_);
  f.set("slip.kind", slipKind_);
  f.setInt("slip.lines", static_cast<int64_t>(slipLines_.size()));
  for (size_t i = 0; i < slipLines_.size(); ++i)
    f.set("slip.line." + std::to_string(i), slipLines_[i]);
  f.setInt(kJournalBytesKey, journal_.bytesUsed());
}

StateFile Register::wholeState() const {
  StateFile f;
  saveCounters(f);
  receipt_.save(f);
  day_.save(f);
  presets_.save(f);
  periph_.save(f);
  faults_.save(f);
  return f;
}

void Register::save() {
  // The journal first: the state stored never counts a document the journal lacks.
  while (!unjournaled_.empty()) {
    if (journal_.append(unjournaled_.front()) == Journal::Stored::Failed) {
      saveFailed_ = true;
      return;
    }
    unjournaled_.erase(unjournaled_.begin());  // stored, or dropped when there was no room
  }
  if (!saved_ || store_.wantsWhole()) {
    saveFailed_ = !store_.save(wholeState(), documentEnded_);
    if (!saveFailed_) saved_ = SavedParts{receipt_, day_, presets_, periph_, faults_};
  } else {
    StateFile f;
    saveCounters(f);
    // A part is written only when it differs from what the last save stored; a receipt that
    // only grew, only with what it gained.
    std::vector<std::string_view> replaced{"slip."};
    const bool receiptChanged = !(receipt_ == saved_->receipt);
    const bool receiptGrew = receiptChanged && receipt_.extends(saved_->receipt);
    if (receiptGrew) {
      receipt_.saveAfter(f, saved_->receipt);
    } else if (receiptChanged) {
      receipt_.save(f);
      replaced.push_back("receipt.");
    }
    const bool dayChanged = !(day_ == saved_->day);
    const bool presetsChanged = !(presets_ == saved_->presets);
    const bool periphChanged = !(periph_ == saved_->periph);
    const bool faultsChanged = !(faults_ == saved_->faults);
    auto writePart = [&](bool changed, const auto& part, std::string_view prefix) {
      if (!changed) return;
      part.save(f);
      replaced.push_back(prefix);
    };
    writePart(dayChanged, day_, "day.");
    writePart(presetsChanged, presets_, "preset.");
    writePart(periphChanged, periph_, "periph.");
    writePart(faultsChanged, faults_, "fault.");
    saveFailed_ = !store_.saveChanges(f, replaced, documentEnded_);
    if (!saveFailed_) {
      if (receiptChanged) saved_->receipt = receipt_;
      if (dayChanged) saved_->day = day_;
      if (presetsChanged) saved_->presets = presets_;
      if (periphChanged) saved_->periph = periph_;
      if (faultsChanged) saved_->faults = faults_;
    }
  }
  if (!saveFailed_) documentEnded_ = false;
}

com::Date Register::now() const {
  const clock::LocalTime t = clock::localNow();
  const com::Date base =
      com::dateFromParts({t.year, t.month, t.day, t.hour, t.minute, t.second}).value_or(0);
  // The date counts in days, so seconds are divided by 86400: an offset of 3600 adds about 0.0417.
  return base + static_cast<double>(periph_.clockOffsetSeconds) / 86400.0;
}

// A missing or unreadable date gives 0, as it does in euroDate.
com::Date Register::fiscalisationDate() const {
  auto it = presets_.dates.find(1);
  return com::dateFromText(it == presets_.dates.end() ? "" : it->second).value_or(0);
}

com::Date Register::euroDate() const {
  auto it = presets_.dates.find(2);
  return com::dateFromText(it == presets_.dates.end() ? "" : it->second).value_or(0);
}

int Register::workingMode() const {
  return static_cast<int>(presets_.numericValue(numeric::kWorkingMode, 0));
}

std::string Register::statusLine() const {
  return std::to_string(static_cast<int>(status_)) + " " + statusText(status_);
}

std::string Register::summary() const {
  // Labels in the user's language (UTF-8); the register's own texts (its state, the displays)
  // as it has them, converted from CP1252.
  std::string s;
  auto row = [&s](const char* label, const std::string& utf8) {
    s += std::string(label) + ": " + utf8 + "\n";
  };
  const auto own = [](const std::string& cp1252) { return text::cp1252ToUtf8(cp1252); };
  row(_("State"), own(statusLine()));
  // The amounts are shown in every state but Ready.
  if (status_ != Status::Ready)
    row(_("Document in progress"),
        i18n::format(_("total %s, paid %s"), formatAmount(receipt_.total()).c_str(),
                     formatAmount(receipt_.paid()).c_str()));
  row(_("Daily closes (Z)"), std::to_string(memory_.lastNumber()));
  row(_("Receipts since the last close"), std::to_string(receiptNumber_));
  row(_("Daily total"), formatAmount(day_.total));
  row(_("Grand total"), formatAmount(grandTotal_));
  row(_("Documents in the electronic journal"), std::to_string(journal_.count()));
  row(_("Working mode"), std::to_string(workingMode()));
  row(_("Customer display"), own(periph_.customer.shown()));
  row(_("Operator display"), own(periph_.operatorDisplay.shown()));
  std::string drawers;
  for (int d = 1; d <= Peripherals::kDrawers; ++d) {
    drawers += i18n::format(periph_.drawerOpen[d] ? _("%d open ") : _("%d closed "), d);
  }
  row(_("Drawers"), drawers);
  row(_("Key"), std::to_string(periph_.keyPosition));
  row(_("Box port"), periph_.commOpen ? _("open") : _("closed"));
  const std::string faults = faults_.describe();
  row(_("Faults"), faults.empty() ? std::string(_("none")) : faults);
  if (faults_.active(FaultKind::Integration))
    row(_("Identifier expected"),
        integrationId_.empty() ? std::string(_("(any)")) : own(integrationId_));
  return s;
}

std::optional<int32_t> Register::gate(Gate g) {
  bool usedUp = false;
  std::optional<int32_t> v = faults_.gate(g, &usedUp);
  // A fault that has just been used up is saved at once, or a restart would arm it again.
  if (usedUp) save();
  // A fault's answer takes precedence. A print in the background holds up printing and fiscal
  // commands; queries still pass.
  if (!v && (g == Gate::Print || g == Gate::Fiscal) && printingInBackground())
    return rc::kPrinterCondition;
  return v;
}

// --- Connection -------------------------------------------------------------------------

int Register::devOpen(codes::Slot role) {
  // An armed failing opening answers "no answer" before anything else, and is used up.
  if (faults_.takeDevOpenFailure()) {
    save();
    return rc::kNoAnswer;
  }
  if (std::optional<int32_t> v = gate(Gate::Query)) return *v;
  // A pending integration check refuses the drawer role alone.
  if (role == codes::Slot::Drawer && faults_.active(FaultKind::Integration))
    return rc::kIntegrationRequired;
  // Badge, piggy and chip card open even when the box port is closed.
  const bool needsBox =
      role != codes::Slot::Badge && role != codes::Slot::Piggy && role != codes::Slot::ChipCard;
  if (needsBox && !periph_.commOpen) return rc::kNoAnswer;
  return rc::kOk;
}

int Register::devClose(codes::Slot) { return rc::kOk; }

// Returns false only when busy, and then no event follows. Otherwise it returns true and success
// or failure arrives as an event.
bool Register::directIo(const std::string& text) {
  if (faults_.active(FaultKind::Busy)) return false;
  RegisterEvent e{RegisterEvent::Kind::DirectIoAnswer};
  // The first matching case decides, so with both a receive and a send fault active the event
  // carries 1, not 3.
  if (faults_.active(FaultKind::NoAnswer) || faults_.active(FaultKind::ReceiveFailure)) {
    e = {RegisterEvent::Kind::DirectIoFailure, 1};
  } else if (faults_.active(FaultKind::SendFailure)) {
    e = {RegisterEvent::Kind::DirectIoFailure, 3};
  } else if (text.empty()) {
    // Catching empty text here means the integration branch below sees only non-empty identifiers.
    e = {RegisterEvent::Kind::DirectIoFailure, 2};
  } else if (faults_.active(FaultKind::Integration)) {
    // While the check is pending any text is taken as an identifier, so "STATO" gets no status
    // answer. An empty expected identifier accepts whatever text arrives.
    if (integrationId_.empty() || text == integrationId_) {
      faults_.set(FaultKind::Integration, false);
      save();
      e.text = "OK INTEGRAZIONE";
    } else {
      e.text = "KO INTEGRAZIONE";
    }
  } else if (text == "STATO" || text == "STATUS") {
    e.text = statusLine();
  } else {
    e.text = "ACK " + text;
  }
  // The event is captured by value because the local is gone when the work runs. Its content
  // reflects the faults at the time of the call, not at delivery.
  later(kDirectIoDelayMs, [this, e] { emit(e); });
  return true;
}

// The answer text tells the two successes apart: "0" when no check was pending, "1" when this
// identifier settled it. A wrong identifier clears the text and leaves the check pending.
int Register::verifyIntegration(const std::string& id, std::string& answer) {
  if (!faults_.active(FaultKind::Integration)) {
    answer = "0";
    return rc::kOk;
  }
  // With no particular identifier expected, any non-empty one will do.
  const bool accepted = integrationId_.empty() ? !id.empty() : id == integrationId_;
  if (!accepted) {
    answer.clear();
    return rc::kBadValues;
  }
  faults_.set(FaultKind::Integration, false);
  save();
  answer = "1";
  return rc::kOk;
}

// The request stays pending until a matching identifier arrives. An empty expectedId means that
// any will be accepted.
void Register::requestIntegration(std::string expectedId) {
  integrationId_ = std::move(expectedId);
  faults_.set(FaultKind::Integration, true);
  save();
}

}  // namespace vok::sim
