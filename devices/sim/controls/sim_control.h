// The base of the simulated register's device controls: reference counting, the connection
// points of the control's event interface, the members every control has (DevOpen, DevClose),
// and the gate each command passes (latency, faults) before its handler runs. The controls
// that have the property TimeOut (the fiscal printer, the application) wait for the register
// that long: a command whose latency is longer answers -1 (no answer) when the time-out is up,
// and the register does not carry it out.
//
// Member identifiers say which faults concern a method: 1-99 queries, 100-199 commands that
// print, 200-299 commands that change the fiscal state, 300-399 methods no fault stops,
// 1000 and above properties.
//
// Thread: the thread that created the control.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "devices/sim/model/register.h"
#include "lib/codes/control_slots.h"
#include "platform/automation.h"

namespace vok::sim {

using com::CallArgs;
using com::DispId;
using com::HRESULT;
using com::Variant;

class SimControl : public com::DispatchObject,
                   public com::ConnectionPointContainer,
                   public EventListener {
 public:
  HRESULT queryInterface(const com::Guid& iid, void** out) override {
    return DispatchObject::queryInterface(iid, out);
  }
  uint32_t addRef() override { return DispatchObject::addRef(); }
  uint32_t release() override { return DispatchObject::release(); }
  HRESULT findConnectionPoint(const com::Guid& iid, com::ConnectionPoint** out) override;
  void onRegisterEvent(const RegisterEvent&) override {}

  // Members every control 1 to 15 has.
  HRESULT devOpen(CallArgs& a, Variant& r);
  HRESULT devClose(CallArgs& a, Variant& r);
  // GetStatus of a peripheral that has no condition of its own: 0, text "0 Pronto".
  HRESULT readyStatus(CallArgs& a, Variant& r);
  // The drawers, on the drawer control and the piggy-back unit alike: (drawer) and
  // (drawer, state by reference: 1 open, 0 closed).
  HRESULT openDrawer(CallArgs& a, Variant& r);
  HRESULT drawerStatus(CallArgs& a, Variant& r);
  // TimeOut (32-bit, ms), on the controls that wait for the register.
  HRESULT getTimeOut(Variant& v);
  HRESULT putTimeOut(const Variant& v);

 protected:
  // What a control that waits for the register waits until it is told otherwise.
  static constexpr int32_t kDefaultTimeOutMs = 6000;
  enum class Waits { WithoutLimit, UpToTimeOut };

  // The control of slot; its exceptions name the slot's ProgID as their source.
  explicit SimControl(codes::Slot slot, Waits waits = Waits::WithoutLimit);
  ~SimControl() override;

  void* answerInterface(const com::Guid& iid) override;
  // The control's event interface (at most one).
  void addEvents(const com::Guid& iid);
  // Fires an event to the advised sinks: args in automation order (element 0 = last parameter).
  void fire(DispId id, std::vector<Variant> args);

  Register& reg() { return *register_; }
  // A text property written by the server: kept in cell and saved with the state.
  HRESULT storeText(const Variant& v, std::string& cell);
  codes::Slot role() const { return role_; }
  // The return value of a command: stored in r and remembered as the last outcome.
  HRESULT answer(Variant& r, int32_t value);
  // Runs the gate of a method: S_OK with r filled when a fault answers in its place,
  // DISP_E_EXCEPTION for a pending exception, S_FALSE when the method is to run.
  HRESULT gateCall(std::string_view member, DispId id, Variant* r, com::ExcepInfo* excep);

 private:
  // The return value that answers in place of the method.
  HRESULT answerInstead(Variant* r, int32_t value);

  codes::Slot role_;
  std::string source_;
  Waits waits_;
  int32_t timeOutMs_ = kDefaultTimeOutMs;
  Register* register_;
  com::EventSources events_;
  bool hasEvents_ = false;
};

// Name lookup and Invoke of T from T::members(), with the gate in front of every method.
template <class T>
class SimDispatch : public SimControl {
 public:
  using SimControl::SimControl;

  HRESULT getIDsOfNames(const com::Guid& iid, const std::string_view* names, uint32_t count,
                        com::Lcid, DispId* ids) override {
    return com::lookupMembers<T>(T::members(), iid, names, count, ids);
  }
  HRESULT invoke(DispId id, const com::Guid& iid, com::Lcid, uint16_t flags,
                 const com::DispParams& params, Variant* result, com::ExcepInfo* excep,
                 uint32_t* argErr) override {
    for (const com::Member<T>& m : T::members()) {
      if (m.id != id || m.kind != com::MemberKind::Method || !(iid == com::IID_NULL)) continue;
      bool isPut = false;
      HRESULT hr =
          com::detail::checkInvoke(flags, m.kind, false, params, m.minArgs, m.maxArgs, &isPut);
      if (com::failed(hr)) return hr;
      hr = gateCall(m.name, id, result, excep);
      if (hr != com::S_FALSE) return hr;
      break;
    }
    return com::invokeMember<T>(static_cast<T&>(*this), T::members(), id, iid, flags, params,
                                result, excep, argErr);
  }
};

// Members of the base class in T's table. (Taken as &T::member inside a template, the form
// in which the compiler converts them in a constant expression.)
template <class T>
constexpr com::Member<T> readyStatusMember() {
  return com::method<T>("GetStatus", 2, &T::readyStatus, 0, 1);
}

// TimeOut, of the controls made with Waits::UpToTimeOut.
template <class T>
constexpr com::Member<T> timeOutMember() {
  return com::property<T>("TimeOut", 1000, &T::getTimeOut, &T::putTimeOut);
}

template <class T>
constexpr std::array<com::Member<T>, 2> boxConnectionMembers() {
  return {com::method<T>("BoxDevOpen", 301, &T::devOpen, 0, 1),
          com::method<T>("BoxDevClose", 302, &T::devClose, 0, 1)};
}

template <class T>
constexpr std::array<com::Member<T>, 2> connectionMembers() {
  return {com::method<T>("DevOpen", 301, &T::devOpen, 0, 1),
          com::method<T>("DevClose", 302, &T::devClose, 0, 1)};
}

// OpenDrawer and the drawer status query, under the names and ids of T's interface.
template <class T>
constexpr std::array<com::Member<T>, 2> drawerMembers(DispId openId, std::string_view statusName,
                                                      DispId statusId) {
  return {com::method<T>("OpenDrawer", openId, &T::openDrawer, 0, 1),
          com::method<T>(statusName, statusId, &T::drawerStatus, 1, 2)};
}

// The texts of trailing line pairs (a text and a 16-bit integer each) from parameter first on;
// missing pairs give nothing.
std::vector<std::string> pairLines(CallArgs& a, uint32_t first, uint32_t pairs);

// Property helpers for the members that only show a number or a text.
inline HRESULT showInt(Variant& v, int32_t n) {
  v = Variant::i4(n);
  return com::S_OK;
}
inline HRESULT showShort(Variant& v, int n) {
  v = Variant::i2(static_cast<int16_t>(n));
  return com::S_OK;
}
inline HRESULT showText(Variant& v, std::string_view s) {
  v = Variant::text(s);
  return com::S_OK;
}
inline HRESULT showBool(Variant& v, bool b) {
  v = Variant::boolean(b);
  return com::S_OK;
}

}  // namespace vok::sim
