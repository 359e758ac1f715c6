/*
 * Passes print jobs to the register's documents and answers with the code they return, while the
 * text attributes and the sub-device are kept in the peripherals. The ids 100 to 102 put the
 * printing methods behind the print gate; the status and journal questions have ids below 100 and
 * pass as queries. No event interface is added, so the control offers no connection points.
 */
#include "devices/sim/controls/peripheral_controls.h"

namespace vok::sim {

namespace {
// A condition without a case of its own gets the ready text, so a new condition needs a case here.
// The results are string literals that nobody has to free.
const char* conditionText(int condition) {
  switch (condition) {
    case printer::kCoverOpen:
      return "Coperchio aperto";
    case printer::kPaperEnd:
      return "Fine carta";
    case printer::kJournalEnd:
      return "Fine giornale";
    case printer::kPrinting:
      return "Stampa in corso";
    default:
      return "Stampante pronta";
  }
}
}  // namespace

PrinterControl::PrinterControl() : SimDispatch(codes::Slot::Printer) {}

HRESULT PrinterControl::printLine(CallArgs& a, Variant& r) {
  const std::string text = a.text(0);
  if (a.hasError()) return a.error();
  return answer(r, reg().documents().printLine(text));
}

HRESULT PrinterControl::cut(CallArgs&, Variant& r) { return answer(r, reg().documents().cut()); }

// (code, type, station: "1" paper, "2" journal, "3" other; caption)
HRESULT PrinterControl::printBarcode(CallArgs& a, Variant& r) {
  const std::string code = a.text(0), type = a.text(1), station = a.text(2), caption = a.text(3);
  if (a.hasError()) return a.error();
  return answer(r, reg().documents().printBarcode(code, type, station, caption));
}

HRESULT PrinterControl::journalPresence(CallArgs& a, Variant& r) {
  // A fixed answer that does not ask the register, in line with getJournal.
  a.setOutText(0, "1");
  return answer(r, rc::kOk);
}

// The text starts with the printer's condition: 0 ready, 6 cover open, 11 paper end,
// 13 journal end, 996 printing.
HRESULT PrinterControl::getStatus(CallArgs& a, Variant& r) {
  const int condition = reg().printerCondition();
  // An open cover, condition 6, gives "6 Coperchio aperto". The condition travels only in this
  // text: the return value is kOk even then.
  a.setOutText(0, std::to_string(condition) + " " + conditionText(condition));
  return answer(r, rc::kOk);
}

HRESULT PrinterControl::putSubDevice(const Variant& v) {
  std::optional<int16_t> n = com::asInt16(v);
  // The empty case is tested first because *n may not be read without a value. 0 and 4 are refused
  // like a wrong type, and the old sub-device stays.
  if (!n || *n < 1 || *n > 3) return com::DISP_E_TYPEMISMATCH;
  reg().peripherals().subDevice = *n;
  return com::S_OK;
}

HRESULT PrinterControl::putAttribute(const Variant& v, bool& cell) {
  std::optional<bool> b = com::asBool(v);
  if (!b) return com::DISP_E_TYPEMISMATCH;
  cell = *b;
  return com::S_OK;
}

namespace {
using P = PrinterControl;
// A property listed with nullptr has no setter, so it can only be read.
constexpr auto kMembers = com::joinTables(
    std::array{
        com::method<P>("PrintLine", 100, &P::printLine, 1, 1),
        com::method<P>("Cut", 101, &P::cut, 0, 0),
        com::method<P>("PrintBarCode", 102, &P::printBarcode, 1, 4),
        com::method<P>("GetInfoPresenceEJ", 50, &P::journalPresence, 0, 1),
        com::method<P>("GetStatus", 2, &P::getStatus, 0, 1),
        com::property<P>("SubDevice", 1000, &P::getSubDevice, &P::putSubDevice),
        com::property<P>("Bold", 1001, &P::getBold, &P::putBold),
        com::property<P>("DoubleHeight", 1002, &P::getDoubleHeight, &P::putDoubleHeight),
        com::property<P>("DoubleWidth", 1003, &P::getDoubleWidth, &P::putDoubleWidth),
        com::property<P>("Underlined", 1004, &P::getUnderlined, &P::putUnderlined),
        com::property<P>("Cols", 1005, &P::getCols, nullptr),
        com::property<P>("Fonts", 1006, &P::getFonts, nullptr),
        com::property<P>("Font", 1007, &P::getFont, nullptr),
        com::property<P>("Cutter", 1008, &P::getCutter, nullptr),
        com::property<P>("Journal", 1009, &P::getJournal, nullptr),
        com::property<P>("Receipt", 1010, &P::getReceipt, nullptr),
    },
    connectionMembers<P>());
}  // namespace

std::span<const com::Member<PrinterControl>> PrinterControl::members() { return kMembers; }

}  // namespace vok::sim
