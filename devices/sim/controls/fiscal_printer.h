// VokSim.FiscalPrinter: the fiscal printer control (control 3). Receipts, reports, the
// electronic journal, presettings, sections, appendix, slip printer documents, promotions and
// logos; fiscal events (texts, journal reading) through its connection point.
#pragma once

#include <span>

#include "devices/sim/controls/sim_control.h"

namespace vok::sim {

// A thin COM front over the simulated register. The usual path through a method is to read the
// arguments from CallArgs, return a.error() if reading failed, call the register, and pass the
// resulting code to answer(). The HRESULT therefore reports a faulty call, while a refusal by the
// printer travels in r. Presets, reports and slip documents live in the register behind reg(); the
// control itself declares a single field. A new member needs a declaration here, a definition, and
// an entry in the table behind members().
class FiscalPrinter final : public SimDispatch<FiscalPrinter> {
 public:
  FiscalPrinter();
  // Ties the names and ids clients use to the methods below, whose C++ names differ: sale is
  // Vendita, dailyClose is Fisc_CancRapporto, couponText is TestoBonifico.
  static std::span<const com::Member<FiscalPrinter>> members();
  void onRegisterEvent(const RegisterEvent& e) override;

  // Receipt (fiscal_printer.cpp).
  HRESULT sale(CallArgs& a, Variant& r);
  HRESULT refund(CallArgs& a, Variant& r);
  // The totalizer variants accept one argument more than the plain ones: up to 12, where sale and
  // refund stop at 11.
  HRESULT totalizerSale(CallArgs& a, Variant& r);
  HRESULT totalizerRefund(CallArgs& a, Variant& r);
  HRESULT payment(CallArgs& a, Variant& r);
  HRESULT notPaid(CallArgs& a, Variant& r);
  HRESULT cancel(CallArgs& a, Variant& r);
  HRESULT correction(CallArgs& a, Variant& r);
  HRESULT discount(CallArgs& a, Variant& r);
  HRESULT increase(CallArgs& a, Variant& r);
  HRESULT subtotal(CallArgs& a, Variant& r);
  HRESULT fiscalOpen(CallArgs& a, Variant& r);
  HRESULT fiscalClose(CallArgs& a, Variant& r);
  HRESULT nonFiscalOpen(CallArgs& a, Variant& r);
  HRESULT nonFiscalClose(CallArgs& a, Variant& r);
  HRESULT appendixOpen(CallArgs& a, Variant& r);
  HRESULT appendixClose(CallArgs& a, Variant& r);
  HRESULT sectionOpen(CallArgs& a, Variant& r);
  HRESULT sectionClose(CallArgs& a, Variant& r);
  HRESULT sectionReturn(CallArgs& a, Variant& r);
  HRESULT sectionPayment(CallArgs& a, Variant& r);
  HRESULT sectionPrintId(CallArgs& a, Variant& r);
  HRESULT sectionDescriptor(CallArgs& a, Variant& r);
  HRESULT promotion(CallArgs& a, Variant& r);
  HRESULT promotionA(CallArgs& a, Variant& r);
  HRESULT printRecovery(CallArgs& a, Variant& r);
  HRESULT printAbort(CallArgs& a, Variant& r);
  HRESULT getStatus(CallArgs& a, Variant& r);

  // Reports and journal (fiscal_printer_reports.cpp).
  HRESULT readingReport(CallArgs& a, Variant& r);
  HRESULT dailyClose(CallArgs& a, Variant& r);
  HRESULT memoryByNumber(CallArgs& a, Variant& r);
  HRESULT memoryByDate(CallArgs& a, Variant& r);
  HRESULT technicalReport(CallArgs& a, Variant& r);
  HRESULT rollHeader(CallArgs& a, Variant& r);
  HRESULT journalPrint(CallArgs& a, Variant& r);
  // Takes the same seven arguments as journalPrint and shares journalCall with it; only the
  // printIt flag differs.
  HRESULT journalRead(CallArgs& a, Variant& r);
  HRESULT journalReadAbort(CallArgs& a, Variant& r);
  HRESULT journalBlocks(CallArgs& a, Variant& r);
  HRESULT journalStart(CallArgs& a, Variant& r);
  HRESULT journalInfo(CallArgs& a, Variant& r);
  HRESULT getRegister(CallArgs& a, Variant& r);
  HRESULT verifyIntegration(CallArgs& a, Variant& r);
  HRESULT totalizerCount(CallArgs& a, Variant& r);
  HRESULT totalizerInfo(CallArgs& a, Variant& r);
  HRESULT totalizerDescription(CallArgs& a, Variant& r);
  HRESULT totalizerReset(CallArgs& a, Variant& r);
  HRESULT totalizerReport(CallArgs& a, Variant& r);
  HRESULT postponedInfo(CallArgs& a, Variant& r);
  HRESULT vatCode(CallArgs& a, Variant& r);
  HRESULT daysSinceClose(CallArgs& a, Variant& r);
  HRESULT specialisation(CallArgs& a, Variant& r);
  HRESULT luckyLines(CallArgs& a, Variant& r);
  HRESULT maxLogos(CallArgs& a, Variant& r);
  // Fills r itself instead of calling answer(), so that the query does not replace the outcome it
  // reports.
  HRESULT lastCommandStatus(CallArgs& a, Variant& r);

