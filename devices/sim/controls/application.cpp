/*
 * Turns automation calls into operations on the register's application object and hands each
 * result back as a number. A handler with input reads its positional arguments first and leaves
 * with the collected argument error before the register is called. Sales and returns run through
 * one helper, payments through another, and two booleans tell the variants apart. Details that
 * don't fit in a number go back through by-reference parameters. The table at the end binds the
 * public names and ids to the handlers, sometimes two names to one handler.
 */
#include "devices/sim/controls/application.h"

namespace vok::sim {

// The UpToTimeOut wait mode goes with the timeOutMember entry in the table below; a control such
// as the clock passes no mode and lists no such member.
Application::Application() : SimDispatch(codes::Slot::Application, Waits::UpToTimeOut) {}

HRESULT Application::ticketOpen(CallArgs& a, Variant& r) {
  const int kind = a.int16(0);
  const std::string first = a.text(1), second = a.text(2);
  // The accessors record a failed conversion in a instead of returning it, so one check after the
  // last read covers them all. It has to come before the register call, or a bad argument would
  // still open a receipt.
  if (a.hasError()) return a.error();
  return answer(r, reg().app().open(kind, first, second));
}

HRESULT Application::ticketOpenA(CallArgs& a, Variant& r) {
  const int kind = a.int16(0);
  const std::string first = a.text(1), second = a.text(2);
  // Parameters 4 to 12 never reach the register. They are read only so that a value with no text
  // form still fails the call at the check below.
  for (uint32_t i = 3; i < 12; ++i) (void)a.text(i);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().open(kind, first, second));
}

// (code, description, quantity, price, department, then further texts the register ignores)
HRESULT Application::itemCall(CallArgs& a, Variant& r, bool cancelIt, bool returnIt) {
  // The fields are filled by position, so the order here has to follow AppItem's own.
  AppItem item{a.text(0), a.text(1), a.text(2), a.text(3), a.text(4)};
  // The bound is the number of arguments passed, which lets one handler serve both table entries:
  // App_Vendita with 13 arguments reads indexes 5 to 12 here, App_VenditaA with 17 reads 5 to 16.
  // With five or fewer the loop doesn't run.
  for (uint32_t i = 5; i < a.count(); ++i) (void)a.text(i);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().sale(item, cancelIt, returnIt));
}

// The flags are (cancelIt, returnIt) and combine freely: a cancelled return sets both. Both are
// plain booleans, so a swapped pair compiles and books the wrong operation.
HRESULT Application::sale(CallArgs& a, Variant& r) { return itemCall(a, r, false, false); }
HRESULT Application::saleCancel(CallArgs& a, Variant& r) { return itemCall(a, r, true, false); }
HRESULT Application::returnGoods(CallArgs& a, Variant& r) { return itemCall(a, r, false, true); }
HRESULT Application::returnGoodsCancel(CallArgs& a, Variant& r) {
  return itemCall(a, r, true, true);
}

// (type: 1 discount, 2 discount %, 3 increase, 4 increase %; 1 on the subtotal; amount; text)
HRESULT Application::adjustment(CallArgs& a, Variant& r) {
  const int type = a.int16(0), onSubtotal = a.int16(1);
  const std::string amount = a.text(2), description = a.text(3);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().adjustment(type, onSubtotal, amount, description, false));
}

// Reads the same four parameters as adjustment and differs only in the final true, which makes it
// the cancellation. A change to the parameter order belongs in both.
HRESULT Application::adjustmentCancel(CallArgs& a, Variant& r) {
  const int type = a.int16(0), onSubtotal = a.int16(1);
  const std::string amount = a.text(2), description = a.text(3);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().adjustment(type, onSubtotal, amount, description, true));
}

HRESULT Application::correction(CallArgs& a, Variant& r) {
  const int line = a.int16(0);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().correction(line));
}

HRESULT Application::subtotal(CallArgs&, Variant& r) { return answer(r, reg().app().subtotal()); }

HRESULT Application::openDrawer(CallArgs& a, Variant& r) {
  const int drawer = a.int16(0);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().openDrawer(drawer));
}

// (type: 0 or 1 cash, 2 cheques, 3 card, 4 meal vouchers, 5 credit; a short; amount; text)
HRESULT Application::paymentCall(CallArgs& a, Variant& r, bool cancelIt, bool account) {
  const int type = a.int16(0);
  (void)a.int16(1);
  const std::string amount = a.text(2), description = a.text(3);
  // Only the two account entries allow a fifth argument. It is checked for being a short and then
  // dropped, like the one at index 1.
  if (account) (void)a.int16(4);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().payment(type, amount, description, cancelIt, account));
}

