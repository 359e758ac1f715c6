// Reports: the reading (X) and the daily close (Z) with the fiscal memory, fiscal memory
// reports by number and by date, the technical report; the electronic journal's print, read
// and queries; the registers that GetRegister answers.
#include <cmath>
#include <cstdio>

#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"

namespace vok::sim {

namespace {

// Prints reports and answers queries from the day's totals, the fiscal memory and the journal. A
// report that forms a document begins it on the roll, prints header and body, files it with
// finishDocument and leaves through afterPrinting, which notes lines the paper cut short. Among
// the reports here the daily close is the one that resets the day. Reading the journal out works
// differently: journalOutput copies the lines, deliverJournalRead emits them in timed steps, and
// journalReadGeneration_ tells a live read from a dropped one.
constexpr uint32_t kJournalReadStartMs = 20;
constexpr uint32_t kJournalReadStepMs = 10;
// A read of 120 lines takes three steps of 50, 50 and 20 lines, asked for after 20 ms and then 10
// ms apart.
constexpr size_t kJournalLinesPerStep = 50;

std::string dateText(com::Date d) { return com::dateToText(com::dateOnly(d)); }

std::optional<int> numberField(std::string_view field) {
  std::optional<int64_t> n = parseAmount(field);
  if (!n || *n > 1000000) return std::nullopt;
  return static_cast<int>(*n);
}

}  // namespace

// Reads the day's figures without changing them. dailyClose has to call it before the reset, or
// the printout would show zeros.
void Register::printTotals() {
  const PrintAttrs bold{true};
  roll_.columns("SCONTRINI EMESSI", std::to_string(day_.receipts));
  roll_.columns("SCONTRINI ANNULLATI", std::to_string(day_.annulled));
  for (int d = 1; d <= kDepartments; ++d) {
    if (day_.department[d] == 0) continue;
    char vat[32];
    std::snprintf(vat, sizeof vat, " IVA %d%%", departmentVat(d) / 10);
    roll_.columns(presets_.descriptors[d] + vat, formatAmount(day_.department[d]));
  }
  roll_.columns("RESI", formatAmount(day_.refunds));
  roll_.columns("SCONTI", formatAmount(day_.discounts));
  roll_.columns("MAGGIORAZIONI", formatAmount(day_.increases));
  roll_.columns("STORNI", formatAmount(day_.corrections));
  roll_.columns("CONTANTI", formatAmount(day_.cash));
  roll_.columns("ALTRI PAGAMENTI", formatAmount(day_.otherPayments));
  roll_.columns("NON PAGATO", formatAmount(day_.unpaid));
  roll_.columns("DOC. NON FISCALI", std::to_string(day_.nonFiscal));
  roll_.columns("TOTALE GIORNALIERO", formatAmount(day_.total), bold);
  roll_.columns("GRAN TOTALE", formatAmount(grandTotal_));
}

int Register::readingReport() {
  if (status_ != Status::Ready) return rc::kWrongState;
  roll_.beginDocument();
  printHeader("LETTURA GIORNALIERA");
  printTotals();
  // A reading shows the number of the next close without using it up: after close 12 both a
  // reading and the following close say 13.
  printFooter("LETTURA", memory_.lastNumber() + 1);
  finishDocument(DocKind::Reading, memory_.lastNumber() + 1, day_.total);
  return afterPrinting(rc::kOk, true);
}

int Register::dailyClose() {
  if (status_ != Status::Ready) return rc::kWrongState;
  // Both stores are checked before anything is printed, since the close needs room in the fiscal
  // memory for its record and in the journal for its document.
  if (memory_.full()) return rc::kFiscalMemoryFull;
  if (journal_.full()) return rc::kJournalFull;
  CloseRecord rec;
  rec.number = memory_.lastNumber() + 1;
  rec.when = now();
  rec.dailyTotal = day_.total;
  rec.receipts = day_.receipts;
  rec.refunds = day_.refunds;
  rec.discounts = day_.discounts;
  rec.annulled = day_.annulled;
  rec.grandTotal = grandTotal_;
  roll_.beginDocument();
  printHeader("CHIUSURA GIORNALIERA");
  printTotals();
  roll_.columns("AZZERAMENTO N.", std::to_string(rec.number), {true});
  printFooter("CHIUSURA", rec.number);
  finishDocument(DocKind::DailyClose, rec.number, rec.dailyTotal);
  // The fiscal memory record is the close itself: without it nothing is reset.
  if (!memory_.append(rec)) return rc::kFiscalMemoryFull;
  // The new day starts from zero and its first receipt is number 1 again, while grandTotal_ runs
  // on across closes.
  day_ = DayTotals{};
  receiptNumber_ = 0;
  nonFiscalNumber_ = 0;
  sectionNumber_ = 0;
  lastCloseDate_ = rec.when;
  save();
  // The close stands even when the paper ran out: the totals are already reset, and the rest of
  // the printout waits for printRecovery.
  return afterPrinting(rc::kOk, true);
}

int Register::fiscalMemoryByNumber(const std::string& firstText, const std::string& lastText) {
  if (status_ != Status::Ready) return rc::kWrongState;
  // Blank bounds mean from close 1 to the latest. While lastNumber() is 0 two blanks give 1 > 0
  // and are refused.
  std::optional<int> first = isBlank(firstText) ? std::optional<int>(1) : numberField(firstText);
  std::optional<int> last =
      isBlank(lastText) ? std::optional<int>(memory_.lastNumber()) : numberField(lastText);
  if (!first || !last || *first > *last || *first == 0) return rc::kBadValues;
  roll_.beginDocument();
  printHeader("MEMORIA FISCALE PER NUMERO");
  int printed = 0;
  for (const CloseRecord& r : memory_.records()) {
    if (r.number < *first || r.number > *last) continue;
    roll_.columns("Z " + std::to_string(r.number) + " " + dateText(r.when),
                  formatAmount(r.dailyTotal));
    ++printed;
  }
  if (printed == 0) roll_.centered("NESSUN DATO");
  roll_.rule('=');
  finishDocument(DocKind::Report, 0, 0);
  return afterPrinting(rc::kOk, true);
}

int Register::fiscalMemoryByDate(com::Date from, com::Date to, bool summary) {
  if (status_ != Status::Ready) return rc::kWrongState;
  // Times are cut off so that whole days are compared: both end days count, and the fiscalisation
  // day and today are allowed.
  from = com::dateOnly(from);
  to = com::dateOnly(to);
  if (from <= 0 || to <= 0 || to < from) return rc::kBadValues;
  if (from < com::dateOnly(fiscalisationDate())) return rc::kDateBeforeFiscalisation;
  if (to > com::dateOnly(now())) return rc::kDateAfterToday;
  roll_.beginDocument();
  printHeader("MEMORIA FISCALE PER DATA");
  roll_.line("DAL " + dateText(from) + " AL " + dateText(to));
  int64_t total = 0;
  int count = 0;
  for (const CloseRecord& r : memory_.records()) {
    const com::Date day = com::dateOnly(r.when);
    if (day < from || day > to) continue;
    // A summary leaves out just the lines; the closes still count towards the number and the
    // total.
    if (!summary)
      roll_.columns("Z " + std::to_string(r.number) + " " + dateText(r.when),
                    formatAmount(r.dailyTotal));
    total += r.dailyTotal;
    ++count;
  }
  roll_.columns("CHIUSURE", std::to_string(count));
  roll_.columns("TOTALE PERIODO", formatAmount(total), {true});
  roll_.rule('=');
  finishDocument(DocKind::Report, 0, total);
  return afterPrinting(rc::kOk, true);
}

int Register::technicalReport() {
  if (status_ != Status::Ready) return rc::kWrongState;
  roll_.beginDocument();
  printHeader("RAPPORTO TECNICO");
  roll_.columns("MATRICOLA", identity_.serial);
  roll_.columns("MODELLO", identity_.model);
  roll_.columns("RELEASE FISCALE", identity_.release);
  roll_.columns("FIRMWARE", identity_.firmware);
  roll_.columns("ATTIVAZIONE FISCALE", dateText(fiscalisationDate()));
  roll_.columns("CHIUSURE", std::to_string(memory_.lastNumber()));
  roll_.columns("MEMORIA FISCALE LIBERA",
                std::to_string(FiscalMemory::kCapacity - memory_.records().size()));
  roll_.columns("GIORNALE: DOCUMENTI", std::to_string(journal_.count()));
  roll_.rule('=');
  finishDocument(DocKind::Report, 0, 0);
  return afterPrinting(rc::kOk, true);
}

int Register::printRollHeader(int32_t copies) {
  if (status_ != Status::Ready) return rc::kWrongState;
  if (copies < 0 || copies > 10) return rc::kBadValues;
  // Zero copies still prints one header. No document is begun, so nothing is filed in the journal.
  for (int32_t i = 0; i < std::max<int32_t>(copies, 1); ++i) {
    printHeader("");
    roll_.rule('=');
  }
  return afterPrinting(rc::kOk);
}

int Register::appReport(bool close, const std::string&) {
  // The state is tested ahead of the same test in the reports, so a busy register answers with the
  // appFail code; other failures pass through unchanged.
  if (status_ != Status::Ready) return appFail(app::kReceiptOpen);
  const int r = close ? dailyClose() : readingReport();
  return r == rc::kOk ? appOk() : r;
}

// Prints the selected documents at once or, for a read, copies their lines and delivers them later
// as events. Kinds 2 and 3 select fiscal documents and 4 selects closes; 0 and 1 add no such
// filter.
int Register::journalOutput(bool printIt, com::Date from, int32_t fromNumber, com::Date to,
                            int32_t toNumber, int32_t kind, int32_t fromZ, int32_t toZ) {
  if (status_ != Status::Ready) return rc::kWrongState;
  from = com::dateOnly(from);
  to = com::dateOnly(to);
  if (from <= 0 || to <= 0 || to < from || fromNumber < 0 || toNumber < 0 || fromZ < 0 || toZ < 0)
    return rc::kBadValues;
  if (kind < 0 || kind > 4) return rc::kBadValues;
  // One read runs at a time, since journalReading_ and the generation describe a single one.
  // Printing is still allowed meanwhile.
  if (!printIt && journalReading_) return rc::kWrongState;
  JournalQuery q;
  q.fromDay = from;
  q.toDay = to;
  q.fromZ = fromZ;
  q.toZ = toZ;
  q.fiscalOnly = kind == 2 || kind == 3;
  q.closesOnly = kind == 4;
  // Document numbers are checked for every kind but narrow the selection for kind 3 alone.
  if (kind == 3) {
    q.fromNumber = fromNumber;
    q.toNumber = toNumber;
  }
  std::vector<std::string> lines;
  for (const JournalDoc* d : journal_.select(q)) {
    lines.push_back("DOC Z " + std::to_string(d->z) + " N. " + std::to_string(d->number) + " " +
                    com::dateToText(d->when) + " " + static_cast<char>(d->kind));
    lines.insert(lines.end(), d->lines.begin(), d->lines.end());
  }
  if (lines.empty()) lines.push_back("NESSUN DOCUMENTO");
  if (printIt) {
    roll_.centered("GIORNALE ELETTRONICO", {true});
    for (const std::string& l : lines) roll_.line(l);
    roll_.rule('=');
    return afterPrinting(rc::kOk, true);
  }
  journalReading_ = true;
  // The number identifies this read. Its lines are already copied, so documents added to the
  // journal before the last step do not alter it.
  const uint64_t generation = ++journalReadGeneration_;
  later(kJournalReadStartMs, [this, generation, lines = std::move(lines)]() mutable {
    deliverJournalRead(generation, std::move(lines), 0);
  });
  return rc::kOk;
}

// Emits one batch, then schedules itself with the rest; the lines move from step to step instead
// of being copied.
void Register::deliverJournalRead(uint64_t generation, std::vector<std::string> lines,
                                  size_t next) {
  if (generation != journalReadGeneration_) return;  // aborted, or a newer read
  const size_t end = std::min(lines.size(), next + kJournalLinesPerStep);
  for (size_t i = next; i < end; ++i) emit({RegisterEvent::Kind::FiscalText, 0, 0, 0, lines[i]});
  // A handler of the events above may have aborted the read, so the check is repeated before
  // another step is scheduled or the end event goes out.
  if (generation != journalReadGeneration_) return;
  if (end < lines.size()) {
    later(kJournalReadStepMs, [this, generation, lines = std::move(lines), end]() mutable {
      deliverJournalRead(generation, std::move(lines), end);
    });
    return;
  }
  journalReading_ = false;
  emit({RegisterEvent::Kind::JournalReadEnd, 0, 0, 0, "EJ read end"});
}

int Register::journalReadAbort() {
  if (!journalReading_) return rc::kOk;
  // The waiting step will now stop silently, so the end event is sent from here. A new read may
  // start straight away.
  ++journalReadGeneration_;
  journalReading_ = false;
  later(0, [this] { emit({RegisterEvent::Kind::JournalReadEnd, 0, 0, 0, "EJ read end"}); });
  return rc::kOk;
}

int Register::journalBlocks(com::Date day, std::string& answer) {
  if (day <= 0) return rc::kBadValues;
  std::optional<std::pair<int, int>> z = journal_.zBlocksOn(day);
  answer = z ? std::to_string(z->first) + ";" + std::to_string(z->second) : "0;0";
  return rc::kOk;
}

std::string Register::journalStart() const {
  const JournalDoc* d = journal_.first();
  if (!d) return {};
  return dateText(d->when) + ";" + std::to_string(d->z) + ";" + std::to_string(d->number);
}

int Register::journalInfo(const std::string& item, std::string& answer) const {
  const int64_t capacity = Journal::kCapacityBytes;
  const int64_t used = journal_.bytesUsed();
  // Sizes are in units of 1024 bytes, and item 3 is the free share in percent. It multiplies
  // before dividing because integer division would otherwise lose it: with 255 of 1000 used, 74500
  // / 1000 = 74.
  if (item == "1")
    answer = std::to_string(capacity / 1024);
  else if (item == "2")
    answer = std::to_string(used / 1024);
  else if (item == "3")
    answer = std::to_string((capacity - used) * 100 / capacity);
  else if (item == "4")
    answer = std::to_string(journal_.count());
  else if (item == "5")
    answer = journal_.first() ? dateText(journal_.first()->when) : "";
  else
    return rc::kBadValues;
  return rc::kOk;
}

// Amounts are answered as plain integers, without the formatting used on paper. An unknown number
// leaves the answer untouched and gives kBadValues.
int Register::registerValue(int n, std::string& answer) const {
  switch (n) {
    case 0:
      answer = identity_.serial;
      break;
    case 1:
      answer = std::to_string(grandTotal_);
      break;
    case 2:
      answer = std::to_string(day_.total);
      break;
    case 3:
      answer = std::to_string(day_.receipts);
      break;
    case 4:
      answer = std::to_string(receiptNumber_);
      break;
    case 5:
      answer = std::to_string(memory_.lastNumber());
      break;
    case 6:
      answer = std::to_string(day_.refunds);
      break;
    case 7:
      answer = std::to_string(day_.discounts);
      break;
    case 8:
      answer = std::to_string(day_.increases);
      break;
    case 9:
      answer = std::to_string(day_.cash);
      break;
    case 10:
      answer = std::to_string(day_.corrections);
      break;
    case 11:
      answer = std::to_string(day_.annulled);
      break;
    case 12:
      answer = std::to_string(day_.nonFiscal);
      break;
    case 13:
      // A lastCloseDate_ of zero means there is no close to report and gives an empty answer.
      answer = lastCloseDate_ > 0 ? dateText(lastCloseDate_) : "";
      break;
    case 14:
      answer = com::dateToText(now());
      break;
    case 30:
      answer = std::to_string(receiptNumber_ + 1);
      break;  // the next receipt's number
    default:
      // Departments are addressed from 101 upwards: 103 answers department 3.
      if (n >= 101 && n <= 100 + kDepartments) {
        answer = std::to_string(day_.department[n - 100]);
        break;
      }
      return rc::kBadValues;
  }
  return rc::kOk;
}

int Register::daysSinceClose() const {
  const com::Date since = lastCloseDate_ > 0 ? lastCloseDate_ : fiscalisationDate();
  // Counts calendar days, not spans of 24 hours: a close at 23:50 is one day old at 00:10.
  const double days = std::floor(com::dateOnly(now()) - com::dateOnly(since));
  // A clock set back before the last close would give a negative count, which becomes 0.
  return days > 0 ? static_cast<int>(days) : 0;
}

}  // namespace vok::sim
