// VokSim.Box: the connection box control (control 0): the port properties, CommOpen, and the
// direct input/output whose answers come back later as events 300 (text) and 301 (status).
#pragma once

#include <span>

#include "devices/sim/controls/sim_control.h"

namespace vok::sim {

class Box final : public SimDispatch<Box> {
 public:
  Box();
  static std::span<const com::Member<Box>> members();
  void onRegisterEvent(const RegisterEvent& e) override;

  HRESULT directIo(CallArgs& a, Variant& r);
  HRESULT getStatus(CallArgs& a, Variant& r);
  HRESULT getPort(Variant& v) { return showShort(v, reg().peripherals().commPort); }
  HRESULT putPort(const Variant& v);
  HRESULT getSettings(Variant& v) { return showText(v, reg().peripherals().commSettings); }
  HRESULT putSettings(const Variant& v);
  HRESULT getOpen(Variant& v) { return showBool(v, reg().peripherals().commOpen); }
  HRESULT putOpen(const Variant& v);
};

}  // namespace vok::sim
