/*
 * Ties a control to the shared register and does the work that surrounds each command. SimDispatch
 * calls gateCall before a method's handler, and only S_FALSE lets the handler run. Handlers finish
 * through answer, which also tells the register the outcome. Construction and destruction pair
 * attach with detach, by which SimHost counts its controls.
 */
#include "devices/sim/controls/sim_control.h"

#include "devices/sim/class_ids.h"
#include "devices/sim/host/sim_host.h"
#include "lib/codes/control_slots.h"
#include "platform/clock.h"

namespace vok::sim {

namespace {
// 99 is still a query and 100 already prints. DevOpen at 301 gets None, so neither latency nor a
// fault touches it.
Gate gateOf(DispId id) {
  if (id >= 1 && id < 100) return Gate::Query;
  if (id >= 100 && id < 200) return Gate::Print;
  if (id >= 200 && id < 300) return Gate::Fiscal;
  return Gate::None;
}
}  // namespace

SimControl::SimControl(codes::Slot slot, Waits waits)
    : role_(slot),
      source_(kSimControlClasses[codes::slotIndex(slot)].progId),
      waits_(waits),
      register_(&SimHost::attach()),
      events_(this) {
  // Done in the body, after the members are initialised, because the register may call this object
  // from here on.
  register_->addListener(this);
}

SimControl::~SimControl() {
  // The listener must go first: detach may destroy the host and with it the register that
  // register_ points to.
  register_->removeListener(this);
  SimHost::detach();
}

void* SimControl::answerInterface(const com::Guid& iid) {
  if (hasEvents_ && iid == com::IID_IConnectionPointContainer)
    return static_cast<com::ConnectionPointContainer*>(this);
  return nullptr;
}

HRESULT SimControl::findConnectionPoint(const com::Guid& iid, com::ConnectionPoint** out) {
  return events_.find(iid, out);
}

void SimControl::addEvents(const com::Guid& iid) {
  if (hasEvents_) return;
  events_.add(iid);
  hasEvents_ = true;
}

void SimControl::fire(DispId id, std::vector<Variant> args) {
  if (!hasEvents_) return;
  com::Ref<com::Dispatch> keepAlive(this);  // a sink may release this control meanwhile
  events_.fire(0, id, args.data(), static_cast<uint32_t>(args.size()));
}

// A command that fails still returns S_OK, since its code travels in r.
HRESULT SimControl::answer(Variant& r, int32_t value) {
  r = Variant::i4(value);
  register_->noteOutcome(value);
  return com::S_OK;
}

// Latency comes first, then a pending exception, then the register's gate. A time-out returns
// before takeException, so the exception stays pending for a later call.
HRESULT SimControl::gateCall(std::string_view member, DispId id, Variant* r,
                             com::ExcepInfo* excep) {
  const Gate g = gateOf(id);
  if (g == Gate::None) return com::S_FALSE;
  if (const int ms = register_->faults().latencyFor(member); ms > 0) {
    // With a time-out of 6000 and a latency of 8000 this sleeps 6000 ms and gives up; a latency of
    // exactly 6000 is waited out and the call goes on.
    if (waits_ == Waits::UpToTimeOut && ms > timeOutMs_) {
      clock::sleepMs(static_cast<uint32_t>(timeOutMs_));
      return answerInstead(r, rc::kNoAnswer);
    }
    clock::sleepMs(static_cast<uint32_t>(ms));
  }
  if (std::optional<PendingException> e = register_->faults().takeException()) {
    register_->save();
    if (excep) {
      excep->clear();
      excep->code = e->code;
      excep->source = com::Bstr(source_);
      excep->description = com::Bstr(e->description);
    }
    return com::DISP_E_EXCEPTION;
  }
  if (std::optional<int32_t> v = register_->gate(g)) return answerInstead(r, *v);
  return com::S_FALSE;
}

HRESULT SimControl::answerInstead(Variant* r, int32_t value) {
  // The caller may pass no result; the local lets answer note the outcome all the same.
  Variant local;
  return answer(r ? *r : local, value);
}

HRESULT SimControl::getTimeOut(Variant& v) { return showInt(v, timeOutMs_); }

HRESULT SimControl::putTimeOut(const Variant& v) {
  std::optional<int32_t> n = com::asInt32(v);
  if (!n || *n < 0) return com::DISP_E_TYPEMISMATCH;
  timeOutMs_ = *n;
  return com::S_OK;
}

std::vector<std::string> pairLines(CallArgs& a, uint32_t first, uint32_t pairs) {
  std::vector<std::string> lines;
  // With first 3 and pairs 2, the texts are parameters 3 and 5 and the integers 4 and 6. Empty
  // texts are left out, so the result can be shorter than pairs.
  for (uint32_t i = 0; i < pairs; ++i) {
    std::string t = a.text(first + 2 * i);
    (void)a.int16(first + 2 * i + 1);
    if (!t.empty()) lines.push_back(std::move(t));
  }
  return lines;
}

HRESULT SimControl::devOpen(CallArgs&, Variant& r) { return answer(r, register_->devOpen(role_)); }

HRESULT SimControl::openDrawer(CallArgs& a, Variant& r) {
  const int drawer = a.int16(0, 1);
  if (a.hasError()) return a.error();
  return answer(r, register_->openDrawer(drawer));
}

HRESULT SimControl::drawerStatus(CallArgs& a, Variant& r) {
  const int drawer = a.int16(0, 1);
  if (a.hasError()) return a.error();
  int16_t state = 0;
  const int v = register_->drawerStatus(drawer, state);
  // On failure the caller's state argument is left untouched.
  if (v == rc::kOk) a.setOut(1, Variant::i2(state));
  return answer(r, v);
}

HRESULT SimControl::storeText(const Variant& v, std::string& cell) {
  std::optional<std::string> s = com::asText(v);
  if (!s) return com::DISP_E_TYPEMISMATCH;
  cell = *s;
  register_->save();
  return com::S_OK;
}

HRESULT SimControl::devClose(CallArgs&, Variant& r) {
  return answer(r, register_->devClose(role_));
}

}  // namespace vok::sim

namespace vok::sim {

HRESULT SimControl::readyStatus(CallArgs& a, Variant& r) {
  a.setOutText(0, "0 Pronto");
  return answer(r, rc::kOk);
}

}  // namespace vok::sim
