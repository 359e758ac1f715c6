// A device control for tests whose methods and properties the test writes: each method is a
// function of its arguments (automation order, element 0 = the last parameter) answering the
// return value; properties keep what is written. Every call is recorded. Header-only; tests
// only (the executor's tests use it too).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/codes/control_slots.h"
#include "platform/automation.h"
#include "platform/text.h"
#include "server/exec/device_manager/device_manager.h"

namespace vok::topup::testing {

class ScriptedControl final : public com::DispatchObject {
 public:
  using Method = std::function<int32_t(std::span<com::Variant> args)>;

  struct Call {
    std::string name;
    uint16_t flags;
    std::vector<com::Variant> args;  // the values passed, references followed
    com::Lcid lookupLcid;            // the locale of the name lookup before it
  };

  static com::Ref<ScriptedControl> make() {
    return com::Ref<ScriptedControl>::adopt(new ScriptedControl);
  }

  // A method answering value (optionally filling its arguments first).
  void method(std::string_view name, Method body) {
    methods_[key(name)] = std::move(body);
    idOf(name);
  }
  void returns(std::string_view name, int32_t value) {
    method(name, [value](std::span<com::Variant>) { return value; });
  }
  // A property with its starting value.
  void property(std::string_view name, com::Variant value = {}) {
    properties_[key(name)] = std::move(value);
    idOf(name);
  }
  // A method whose call fails with hr.
  void failing(std::string_view name, com::HRESULT hr) {
    failures_[key(name)] = hr;
    idOf(name);
  }
  const com::Variant& value(std::string_view name) { return properties_[key(name)]; }

  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> callsOf(std::string_view name) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
      if (text::equalsNoCase(c.name, name)) out.push_back(c);
    return out;
  }
  void clearCalls() { calls_.clear(); }

  com::HRESULT getIDsOfNames(const com::Guid& iid, const std::string_view* names, uint32_t count,
                             com::Lcid lcid, com::DispId* ids) override {
    if (!(iid == com::IID_NULL)) return com::DISP_E_UNKNOWNINTERFACE;
    if (count != 1) return com::E_INVALIDARG;
    lastLookupLcid_ = lcid;
    auto it = ids_.find(key(names[0]));
    ids[0] = it == ids_.end() ? com::DISPID_UNKNOWN : it->second;
    return it == ids_.end() ? com::DISP_E_UNKNOWNNAME : com::S_OK;
  }

  com::HRESULT invoke(com::DispId id, const com::Guid&, com::Lcid, uint16_t flags,
                      const com::DispParams& params, com::Variant* result, com::ExcepInfo*,
                      uint32_t*) override {
    const std::string name = nameOf(id);
    Call call{name, flags, {}, lastLookupLcid_};
    for (uint32_t i = 0; i < params.argCount; ++i)
      call.args.push_back(com::valueOf(params.args[i]));
    calls_.push_back(call);
    if (auto f = failures_.find(name); f != failures_.end()) return f->second;
    if (flags & com::DISPATCH_PROPERTYPUT) {
      if (!properties_.count(name)) return com::DISP_E_MEMBERNOTFOUND;
      properties_[name] = com::valueOf(params.args[0]);
      return com::S_OK;
    }
    if (flags & com::DISPATCH_PROPERTYGET && properties_.count(name)) {
      if (result) *result = properties_[name];
      return com::S_OK;
    }
    auto m = methods_.find(name);
    if (m == methods_.end()) return com::DISP_E_MEMBERNOTFOUND;
    const int32_t value = m->second(std::span<com::Variant>(params.args, params.argCount));
    if (result) *result = com::Variant::i4(value);
    return com::S_OK;
  }

  // Writes text into a string argument passed by reference.
  static void fill(com::Variant& arg, std::string_view ansi) {
    if (arg.vt() == (com::VT_BYREF | com::VT_BSTR)) *arg.bstrRef() = com::Bstr(ansi);
  }

 private:
  ScriptedControl() = default;
  static std::string key(std::string_view name) { return text::upperAscii(name); }
  void idOf(std::string_view name) {
    const std::string k = key(name);
    if (!ids_.count(k)) ids_[k] = static_cast<com::DispId>(ids_.size() + 1);
  }
  std::string nameOf(com::DispId id) const {
    for (const auto& [name, i] : ids_)
      if (i == id) return name;
    return {};
  }

  std::map<std::string, com::DispId> ids_;
  std::map<std::string, Method> methods_;
  std::map<std::string, com::Variant> properties_;
  std::map<std::string, com::HRESULT> failures_;
  std::vector<Call> calls_;
  com::Lcid lastLookupLcid_ = 0;
};

// The controls of a test by role.
class ScriptedControls : public devices::ControlLookup {
 public:
  com::Dispatch* control(codes::Slot role) const override {
    return slots_[static_cast<size_t>(codes::slotNumber(role))].get();
  }
  ScriptedControl& add(codes::Slot role) {
    auto& slot = slots_[static_cast<size_t>(codes::slotNumber(role))];
    slot = ScriptedControl::make();
    return *slot;
  }
  ScriptedControl* scripted(codes::Slot role) const {
    return slots_[static_cast<size_t>(codes::slotNumber(role))].get();
  }
  void remove(codes::Slot role) { slots_[static_cast<size_t>(codes::slotNumber(role))].reset(); }

 private:
  std::array<com::Ref<ScriptedControl>, codes::kSlotCount> slots_;
};

}  // namespace vok::topup::testing