  // Presettings and slip printer (fiscal_printer_presets.cpp).
  HRESULT header(CallArgs& a, Variant& r);
  HRESULT courtesy(CallArgs& a, Variant& r);
  HRESULT raee(CallArgs& a, Variant& r);
  HRESULT invoiceHeader(CallArgs& a, Variant& r);
  HRESULT luckyMessage(CallArgs& a, Variant& r);
  HRESULT tillCode(CallArgs& a, Variant& r);
  HRESULT cashierCode(CallArgs& a, Variant& r);
  HRESULT waiterCode(CallArgs& a, Variant& r);
  HRESULT couponText(CallArgs& a, Variant& r);
  HRESULT voidText(CallArgs& a, Variant& r);
  HRESULT receiptFont(CallArgs& a, Variant& r);
  HRESULT keepNonFiscal(CallArgs& a, Variant& r);
  HRESULT autoCut(CallArgs& a, Variant& r);
  HRESULT operatorIdPrint(CallArgs& a, Variant& r);
  HRESULT presetLogo(CallArgs& a, Variant& r);
  HRESULT slipSelect(CallArgs& a, Variant& r);
  HRESULT slipOpen(CallArgs& a, Variant& r);
  HRESULT slipClose(CallArgs& a, Variant& r);
  HRESULT slipTopLines(CallArgs& a, Variant& r);
  HRESULT slipItem(CallArgs& a, Variant& r);
  HRESULT slipVat(CallArgs& a, Variant& r);
  // Works in both directions through the same arguments: operation "1" writes the seven texts back
  // to the caller, any other operation leaves them alone.
  HRESULT slipInfo(CallArgs& a, Variant& r);
  HRESULT slipDocNumber(CallArgs& a, Variant& r);
  HRESULT slipPrinterType(CallArgs& a, Variant& r);

  // Properties.
  HRESULT getPostponed(Variant& v);
  HRESULT putPostponed(const Variant& v);
  HRESULT getImmediate(Variant& v);
  HRESULT putImmediate(const Variant& v);
  // Answered from the control's own field, unlike the identity properties below, which ask the
  // register.
  HRESULT getAlignLogo(Variant& v) { return showShort(v, alignLogo_); }
  HRESULT putAlignLogo(const Variant& v);
  // Identity values are fetched from the register at each read and not cached here, so a change of
  // identity shows at the next read. Their table entries have no setter, which makes them
  // read-only for clients.
  HRESULT getSerial(Variant& v) { return showText(v, reg().identity().serial); }
  HRESULT getModel(Variant& v) { return showText(v, reg().identity().model); }
  HRESULT getFiscalDate(Variant& v);
  HRESULT getEuroDate(Variant& v);
  HRESULT getRelease(Variant& v) { return showText(v, reg().identity().release); }
  HRESULT getNationality(Variant& v) { return showText(v, reg().identity().nationality); }
  HRESULT getHeaderLines(Variant& v);
  HRESULT getCourtesyLines(Variant& v);
  HRESULT getCurrency(Variant& v) { return showShort(v, reg().identity().currency); }

 private:
  // Common body of the five line presets; table selects which set of lines is written.
  HRESULT presetLineCall(CallArgs& a, Variant& r, LineTable table);
  // The two flags give four kinds of item: sale or refund, each with or without a totalizer.
  HRESULT itemCall(CallArgs& a, Variant& r, bool refund, bool withTotalizer);
  // Common body of journalPrint (printIt true) and journalRead (printIt false).
  HRESULT journalCall(CallArgs& a, Variant& r, bool printIt);

  // Held as an int but shown to clients as a short, so a value stored here must fit 16 bits.
  int alignLogo_ = 0;
};

}  // namespace vok::sim
