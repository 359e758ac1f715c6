// The printing every document shares: the header, the footer with the codes and courtesy
// lines, promotions, amount lines, the end of a document into the journal; the paper running
// out, the lines it cut short kept and printed by the recovery; the printer busy with a
// receipt printed after its close was answered.
#include <cstdio>

#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"

namespace vok::sim {

// Each call stands for one more line wanted from the paper, and false means that line can't be
// printed. paperCountdown_ is one above the lines still allowed: after paperEndsAfter(3) it is 4,
// three calls return true, and the fourth reaches 0, sets the fault and returns false.
bool Register::paperGuard() {
  if (faults_.active(FaultKind::PaperEnd)) return false;
  if (paperCountdown_ > 0 && --paperCountdown_ == 0) {
    faults_.set(FaultKind::PaperEnd, true);
    // Sent through later so that listeners hear of it after the printing under way, not from
    // inside it.
    later(0, [this] { emit({RegisterEvent::Kind::FiscalText, 0, 0, 0, "FINE CARTA"}); });
    return false;
  }
  return true;
}

void Register::paperEndsAfter(int lines) {
  // Zero means the countdown is off, hence the extra one; a negative count lands on 0 too and so
  // never runs out.
  paperCountdown_ = lines > 0 ? lines + 1 : 0;
  if (lines == 0) faults_.set(FaultKind::PaperEnd, true);
  save();
}

int Register::afterPrinting(int result, bool report) {
  // Saving comes first so that the ended document is stored even when its paper copy was cut
  // short.
  if (documentEnded_ || saveFailed_) save();
  if (roll_.hasLost()) {
    // Appended, not assigned: lines from several interrupted operations wait together, in order,
    // for printRecovery.
    for (std::string& l : roll_.takeLost()) pendingLines_.push_back(std::move(l));
    if (report) status_ = Status::FiscalReport;
    // The first save ran before the state number changed, so a second one is needed to store it.
    save();
    return rc::kPrinterCondition;
  }
  if (roll_.takeWriteFailure() || saveFailed_) return rc::kPrinterCondition;
  return result;
}

void Register::printAmountLine(std::string_view text, int64_t amount, PrintAttrs attrs) {
  roll_.columns(text, formatAmount(amount), attrs,
                status_ == Status::Document ? Station::Slip : Station::Receipt);
}

void Register::printHeader(std::string_view title) {
  for (int i = 1; i <= kLinesPerTable; ++i) {
    const PresetLine& l = presets_.line(LineTable::Header, i);
    // A logo takes the place of the text programmed on the same header line.
    if (l.logo > 0)
      roll_.centered("[LOGO " + std::to_string(l.logo) + "]");
    else if (!l.text.empty())
      roll_.centered(l.text, {l.attributes & 2 ? true : false, l.size > 1, false, false});
  }
  if (!title.empty()) roll_.centered(title, {true});
  roll_.rule();
  roll_.columns("", "EURO");
}

void Register::printFooter(std::string_view documentName, int number, bool withCourtesy) {
  roll_.rule();
  const std::optional<com::DateParts> p = com::dateToParts(now());
  // Stays empty when the date can't be split into parts, and the footer then shows only the
  // document.
  char when[32] = "";
  if (p)
    std::snprintf(when, sizeof when, "%02d-%02d-%04d %02d:%02d", p->day, p->month, p->year, p->hour,
                  p->minute);
  char doc[48];
  // The precision argument bounds the copy because a string_view need not end in a null. LETTURA
  // with number 13 gives "LETTURA N. 0013".
  std::snprintf(doc, sizeof doc, "%.*s N. %04d", static_cast<int>(documentName.size()),
                documentName.data(), number);
  roll_.columns(when, doc);
  if (!withCourtesy) {
    roll_.rule('=');
    return;
  }
  if (!presets_.cashierCode.empty() || !presets_.tillCode.empty())
    roll_.line("CASSA " + presets_.tillCode + "  CASSIERE " + presets_.cashierCode +
               (presets_.waiterCode.empty() ? "" : "  CAMERIERE " + presets_.waiterCode));
  if (presets_.operatorIdPrint) roll_.line("OPERATORE " + std::to_string(presets_.currentOperator));
  for (int i = 1; i <= kLinesPerTable; ++i) {
    const PresetLine& l = presets_.line(LineTable::Courtesy, i);
    if (!l.text.empty()) roll_.centered(l.text);
  }
  for (int i = 1; i <= kLinesPerTable; ++i) {
    const PresetLine& l = presets_.line(LineTable::Raee, i);
    if (!l.text.empty()) roll_.centered(l.text);
  }
  roll_.centered("MF " + identity_.serial, {true});
  roll_.rule('=');
}

void Register::printPromotions() {
  for (const std::string& p : presets_.promotions) roll_.centered(p);
  // The texts are printed once and then forgotten, while the logos below stay programmed for later
  // documents.
  presets_.promotions.clear();
  // The promotional logos programmed, with the texts of their groups.
  for (int i = 1; i <= kLogos; ++i) {
    const Logo& logo = presets_.logos[i];
    if (!logo.set) continue;
    roll_.centered("[LOGO PROMOZIONALE " + std::to_string(i) + "]");
    for (const Logo::Group& g : logo.groups)
      if (!g.text.empty()) roll_.centered(g.text);
  }
}

void Register::finishDocument(DocKind kind, int number, int64_t total) {
  JournalDoc doc;
  // Documents belong to the day still open, so they carry the number its close will get: after 12
  // closes, 13. The close must therefore call this before its own record is appended, or its
  // document would fall into the next day.
  doc.z = memory_.lastNumber() + 1;
  doc.number = number;
  doc.when = now();
  doc.kind = kind;
  doc.total = total;
  // Ended before the early return below, so a document that is not kept is still closed on the
  // roll.
  doc.lines = roll_.endDocument();
  documentEnded_ = true;
  if (kind == DocKind::NonFiscal && !presets_.flagOn(flag::kKeepNonFiscal)) return;
  unjournaled_.push_back(std::move(doc));  // fullness is refused before a document is begun
}

int Register::printerCondition() const {
  if (const int fault = faults_.printerCondition(); fault != printer::kReady) return fault;
  return printingInBackground() ? printer::kPrinting : printer::kReady;
}

// Measured on the steady clock, so setting the date or time neither lengthens nor shortens the
// wait.
void Register::printInBackground() {
  backgroundPrintEnd_ =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(faults_.postponedPrintMs());
}

bool Register::printingInBackground() const {
  return std::chrono::steady_clock::now() < backgroundPrintEnd_;
}

int Register::printRecovery() {
  if (printerCondition() != printer::kReady) return rc::kPrinterCondition;
  std::vector<std::string> lines = std::move(pendingLines_);
  // Emptied before the reprint because the paper may run out again; afterPrinting then puts only
  // the newly lost lines back and returns the state to FiscalReport.
  pendingLines_.clear();
  roll_.reprint(lines);
  if (status_ == Status::FiscalReport) status_ = Status::Ready;
  save();
  return afterPrinting(rc::kOk, true);
}

int Register::abortPrinting() {
  reports_.dropJournalRead();
  pendingLines_.clear();
  if (status_ == Status::FiscalReport) status_ = Status::Ready;
  save();
  return rc::kOk;
}

}  // namespace vok::sim
