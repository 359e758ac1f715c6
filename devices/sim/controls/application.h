// VokSim.Application: the application control (control 14), the register's management-mode
// receipt methods (App_...), its fiscal reports and the presetting tables (Preset_...).
// A refusal answers 8; App_GetStatus then gives the status number, the reason and a text.
#pragma once

#include <span>

#include "devices/sim/controls/sim_control.h"

namespace vok::sim {

class Application final : public SimDispatch<Application> {
 public:
  Application();
  static std::span<const com::Member<Application>> members();

  HRESULT ticketOpen(CallArgs& a, Variant& r);
  HRESULT ticketOpenA(CallArgs& a, Variant& r);
  HRESULT sale(CallArgs& a, Variant& r);
  HRESULT saleCancel(CallArgs& a, Variant& r);
  HRESULT returnGoods(CallArgs& a, Variant& r);
  HRESULT returnGoodsCancel(CallArgs& a, Variant& r);
  HRESULT adjustment(CallArgs& a, Variant& r);
  HRESULT adjustmentCancel(CallArgs& a, Variant& r);
  HRESULT correction(CallArgs& a, Variant& r);
  HRESULT subtotal(CallArgs& a, Variant& r);
  HRESULT openDrawer(CallArgs& a, Variant& r);
  HRESULT payment(CallArgs& a, Variant& r);
  HRESULT paymentCancel(CallArgs& a, Variant& r);
  HRESULT accountPayment(CallArgs& a, Variant& r);
  HRESULT accountPaymentCancel(CallArgs& a, Variant& r);
  HRESULT fiscalCode(CallArgs& a, Variant& r);
  HRESULT cleanReport(CallArgs& a, Variant& r);
  HRESULT printRecovery(CallArgs& a, Variant& r);
  HRESULT getStatus(CallArgs& a, Variant& r);
  HRESULT multipleTicket(CallArgs& a, Variant& r);
  HRESULT operatorLogin(CallArgs& a, Variant& r);
  HRESULT lastCommandStatus(CallArgs& a, Variant& r);
  HRESULT reportX(CallArgs& a, Variant& r);
  HRESULT reportZ(CallArgs& a, Variant& r);
  // Preset_Check_*, Preset_Read_*, Preset_Write_* of the five tables.
  template <int Operation, char Table>
  HRESULT preset(CallArgs& a, Variant& r);

 private:
  HRESULT itemCall(CallArgs& a, Variant& r, bool cancelIt, bool returnIt);
  HRESULT paymentCall(CallArgs& a, Variant& r, bool cancelIt, bool account);
};

}  // namespace vok::sim
