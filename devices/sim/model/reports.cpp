/*
 * Builds the register's reports from its totals, fiscal memory and journal, and answers queries on
 * the same data. Most printed reports follow one path: require the Ready state, begin a document
 * on the roll, print header and body, hand the document to finishDocument, and return what
 * afterPrinting makes of the result. The daily close also appends a fiscal memory record, and
 * resets the day only once that succeeded. A journal read prints nothing: it sends its lines as
 * events in timed steps, tied to a generation number so that an abort makes the steps still
 * scheduled do nothing.
 */
#include "devices/sim/model/reports.h"

#include <cmath>
#include <cstdio>

#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"

namespace vok::sim {

namespace {

// A read of 120 lines sends 50 after about 20 ms, 50 more 10 ms later and the last 20 after
// another 10 ms, so the thread is free between steps.
constexpr uint32_t kJournalReadStartMs = 20;
constexpr uint32_t kJournalReadStepMs = 10;
constexpr size_t kJournalLinesPerStep = 50;

std::string dateText(com::Date d) { return com::dateToText(com::dateOnly(d)); }

std::optional<int> numberField(std::string_view field) {
  std::optional<int64_t> n = parseAmount(field);
  // The upper bound is checked on the 64-bit value, so the narrowing to int below can't overflow.
  if (!n || *n > 1000000) return std::nullopt;
  return static_cast<int>(*n);
}

}  // namespace

// Shared by the reading and the close. It only reads the totals, so the close has to call it
// before resetting them.
void Reports::printTotals() {
  const PrintAttrs bold{true};
  reg_.roll_.columns("SCONTRINI EMESSI", std::to_string(reg_.day_.receipts));
  reg_.roll_.columns("SCONTRINI ANNULLATI", std::to_string(reg_.day_.annulled));
  for (int d = 1; d <= kDepartments; ++d) {
    // Departments whose total is zero are left out, to keep the report short.
    if (reg_.day_.department[d] == 0) continue;
    char vat[32];
    // The rate is divided by ten for printing: 220 becomes 22%, and a fraction of a percent is
    // dropped.
    std::snprintf(vat, sizeof vat, " IVA %d%%", departmentVat(d) / 10);
    reg_.roll_.columns(reg_.presets_.descriptors[d] + vat, formatAmount(reg_.day_.department[d]));
  }
  reg_.roll_.columns("RESI", formatAmount(reg_.day_.refunds));
  reg_.roll_.columns("SCONTI", formatAmount(reg_.day_.discounts));
  reg_.roll_.columns("MAGGIORAZIONI", formatAmount(reg_.day_.increases));
  reg_.roll_.columns("STORNI", formatAmount(reg_.day_.corrections));
  reg_.roll_.columns("CONTANTI", formatAmount(reg_.day_.cash));
  reg_.roll_.columns("ALTRI PAGAMENTI", formatAmount(reg_.day_.otherPayments));
  reg_.roll_.columns("NON PAGATO", formatAmount(reg_.day_.unpaid));
  reg_.roll_.columns("DOC. NON FISCALI", std::to_string(reg_.day_.nonFiscal));
  reg_.roll_.columns("TOTALE GIORNALIERO", formatAmount(reg_.day_.total), bold);
  reg_.roll_.columns("GRAN TOTALE", formatAmount(reg_.grandTotal_));
}

// Prints the same totals as the close but resets nothing, so it can be repeated during the day.
int Reports::readingReport() {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  reg_.roll_.beginDocument();
  reg_.printHeader("LETTURA GIORNALIERA");
  printTotals();
  // The reading bears the number of the close still to come: 13 after 12 closes.
  reg_.printFooter("LETTURA", reg_.memory_.lastNumber() + 1);
  reg_.finishDocument(DocKind::Reading, reg_.memory_.lastNumber() + 1, reg_.day_.total);
  return reg_.afterPrinting(rc::kOk, true);
}

int Reports::dailyClose() {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  // Both capacity checks come before anything is printed, so a refused close leaves no document
  // behind.
  if (reg_.memory_.full()) return rc::kFiscalMemoryFull;
  if (reg_.journal_.full()) return rc::kJournalFull;
  // The record is filled before printing and resetting, so paper, journal and fiscal memory show
  // the same number and figures.
  CloseRecord rec;
  rec.number = reg_.memory_.lastNumber() + 1;
  rec.when = reg_.now();
  rec.dailyTotal = reg_.day_.total;
  rec.receipts = reg_.day_.receipts;
  rec.refunds = reg_.day_.refunds;
  rec.discounts = reg_.day_.discounts;
  rec.annulled = reg_.day_.annulled;
  rec.grandTotal = reg_.grandTotal_;
  reg_.roll_.beginDocument();
  reg_.printHeader("CHIUSURA GIORNALIERA");
  printTotals();
  reg_.roll_.columns("AZZERAMENTO N.", std::to_string(rec.number), {true});
  reg_.printFooter("CHIUSURA", rec.number);
  // Must precede the append: finishDocument takes the Z number as the last close plus one, which
  // equals rec.number only until the record is stored.
  reg_.finishDocument(DocKind::DailyClose, rec.number, rec.dailyTotal);
  // The fiscal memory record is the close itself: without it nothing is reset (the close's
  // document still goes to the journal).
  if (!reg_.memory_.append(rec)) {
    reg_.save();
    return rc::kFiscalMemoryFull;
  }
  reg_.documentEnded_ = true;
  // Only the day's totals and counters start again; the grand total runs on across closes.
  reg_.day_ = DayTotals{};
  reg_.receiptNumber_ = 0;
  reg_.nonFiscalNumber_ = 0;
  reg_.sectionNumber_ = 0;
  reg_.lastCloseDate_ = rec.when;
  // Stores the reset together with the close. If this save fails, afterPrinting tries once more
  // and answers kPrinterCondition if that fails too. The same answer after a paper end does not
  // undo the close: the day is already reset, and only lines are left to print.
  reg_.save();
  return reg_.afterPrinting(rc::kOk, true);
}

int Reports::fiscalMemoryByNumber(const std::string& firstText, const std::string& lastText) {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  // A blank start means the first close and a blank end the latest one. With no closes yet, two
  // blanks give 1 to 0, which is refused as bad values.
  std::optional<int> first = isBlank(firstText) ? std::optional<int>(1) : numberField(firstText);
  std::optional<int> last =
      isBlank(lastText) ? std::optional<int>(reg_.memory_.lastNumber()) : numberField(lastText);
  if (!first || !last || *first > *last || *first == 0) return rc::kBadValues;
  reg_.roll_.beginDocument();
  reg_.printHeader("MEMORIA FISCALE PER NUMERO");
  int printed = 0;
  for (const CloseRecord& r : reg_.memory_.records()) {
    if (r.number < *first || r.number > *last) continue;
    reg_.roll_.columns("Z " + std::to_string(r.number) + " " + dateText(r.when),
                       formatAmount(r.dailyTotal));
    ++printed;
  }
  // Reached when the range is valid but holds no close, such as 50 to 60 on a register with 12.
  if (printed == 0) reg_.roll_.centered("NESSUN DATO");
  reg_.roll_.rule('=');
  reg_.finishDocument(DocKind::Report, 0, 0);
  return reg_.afterPrinting(rc::kOk, true);
}

int Reports::fiscalMemoryByDate(com::Date from, com::Date to, bool summary) {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  // Times are cut off so that both ends count as whole days: a close at 18:30 on the last day is
  // included, and a range of a single day is valid.
  from = com::dateOnly(from);
  to = com::dateOnly(to);
  if (from <= 0 || to <= 0 || to < from) return rc::kBadValues;
  if (from < com::dateOnly(reg_.fiscalisationDate())) return rc::kDateBeforeFiscalisation;
  if (to > com::dateOnly(reg_.now())) return rc::kDateAfterToday;
  reg_.roll_.beginDocument();
  reg_.printHeader("MEMORIA FISCALE PER DATA");
  reg_.roll_.line("DAL " + dateText(from) + " AL " + dateText(to));
  int64_t total = 0;
  int count = 0;
  for (const CloseRecord& r : reg_.memory_.records()) {
    const com::Date day = com::dateOnly(r.when);
    if (day < from || day > to) continue;
    // The summary drops only the line for each close; the count and the period total still cover
    // them.
    if (!summary)
      reg_.roll_.columns("Z " + std::to_string(r.number) + " " + dateText(r.when),
                         formatAmount(r.dailyTotal));
    total += r.dailyTotal;
    ++count;
  }
  reg_.roll_.columns("CHIUSURE", std::to_string(count));
  reg_.roll_.columns("TOTALE PERIODO", formatAmount(total), {true});
  reg_.roll_.rule('=');
  reg_.finishDocument(DocKind::Report, 0, total);
  return reg_.afterPrinting(rc::kOk, true);
}

int Reports::technicalReport() {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  reg_.roll_.beginDocument();
  reg_.printHeader("RAPPORTO TECNICO");
  reg_.roll_.columns("MATRICOLA", reg_.identity_.serial);
  reg_.roll_.columns("MODELLO", reg_.identity_.model);
  reg_.roll_.columns("RELEASE FISCALE", reg_.identity_.release);
  reg_.roll_.columns("FIRMWARE", reg_.identity_.firmware);
  reg_.roll_.columns("ATTIVAZIONE FISCALE", dateText(reg_.fiscalisationDate()));
  reg_.roll_.columns("CHIUSURE", std::to_string(reg_.memory_.lastNumber()));
  // A close takes one record, so this is how many closes can still be made.
  reg_.roll_.columns("MEMORIA FISCALE LIBERA",
                     std::to_string(FiscalMemory::kCapacity - reg_.memory_.records().size()));
  reg_.roll_.columns("GIORNALE: DOCUMENTI", std::to_string(reg_.journal_.count()));
  reg_.roll_.rule('=');
  reg_.finishDocument(DocKind::Report, 0, 0);
  return reg_.afterPrinting(rc::kOk, true);
}

// Zero copies prints one, like 1. No document is begun or finished here, so headers don't reach
// the journal, and a paper end keeps the lost lines without moving the state to FiscalReport.
int Reports::printRollHeader(int32_t copies) {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  if (copies < 0 || copies > 10) return rc::kBadValues;
  for (int32_t i = 0; i < std::max<int32_t>(copies, 1); ++i) {
    reg_.printHeader("");
    reg_.roll_.rule('=');
  }
  return reg_.afterPrinting(rc::kOk);
}

int Reports::journalOutput(bool printIt, com::Date from, int32_t fromNumber, com::Date to,
                           int32_t toNumber, int32_t kind, int32_t fromZ, int32_t toZ) {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  from = com::dateOnly(from);
  to = com::dateOnly(to);
  if (from <= 0 || to <= 0 || to < from || fromNumber < 0 || toNumber < 0 || fromZ < 0 || toZ < 0)
    return rc::kBadValues;
  if (kind < 0 || kind > 4) return rc::kBadValues;
  // One read at a time, since its lines carry nothing to tell two reads apart. Printing is still
  // allowed meanwhile.
  if (!printIt && journalReading_) return rc::kWrongState;
  JournalQuery q;
  q.fromDay = from;
  q.toDay = to;
  q.fromZ = fromZ;
  q.toZ = toZ;
  // Kinds 0 and 1 set no filter. The document numbers count only for kind 3, although they are
  // checked for all kinds; the day and Z ranges are passed on for each.
  q.fiscalOnly = kind == 2 || kind == 3;
  q.closesOnly = kind == 4;
  if (kind == 3) {
    q.fromNumber = fromNumber;
    q.toNumber = toNumber;
  }
  std::vector<std::string> lines;
  for (const JournalDoc& d : reg_.journal_.select(q)) {
    // The kind's value is a character code, so the cast appends one letter and not a number.
    lines.push_back("DOC Z " + std::to_string(d.z) + " N. " + std::to_string(d.number) + " " +
                    com::dateToText(d.when) + " " + static_cast<char>(d.kind));
    lines.insert(lines.end(), d.lines.begin(), d.lines.end());
  }
  // Keeps the list from being empty, so a read that finds nothing still sends one line before its
  // end event.
  if (lines.empty()) lines.push_back("NESSUN DOCUMENTO");
  if (printIt) {
    reg_.roll_.centered("GIORNALE ELETTRONICO", {true});
    for (const std::string& l : lines) reg_.roll_.line(l);
    reg_.roll_.rule('=');
    return reg_.afterPrinting(rc::kOk, true);
  }
  // Set now rather than in the first step, so a second read asked for in the meantime is refused.
  journalReading_ = true;
  const uint64_t generation = ++journalReadGeneration_;
  // The lambda is mutable so that the lines can be moved on from step to step instead of copied.
  reg_.later(kJournalReadStartMs, [this, generation, lines = std::move(lines)]() mutable {
    deliverJournalRead(generation, std::move(lines), 0);
  });
  return rc::kOk;
}

void Reports::deliverJournalRead(uint64_t generation, std::vector<std::string> lines, size_t next) {
  if (generation != journalReadGeneration_) return;  // aborted, or a newer read
  const size_t end = std::min(lines.size(), next + kJournalLinesPerStep);
  for (size_t i = next; i < end; ++i)
    reg_.emit({RegisterEvent::Kind::FiscalText, 0, 0, 0, lines[i]});
  // A listener may abort the read while handling one of these events, so the generation is checked
  // again before scheduling more or announcing the end.
  if (generation != journalReadGeneration_) return;
  if (end < lines.size()) {
    reg_.later(kJournalReadStepMs, [this, generation, lines = std::move(lines), end]() mutable {
      deliverJournalRead(generation, std::move(lines), end);
    });
    return;
  }
  // Cleared before the event, so a listener can start the next read from its handler.
  journalReading_ = false;
  reg_.emit({RegisterEvent::Kind::JournalReadEnd, 0, 0, 0, "EJ read end"});
}

// Scheduled steps are not cancelled; raising the generation makes them return at their first
// check.
void Reports::dropJournalRead() {
  ++journalReadGeneration_;
  journalReading_ = false;
}

// With no read in progress it succeeds and sends no event. Otherwise the end event follows through
// later, after this call has returned.
int Reports::journalReadAbort() {
  if (!journalReading_) return rc::kOk;
  dropJournalRead();
  reg_.later(0, [this] {
    reg_.emit({RegisterEvent::Kind::JournalReadEnd, 0, 0, 0, "EJ read end"});
  });
  return rc::kOk;
}

int Reports::journalBlocks(com::Date day, std::string& answer) {
  if (day <= 0) return rc::kBadValues;
  std::optional<std::pair<int, int>> z = reg_.journal_.zBlocksOn(day);
  // Answers two Z numbers such as "12;13". "0;0" stands for a day without documents and can't be
  // mistaken for a real block, as closes are numbered from 1.
  answer = z ? std::to_string(z->first) + ";" + std::to_string(z->second) : "0;0";
  return rc::kOk;
}

// Gives date, Z number and document number of the oldest entry, separated by semicolons, or an
// empty string for an empty journal.
std::string Reports::journalStart() const {
  const std::optional<JournalDoc> d = reg_.journal_.first();
  if (!d) return {};
  return dateText(d->when) + ";" + std::to_string(d->z) + ";" + std::to_string(d->number);
}

int Reports::journalInfo(const std::string& item, std::string& answer) const {
  // 64-bit so that the multiplication by 100 for the free percentage can't overflow. It is done
  // before the division: 745 free of 1000 gives 74, where dividing first would give 0.
  const int64_t capacity = Journal::kCapacityBytes;
  const int64_t used = reg_.journal_.bytesUsed();
  if (item == "1")
    answer = std::to_string(capacity / 1024);
  else if (item == "2")
    answer = std::to_string(used / 1024);
  else if (item == "3")
    answer = std::to_string((capacity - used) * 100 / capacity);
  else if (item == "4")
    answer = std::to_string(reg_.journal_.count());
  else if (item == "5")
    answer = reg_.journal_.first() ? dateText(reg_.journal_.first()->when) : "";
  else
    return rc::kBadValues;
  return rc::kOk;
}

// Amounts are answered as plain integers, not in the printed format. An unknown number leaves the
// answer untouched.
int Reports::registerValue(int n, std::string& answer) const {
  switch (n) {
    case 0:
      answer = reg_.identity_.serial;
      break;
    case 1:
      answer = std::to_string(reg_.grandTotal_);
      break;
    case 2:
      answer = std::to_string(reg_.day_.total);
      break;
    case 3:
      answer = std::to_string(reg_.day_.receipts);
      break;
    case 4:
      answer = std::to_string(reg_.receiptNumber_);
      break;
    case 5:
      answer = std::to_string(reg_.memory_.lastNumber());
      break;
    case 6:
      answer = std::to_string(reg_.day_.refunds);
      break;
    case 7:
      answer = std::to_string(reg_.day_.discounts);
      break;
    case 8:
      answer = std::to_string(reg_.day_.increases);
      break;
    case 9:
      answer = std::to_string(reg_.day_.cash);
      break;
    case 10:
      answer = std::to_string(reg_.day_.corrections);
      break;
    case 11:
      answer = std::to_string(reg_.day_.annulled);
      break;
    case 12:
      answer = std::to_string(reg_.day_.nonFiscal);
      break;
    case 13:
      // The date is 0 until the first close, which is answered as an empty string.
      answer = reg_.lastCloseDate_ > 0 ? dateText(reg_.lastCloseDate_) : "";
      break;
    case 14:
      answer = com::dateToText(reg_.now());
      break;
    case 30:
      answer = std::to_string(reg_.receiptNumber_ + 1);
      break;  // the next receipt's number
    default:
      // Department totals start at 101: register 103 answers department 3.
      if (n >= 101 && n <= 100 + kDepartments) {
        answer = std::to_string(reg_.day_.department[n - 100]);
        break;
      }
      return rc::kBadValues;
  }
  return rc::kOk;
}

int Reports::daysSinceClose() const {
  // Before the first close the days are counted from the fiscalisation date.
  const com::Date since = reg_.lastCloseDate_ > 0 ? reg_.lastCloseDate_ : reg_.fiscalisationDate();
  // Whole dates are compared, so a close at 23:50 is one day old at 00:10. If the clock was set
  // back before the last close, the negative difference is answered as 0.
  const double days = std::floor(com::dateOnly(reg_.now()) - com::dateOnly(since));
  return days > 0 ? static_cast<int>(days) : 0;
}

}  // namespace vok::sim
