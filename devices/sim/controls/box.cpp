/*
 * Offers the box's port properties and a text exchange that answers in two steps. directIo reports
 * only whether the register took the text; the reply or the failure arrives later in
 * onRegisterEvent, which fires it to the listeners. The port state lives in the register's
 * peripherals, not in this object.
 */
#include "devices/sim/controls/box.h"

#include "devices/sim/event_interfaces.h"

namespace vok::sim {

namespace {
constexpr size_t kMaxDirectIo = 511;
}

Box::Box() : SimDispatch(codes::Slot::Box) { addEvents(kBoxEvents); }

void Box::onRegisterEvent(const RegisterEvent& e) {
  if (e.kind == RegisterEvent::Kind::DirectIoAnswer) {
    // The event argument refers to this local, so it has to stay in scope until fire returns.
    com::Bstr text(e.text);
    fire(event::kDirectIoData, {Variant::refBstr(&text)});
  } else if (e.kind == RegisterEvent::Kind::DirectIoFailure) {
    int16_t status = static_cast<int16_t>(e.a);
    fire(event::kDirectIoStatus, {Variant::refI2(&status)});
  }
}

// -1: the box took the text (its answer follows as an event); -5 while it is busy; -4 for a
// text too long.
HRESULT Box::directIo(CallArgs& a, Variant& r) {
  const std::string text = a.text(0);
  if (a.hasError()) return a.error();
  if (text.size() > kMaxDirectIo) return answer(r, rc::kBadParameters);
  return answer(r, reg().directIo(text) ? rc::kNoAnswer : rc::kBusy);
}

// Whether the port is open shows only in the text; the return value is kOk in both cases.
HRESULT Box::getStatus(CallArgs& a, Variant& r) {
  a.setOutText(0, reg().peripherals().commOpen ? "0 Porta aperta" : "1 Porta chiusa");
  return answer(r, rc::kOk);
}

HRESULT Box::putPort(const Variant& v) {
  std::optional<int16_t> n = com::asInt16(v);
  // 1 and 99 are both accepted. Any other value leaves the stored port unchanged.
  if (!n || *n < 1 || *n > 99) return com::DISP_E_TYPEMISMATCH;
  reg().peripherals().commPort = *n;
  reg().save();
  return com::S_OK;
}

HRESULT Box::putSettings(const Variant& v) {
  std::optional<std::string> s = com::asText(v);
  if (!s) return com::DISP_E_TYPEMISMATCH;
  reg().peripherals().commSettings = *s;
  reg().save();
  return com::S_OK;
}

HRESULT Box::putOpen(const Variant& v) {
  std::optional<bool> b = com::asBool(v);
  if (!b) return com::DISP_E_TYPEMISMATCH;
  // No save follows, unlike for the port and the settings.
  reg().peripherals().commOpen = *b;
  return com::S_OK;
}

namespace {
// Stands alone, without the connectionMembers that the other controls' tables join.
constexpr auto kMembers = std::array{
    com::method<Box>("DirectIO", 301, &Box::directIo, 1, 1),
    com::method<Box>("GetStatus", 1, &Box::getStatus, 0, 1),
    com::property<Box>("CommPort", 1000, &Box::getPort, &Box::putPort),
    com::property<Box>("CommSettings", 1001, &Box::getSettings, &Box::putSettings),
    com::property<Box>("CommOpen", 1002, &Box::getOpen, &Box::putOpen),
};
}  // namespace

std::span<const com::Member<Box>> Box::members() { return kMembers; }

}  // namespace vok::sim