// The flags are (cancelIt, account), so the four entries below cover each combination over the
// same payment types.
HRESULT Application::payment(CallArgs& a, Variant& r) { return paymentCall(a, r, false, false); }
HRESULT Application::paymentCancel(CallArgs& a, Variant& r) {
  return paymentCall(a, r, true, false);
}
HRESULT Application::accountPayment(CallArgs& a, Variant& r) {
  return paymentCall(a, r, false, true);
}
HRESULT Application::accountPaymentCancel(CallArgs& a, Variant& r) {
  return paymentCall(a, r, true, true);
}

HRESULT Application::fiscalCode(CallArgs& a, Variant& r) {
  const std::string code = a.text(0);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().fiscalCode(code));
}

HRESULT Application::cleanReport(CallArgs&, Variant& r) {
  return answer(r, reg().app().cleanReport());
}
// Goes to the register itself, not to its application object; the fiscal printer control makes the
// same call.
HRESULT Application::printRecovery(CallArgs&, Variant& r) {
  return answer(r, reg().printRecovery());
}

// (status number, the reason of the last refusal, the status text)
HRESULT Application::getStatus(CallArgs& a, Variant& r) {
  // One status object supplies all three texts, so they describe the same moment.
  const TextAnswer s = reg().app().status();
  a.setOutText(0, s.text);
  a.setOutText(1, s.text2);
  a.setOutText(2, s.text3);
  // The return value says only that the status was delivered. An earlier refusal shows in the
  // texts, not here.
  r = Variant::i4(rc::kOk);
  return com::S_OK;
}

HRESULT Application::multipleTicket(CallArgs& a, Variant& r) {
  const std::string copies = a.text(0);
  if (a.hasError()) return a.error();
  std::string out;
  const int v = reg().app().multipleTicket(copies, out);
  // The second parameter is written only on success; after a refusal the caller's variable keeps
  // its old content.
  if (v == rc::kOk) a.setOutText(1, out);
  return answer(r, v);
}

HRESULT Application::operatorLogin(CallArgs& a, Variant& r) {
  const int op = a.int16(0);
  const std::string password = a.text(1);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().operatorLogin(op, password));
}

HRESULT Application::lastCommandStatus(CallArgs& a, Variant& r) {
  // The earlier command's outcome travels as text, so 8 arrives as "8", while the return value is
  // kOk whatever that outcome was.
  a.setOutText(0, std::to_string(reg().lastOutcome()));
  r = Variant::i4(rc::kOk);
  return com::S_OK;
}

HRESULT Application::reportX(CallArgs& a, Variant& r) {
  const std::string kind = a.text(0);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().report(false, kind));
}

// Differs from reportX only in the first argument: true asks for the Z report, false for the X
// report.
HRESULT Application::reportZ(CallArgs& a, Variant& r) {
  const std::string kind = a.text(0);
  if (a.hasError()) return a.error();
  return answer(r, reg().app().report(true, kind));
}

// Operation is 0 for check, 1 for read and 2 for write; Table is the letter of the preset table. A
// table entry holds just a member pointer, so both travel as template arguments. The body has to
// stay above kMembers, which instantiates it.
template <int Operation, char Table>
HRESULT Application::preset(CallArgs& a, Variant& r) {
  const int32_t id = a.int32(0);
  // Only a write takes its second parameter as input. For a check or a read that position is an
  // output, filled further down.
  const std::string value = Operation == 2 ? a.text(1) : std::string();
  if (a.hasError()) return a.error();
  const TextAnswer s = reg().app().preset(Operation, Table, id, value);
  // A check hands back two texts, a read one, a write none. Of the check entries, only those for
  // 'T' and 'N' allow the third argument that receives the second text.
  if (s.rc == rc::kOk && Operation != 2) {
    a.setOutText(1, s.text);
    if (Operation == 0) a.setOutText(2, s.text2);
  }
  return answer(r, s.rc);
}

