// Dispatch through a member table: a class lists its members once, as a constexpr table of
// {name, DISPID, kind, handler, argument counts}, and name lookup and Invoke are done here
// with the Windows checks (unknown interface, unknown member, wrong flags, named arguments,
// argument count, property-put form).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation_dispatch.h"

namespace vok::com {

// The arguments of one method call in call order (parameter 0 is the first one, which is the
// LAST element of DispParams::args). Readings convert the value (references followed); a
// missing optional argument or one beyond the count gives the default. The first failed
// reading is remembered, with the element index that Invoke reports in argErr.
class CallArgs {
 public:
  CallArgs(const DispParams& params, ExcepInfo* excep) : params_(params), excep_(excep) {}

  uint32_t count() const { return params_.argCount; }
  // Parameter i, or null past the end.
  const Variant* param(uint32_t i) const;
  // Present and not a missing optional argument.
  bool given(uint32_t i) const;
  uint32_t elementIndex(uint32_t i) const { return params_.argCount - 1 - i; }

  std::string text(uint32_t i, std::string_view def = {});
  int32_t int32(uint32_t i, int32_t def = 0);
  int16_t int16(uint32_t i, int16_t def = 0);
  bool flag(uint32_t i, bool def = false);
  Date date(uint32_t i, Date def = 0);
  // Records DISP_E_PARAMNOTOPTIONAL when parameter i is not given.
  void require(uint32_t i);

  // Writes an output parameter passed by reference; a parameter passed by value, or absent,
  // receives nothing (false).
  bool setOut(uint32_t i, const Variant& value);
  bool setOutText(uint32_t i, std::string_view ansi) { return setOut(i, Variant::text(ansi)); }
  bool setOutInt(uint32_t i, int32_t v) { return setOut(i, Variant::i4(v)); }

  bool hasError() const { return failed(status_); }
  HRESULT error() const { return status_; }
  uint32_t failedElement() const { return failedElement_; }

  // Fills the exception record and gives DISP_E_EXCEPTION, the result a handler returns.
  HRESULT raise(uint16_t code, std::string_view source, std::string_view description);

 private:
  void fail(HRESULT hr, uint32_t i);

  const DispParams& params_;
  ExcepInfo* excep_;
  HRESULT status_ = S_OK;
  uint32_t failedElement_ = 0;
};

enum class MemberKind : uint8_t { Method, Property, ReadOnlyProperty };

template <class T>
struct Member {
  std::string_view name;
  DispId id = 0;
  MemberKind kind = MemberKind::Method;
  HRESULT (T::*call)(CallArgs&, Variant&) = nullptr;
  HRESULT (T::*get)(Variant&) = nullptr;
  HRESULT (T::*put)(const Variant&) = nullptr;
  uint8_t minArgs = 0;
  uint8_t maxArgs = 0;
};

template <class T>
constexpr Member<T> method(std::string_view name, DispId id,
                           HRESULT (T::*call)(CallArgs&, Variant&), uint8_t minArgs,
                           uint8_t maxArgs) {
  return Member<T>{name, id, MemberKind::Method, call, nullptr, nullptr, minArgs, maxArgs};
}
template <class T>
constexpr Member<T> property(std::string_view name, DispId id, HRESULT (T::*get)(Variant&),
                             HRESULT (T::*put)(const Variant&)) {
  return Member<T>{name, id, MemberKind::Property, nullptr, get, put, 0, 0};
}
// A read-only property (no put handler).
template <class T>
constexpr Member<T> property(std::string_view name, DispId id, HRESULT (T::*get)(Variant&),
                             std::nullptr_t) {
  return Member<T>{name, id, MemberKind::ReadOnlyProperty, nullptr, get, nullptr, 0, 0};
}

template <class E, size_t A, size_t B>
constexpr std::array<E, A + B> joinTables(const std::array<E, A>& a, const std::array<E, B>& b) {
  std::array<E, A + B> out{};
  for (size_t i = 0; i < A; ++i) out[i] = a[i];
  for (size_t i = 0; i < B; ++i) out[A + i] = b[i];
  return out;
}

// The parts of a lookup that do not depend on the class.
namespace detail {
bool sameName(std::string_view a, std::string_view b);
HRESULT checkInvoke(uint16_t flags, MemberKind kind, bool hasPut, const DispParams& params,
                    uint8_t minArgs, uint8_t maxArgs, bool* isPut);
}  // namespace detail

template <class T>
HRESULT lookupMembers(std::span<const Member<T>> table, const Guid& iid,
                      const std::string_view* names, uint32_t count, DispId* ids) {
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (!names || !ids) return E_POINTER;
  HRESULT hr = S_OK;
  for (uint32_t n = 0; n < count; ++n) {
    ids[n] = DISPID_UNKNOWN;
    // Only the first name is a member; the others would name its parameters, which these
    // objects do not publish.
    if (n > 0) {
      hr = DISP_E_UNKNOWNNAME;
      continue;
    }
    for (const Member<T>& m : table) {
      if (detail::sameName(m.name, names[0])) {
        ids[0] = m.id;
        break;
      }
    }
    if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

template <class T>
HRESULT invokeMember(T& self, std::span<const Member<T>> table, DispId id, const Guid& iid,
                     uint16_t flags, const DispParams& params, Variant* result, ExcepInfo* excep,
                     uint32_t* argErr) {
  const Member<T>* member = nullptr;
  for (const Member<T>& m : table) {
    if (m.id == id) {
      member = &m;
      break;
    }
  }
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (!member) return DISP_E_MEMBERNOTFOUND;
  bool isPut = false;
  HRESULT hr = detail::checkInvoke(flags, member->kind, member->put != nullptr, params,
                                   member->minArgs, member->maxArgs, &isPut);
  if (failed(hr)) return hr;
  Variant local;
  Variant& out = result ? *result : local;
  out.clear();
  if (isPut) {
    hr = (self.*(member->put))(valueOf(params.args[0]));
    if (hr == DISP_E_TYPEMISMATCH && argErr) *argErr = 0;
    return hr;
  }
  if (member->kind != MemberKind::Method) return (self.*(member->get))(out);
  CallArgs args(params, excep);
  hr = (self.*(member->call))(args, out);
  if (succeeded(hr) && args.hasError()) hr = args.error();
  if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND || hr == DISP_E_PARAMNOTOPTIONAL) &&
      argErr)
    *argErr = args.failedElement();
  return hr;
}

// Implements GetIDsOfNames and Invoke of T from T::members() (a span of Member<T>), on top of
// Base (a DispatchObject, or a class built on one).
template <class T, class Base>
class TableDispatch : public Base {
 public:
  using Base::Base;

  HRESULT getIDsOfNames(const Guid& iid, const std::string_view* names, uint32_t count, Lcid,
                        DispId* ids) override {
    return lookupMembers<T>(T::members(), iid, names, count, ids);
  }
  HRESULT invoke(DispId id, const Guid& iid, Lcid, uint16_t flags, const DispParams& params,
                 Variant* result, ExcepInfo* excep, uint32_t* argErr) override {
    return invokeMember<T>(static_cast<T&>(*this), T::members(), id, iid, flags, params, result,
                           excep, argErr);
  }
};

}  // namespace vok::com
