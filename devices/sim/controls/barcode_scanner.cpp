#include "devices/sim/controls/peripheral_controls.h"

#include "devices/sim/event_interfaces.h"

namespace vok::sim {

namespace {
constexpr const char* kTypes = "EAN8,EAN13,UPCA,UPCE,CODE39,CODE128,I2OF5";
}

BarcodeScanner::BarcodeScanner() : SimDispatch(codes::Slot::Barcode) { addEvents(kBarcodeEvents); }

void BarcodeScanner::onRegisterEvent(const RegisterEvent& e) {
  if (e.kind != RegisterEvent::Kind::BarcodeScanned) return;
  com::Bstr code(e.text);
  fire(event::kBarcode, {Variant::refBstr(&code)});
}

// The oldest code not read yet; the empty text when there is none.
HRESULT BarcodeScanner::barcodeData(CallArgs& a, Variant& r) {
  std::deque<std::string>& codes = reg().peripherals().barcodes;
  std::string code;
  if (!codes.empty()) {
    code = codes.front();
    codes.pop_front();
    reg().save();
  }
  a.setOutText(0, code);
  return answer(r, rc::kOk);
}

HRESULT BarcodeScanner::asyncMode(CallArgs& a, Variant& r) {
  const int mode = a.int16(0);
  if (a.hasError()) return a.error();
  reg().peripherals().barcodeAsync = mode != 0;
  reg().save();
  return answer(r, rc::kOk);
}

// The status number is the return value: 0 ready, 2 codes are waiting to be read (1 and -1
// would read as no answer); the text tells how many.
HRESULT BarcodeScanner::getStatus(CallArgs& a, Variant& r) {
  const size_t waiting = reg().peripherals().barcodes.size();
  a.setOutText(0, waiting ? "2 Codici in attesa: " + std::to_string(waiting) : "0 Pronto");
  return answer(r, waiting ? 2 : 0);
}

HRESULT BarcodeScanner::getTypes(Variant& v) { return showText(v, kTypes); }

namespace {
using B = BarcodeScanner;
constexpr auto kMembers = com::joinTables(
    std::array{
        com::method<B>("GetBarcodeData", 50, &B::barcodeData, 0, 1),
        com::method<B>("AsyncMode", 51, &B::asyncMode, 1, 1),
        com::method<B>("GetStatus", 2, &B::getStatus, 0, 1),
        com::property<B>("BarcodeTypes", 1000, &B::getTypes, nullptr),
    },
    connectionMembers<B>());
}  // namespace

std::span<const com::Member<BarcodeScanner>> BarcodeScanner::members() { return kMembers; }

}  // namespace vok::sim