namespace {

using App = Application;
using com::method;

// Each entry gives name, dispatch id, handler, and the fewest and most arguments. Preset ids
// follow 10 + 5 * Operation + position in D, A, F, T, N: Preset_Read_Flags is 10 + 5 + 2 = 17.
// Callers bind to these names and ids, so existing ones have to stay as they are.
constexpr auto kMembers = com::joinTables(
    std::array{
        method<App>("App_AperturaScontrino", 200, &App::ticketOpen, 0, 3),
        method<App>("App_Vendita", 201, &App::sale, 1, 13),
        method<App>("App_AnnulloVendita", 202, &App::saleCancel, 1, 13),
        method<App>("App_CambioMerce", 203, &App::returnGoods, 1, 13),
        method<App>("App_AnnulloCambioMerce", 204, &App::returnGoodsCancel, 1, 13),
        method<App>("App_ScontoMaggiorazione", 205, &App::adjustment, 3, 4),
        method<App>("App_AnnulloScontoMaggiorazione", 206, &App::adjustmentCancel, 3, 4),
        method<App>("App_Correzione", 207, &App::correction, 0, 1),
        method<App>("App_SubTotale", 208, &App::subtotal, 0, 0),
        method<App>("App_Pagamento", 209, &App::payment, 1, 4),
        method<App>("App_AnnulloPagamento", 210, &App::paymentCancel, 1, 4),
        method<App>("App_PagamentoContoCliente", 211, &App::accountPayment, 1, 5),
        method<App>("App_AnnulloPagamentoContoCliente", 212, &App::accountPaymentCancel, 1, 5),
        method<App>("App_CodiceFiscale", 213, &App::fiscalCode, 1, 1),
        method<App>("StampaRapportoX", 214, &App::reportX, 0, 1),
        method<App>("StampaRapportoZ", 215, &App::reportZ, 0, 1),
        method<App>("App_ScontrinoMultiplo", 216, &App::multipleTicket, 1, 2),
        method<App>("App_AperturaScontrinoA", 217, &App::ticketOpenA, 0, 12),
        method<App>("App_VenditaA", 218, &App::sale, 1, 17),
        method<App>("App_AnnulloVenditaA", 219, &App::saleCancel, 1, 17),
        method<App>("App_CambioMerceA", 220, &App::returnGoods, 1, 17),
        method<App>("App_AnnulloCambioMerceA", 221, &App::returnGoodsCancel, 1, 17),
        method<App>("App_GetStatus", 1, &App::getStatus, 0, 3),
        method<App>("App_CleanRapporto", 2, &App::cleanReport, 0, 0),
        method<App>("App_RestartAnomaliaCarta", 3, &App::printRecovery, 0, 0),
        method<App>("App_Operatore", 4, &App::operatorLogin, 1, 2),
        method<App>("App_StatoEsecuzioneLastCmd", 5, &App::lastCommandStatus, 0, 1),
        method<App>("App_AperturaCassetto", 6, &App::openDrawer, 0, 1),
        method<App>("Preset_Check_Descrittori", 10, &App::preset<0, 'D'>, 1, 2),
        method<App>("Preset_Check_Data", 11, &App::preset<0, 'A'>, 1, 2),
        method<App>("Preset_Check_Flags", 12, &App::preset<0, 'F'>, 1, 2),
        method<App>("Preset_Check_Totalizzatori", 13, &App::preset<0, 'T'>, 1, 3),
        method<App>("Preset_Check_ValoriNumerici", 14, &App::preset<0, 'N'>, 1, 3),
        method<App>("Preset_Read_Descrittori", 15, &App::preset<1, 'D'>, 1, 2),
        method<App>("Preset_Read_Data", 16, &App::preset<1, 'A'>, 1, 2),
        method<App>("Preset_Read_Flags", 17, &App::preset<1, 'F'>, 1, 2),
        method<App>("Preset_Read_Totalizzatori", 18, &App::preset<1, 'T'>, 1, 2),
        method<App>("Preset_Read_ValoriNumerici", 19, &App::preset<1, 'N'>, 1, 2),
        method<App>("Preset_Write_Descrittori", 20, &App::preset<2, 'D'>, 2, 2),
        method<App>("Preset_Write_Data", 21, &App::preset<2, 'A'>, 2, 2),
        method<App>("Preset_Write_Flags", 22, &App::preset<2, 'F'>, 2, 2),
        method<App>("Preset_Write_Totalizzatori", 23, &App::preset<2, 'T'>, 2, 2),
        method<App>("Preset_Write_ValoriNumerici", 24, &App::preset<2, 'N'>, 2, 2),
        timeOutMember<App>(),
    },
    connectionMembers<App>());

}  // namespace

// The span points into a constexpr table with static lifetime, so it stays valid after the return.
std::span<const com::Member<Application>> Application::members() { return kMembers; }

}  // namespace vok::sim
