// The fiscal printer's reports, electronic journal and queries.
#include "devices/sim/controls/fiscal_printer.h"

#include "devices/sim/model/money.h"

namespace vok::sim {

namespace {
// Query results leave as text, so counts pass through here; the 64-bit parameter takes the
// narrower integers without loss.
std::string numberText(int64_t n) { return std::to_string(n); }
}  // namespace

HRESULT FiscalPrinter::readingReport(CallArgs&, Variant& r) {
  return answer(r, reg().reports().readingReport());
}
HRESULT FiscalPrinter::dailyClose(CallArgs&, Variant& r) {
  return answer(r, reg().reports().dailyClose());
}

HRESULT FiscalPrinter::memoryByNumber(CallArgs& a, Variant& r) {
  // The bounds stay text and are not parsed here, so judging them is left to fiscalMemoryByNumber,
  // whose code becomes the result.
  const std::string first = a.text(0), last = a.text(1);
  if (a.hasError()) return a.error();
  return answer(r, reg().reports().fiscalMemoryByNumber(first, last));
}

HRESULT FiscalPrinter::memoryByDate(CallArgs& a, Variant& r) {
  // The table already asks for two arguments, but a COM caller can leave a place blank and still
  // reach that count, so both dates are required explicitly. The summary flag stays optional.
  a.require(0);
  a.require(1);
  const com::Date from = a.date(0), to = a.date(1);
  const bool summary = a.flag(2);
  if (a.hasError()) return a.error();
  return answer(r, reg().reports().fiscalMemoryByDate(from, to, summary));
}

// The optional argument has no effect on the report. It is read so that a value of the wrong type
// is still refused.
HRESULT FiscalPrinter::technicalReport(CallArgs& a, Variant& r) {
  (void)a.int16(0);
  if (a.hasError()) return a.error();
  return answer(r, reg().reports().technicalReport());
}

HRESULT FiscalPrinter::rollHeader(CallArgs& a, Variant& r) {
  // One copy is printed when no count is given; the range is left to printRollHeader.
  const int32_t copies = a.int32(0, 1);
  if (a.hasError()) return a.error();
  return answer(r, reg().reports().printRollHeader(copies));
}

// Fisc_EJ_Stampa and Fisc_EJ_Read: (date from, number from, date to, number to, kind,
// close from, close to).
HRESULT FiscalPrinter::journalCall(CallArgs& a, Variant& r, bool printIt) {
  a.require(0);
  const com::Date from = a.date(0);
  const int32_t fromNumber = a.int32(1);
  // Without an end date the range is the single starting day: a call with only 5 March covers 5
  // March to 5 March. The start date has no such fallback and is required above.
  const com::Date to = a.given(2) ? a.date(2) : from;
  const int32_t toNumber = a.int32(3);
  // Kind defaults to 1 when left out.
  const int32_t kind = a.int32(4, 1);
  const int32_t fromZ = a.int32(5);
  const int32_t toZ = a.int32(6);
  if (a.hasError()) return a.error();
  return answer(
      r, reg().reports().journalOutput(printIt, from, fromNumber, to, toNumber, kind, fromZ, toZ));
}

HRESULT FiscalPrinter::journalPrint(CallArgs& a, Variant& r) { return journalCall(a, r, true); }
HRESULT FiscalPrinter::journalRead(CallArgs& a, Variant& r) { return journalCall(a, r, false); }

HRESULT FiscalPrinter::journalReadAbort(CallArgs&, Variant& r) {
  return answer(r, reg().reports().journalReadAbort());
}

HRESULT FiscalPrinter::journalBlocks(CallArgs& a, Variant& r) {
  a.require(0);
  const com::Date day = a.date(0);
  if (a.hasError()) return a.error();
  std::string out;
  const int v = reg().reports().journalBlocks(day, out);
  // The text is handed over only on success, so after a failure the caller's variable keeps its
  // old content. journalInfo, getRegister and totalizerInfo follow the same rule.
  if (v == rc::kOk) a.setOutText(1, out);
  return answer(r, v);
}

HRESULT FiscalPrinter::journalStart(CallArgs& a, Variant& r) {
  // Argument 0 is output only, so there is nothing to read and no argument error to check.
  a.setOutText(0, reg().reports().journalStart());
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::journalInfo(CallArgs& a, Variant& r) {
  const std::string item = a.text(0);
  if (a.hasError()) return a.error();
  std::string out;
  const int v = reg().reports().journalInfo(item, out);
  if (v == rc::kOk) a.setOutText(1, out);
  return answer(r, v);
}

HRESULT FiscalPrinter::getRegister(CallArgs& a, Variant& r) {
  const int n = a.int16(0);
  if (a.hasError()) return a.error();
  std::string out;
  const int v = reg().reports().registerValue(n, out);
  if (v == rc::kOk) a.setOutText(1, out);
  return answer(r, v);
}

HRESULT FiscalPrinter::verifyIntegration(CallArgs& a, Variant& r) {
  const std::string id = a.text(0);
  if (a.hasError()) return a.error();
  std::string out;
  const int v = reg().verifyIntegration(id, out);
  // Written back whatever the result, unlike the other queries with an out text: after a failure
  // the caller's variable receives what verifyIntegration left in out, which is empty if it set
  // nothing.
  a.setOutText(1, out);
  return answer(r, v);
}

HRESULT FiscalPrinter::totalizerCount(CallArgs& a, Variant& r) {
  a.setOutText(0, numberText(kTotalizers));
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::totalizerInfo(CallArgs& a, Variant& r) {
  const int32_t n = a.int32(0);
  if (a.hasError()) return a.error();
  std::string out;
  const int v = reg().totalizerInfo(n, out);
  if (v == rc::kOk) a.setOutText(1, out);
  return answer(r, v);
}

HRESULT FiscalPrinter::totalizerDescription(CallArgs& a, Variant& r) {
  // The number is passed on as text here, while totalizerInfo takes it as an integer.
  const std::string number = a.text(0);
  const int32_t type = a.int32(1);
  const std::string description = a.text(2);
  if (a.hasError()) return a.error();
  return answer(r, reg().setTotalizer(number, type, description));
}

HRESULT FiscalPrinter::totalizerReset(CallArgs&, Variant& r) {
  return answer(r, reg().resetTotalizers());
}
HRESULT FiscalPrinter::totalizerReport(CallArgs&, Variant& r) {
  return answer(r, reg().printTotalizers());
}

HRESULT FiscalPrinter::postponedInfo(CallArgs& a, Variant& r) {
  // The flag is reported as the text "1" or "0", not as a Boolean.
  a.setOutText(0, reg().presets().flagOn(flag::kPrintPostponed) ? "1" : "0");
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::vatCode(CallArgs& a, Variant& r) {
  a.setOutText(0, reg().identity().vatCode);
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::daysSinceClose(CallArgs& a, Variant& r) {
  a.setOutText(0, numberText(reg().reports().daysSinceClose()));
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::specialisation(CallArgs& a, Variant& r) {
  a.setOutText(0, reg().identity().specialisation);
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::luckyLines(CallArgs& a, Variant& r) {
  // Counts the lines of the same table that luckyMessage writes.
  a.setOutText(0, numberText(reg().presets().lineCount(LineTable::Lucky)));
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::maxLogos(CallArgs& a, Variant& r) {
  a.setOutText(0, numberText(kLogos));
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::lastCommandStatus(CallArgs& a, Variant& r) {
  // If a command was refused, asking twice must give its code twice. Going through answer() would
  // record this call's own kOk, and the second query would report success.
  a.setOutText(0, numberText(reg().lastOutcome()));
  r = Variant::i4(rc::kOk);  // asking leaves the last outcome as it was
  return com::S_OK;
}

}  // namespace vok::sim
