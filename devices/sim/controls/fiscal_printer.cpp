/*
 * Maps the printer's automation calls onto the register: receipts go to fiscal(), non-fiscal
 * documents, appendices and sections to documents(), and promotions and print control to the
 * register itself. Handlers with input read all their arguments, check once for errors and only
 * then act. In the other direction, onRegisterEvent turns journal and fiscal texts into automation
 * events. The print flags are the register's state, whereas the logo alignment belongs to this
 * object.
 */
#include "devices/sim/controls/fiscal_printer.h"

#include "devices/sim/event_interfaces.h"

namespace vok::sim {

FiscalPrinter::FiscalPrinter() : SimDispatch(codes::Slot::FiscalPrinter, Waits::UpToTimeOut) {
  addEvents(kFiscalEvents);
}

// Other event kinds are ignored. The text is passed by reference, so each local has to outlive its
// fire call.
void FiscalPrinter::onRegisterEvent(const RegisterEvent& e) {
  if (e.kind == RegisterEvent::Kind::FiscalText) {
    com::Bstr text(e.text);
    fire(event::kFiscalText, {Variant::refBstr(&text)});
  } else if (e.kind == RegisterEvent::Kind::JournalReadEnd) {
    com::Bstr text(e.text);
    fire(event::kJournalReadEnd, {Variant::refBstr(&text)});
  }
}

HRESULT FiscalPrinter::itemCall(CallArgs& a, Variant& r, bool refund, bool withTotalizer) {
  ItemRequest item;
  item.description = a.text(0);
  item.amount = a.text(1);
  // An omitted department becomes "0"; sectionReturn sets no such default.
  item.department = a.text(2, "0");
  item.refund = refund;
  // The extra lines start at index 3, or at 4 when a totalizer number takes index 3.
  uint32_t firstPair = 3;
  if (withTotalizer) {
    const std::string t = a.text(3);
    // Keeps "not given" apart from "not a number": an empty text gives 0, "12" gives 12 and "abc"
    // gives -1.
    item.totalizer = t.empty() ? 0 : com::asInt32(Variant::text(t)).value_or(-1);
    firstPair = 4;
  }
  // Reads arguments too, so it has to come before the error check.
  item.extraLines = pairLines(a, firstPair, 4);
  if (a.hasError()) return a.error();
  return answer(r, reg().fiscal().sale(item));
}

// The flags are (refund, withTotalizer); the four entries below cover each combination.
HRESULT FiscalPrinter::sale(CallArgs& a, Variant& r) { return itemCall(a, r, false, false); }
HRESULT FiscalPrinter::refund(CallArgs& a, Variant& r) { return itemCall(a, r, true, false); }
HRESULT FiscalPrinter::totalizerSale(CallArgs& a, Variant& r) {
  return itemCall(a, r, false, true);
}
HRESULT FiscalPrinter::totalizerRefund(CallArgs& a, Variant& r) {
  return itemCall(a, r, true, true);
}

HRESULT FiscalPrinter::payment(CallArgs& a, Variant& r) {
  const std::string amount = a.text(0);
  const std::string description = a.text(1);
  const std::vector<std::string> lines = pairLines(a, 2, 4);
  if (a.hasError()) return a.error();
  return answer(r, reg().fiscal().payment(amount, description, lines, false));
}

// Takes the description first and the amount second, the reverse of payment. Both end in the same
// register call, where the final true marks the amount as not paid.
HRESULT FiscalPrinter::notPaid(CallArgs& a, Variant& r) {
  const std::string description = a.text(0);
  const std::string amount = a.text(1);
  const std::vector<std::string> lines = pairLines(a, 2, 4);
  if (a.hasError()) return a.error();
  return answer(r, reg().fiscal().payment(amount, description, lines, true));
}

HRESULT FiscalPrinter::cancel(CallArgs&, Variant& r) { return answer(r, reg().fiscal().cancel()); }
HRESULT FiscalPrinter::correction(CallArgs&, Variant& r) {
  return answer(r, reg().fiscal().correction());
}

HRESULT FiscalPrinter::discount(CallArgs& a, Variant& r) {
  const std::string amount = a.text(0), description = a.text(1);
  if (a.hasError()) return a.error();
  return answer(r, reg().fiscal().adjustment(amount, description, false));
}

// Same parameters as discount; the final true raises the amount instead of lowering it.
HRESULT FiscalPrinter::increase(CallArgs& a, Variant& r) {
  const std::string amount = a.text(0), description = a.text(1);
  if (a.hasError()) return a.error();
  return answer(r, reg().fiscal().adjustment(amount, description, true));
}

HRESULT FiscalPrinter::subtotal(CallArgs&, Variant& r) {
  return answer(r, reg().fiscal().subtotal());
}
HRESULT FiscalPrinter::fiscalOpen(CallArgs&, Variant& r) {
  return answer(r, reg().fiscal().open());
}
HRESULT FiscalPrinter::fiscalClose(CallArgs&, Variant& r) {
  return answer(r, reg().fiscal().close());
}
HRESULT FiscalPrinter::nonFiscalOpen(CallArgs&, Variant& r) {
  return answer(r, reg().documents().nonFiscalOpen());
}
HRESULT FiscalPrinter::nonFiscalClose(CallArgs&, Variant& r) {
  return answer(r, reg().documents().nonFiscalClose());
}

HRESULT FiscalPrinter::appendixOpen(CallArgs& a, Variant& r) {
  const bool flag = a.flag(0);
  const std::string text = a.text(1);
  const int kind = a.int16(2);
  if (a.hasError()) return a.error();
  return answer(r, reg().documents().appendixOpen(flag, text, kind));
}

HRESULT FiscalPrinter::appendixClose(CallArgs&, Variant& r) {
  return answer(r, reg().documents().appendixClose());
}

HRESULT FiscalPrinter::sectionOpen(CallArgs& a, Variant& r) {
  const int number = a.int16(0), kind = a.int16(1);
  const std::string name = a.text(2);
  if (a.hasError()) return a.error();
  return answer(r, reg().documents().sectionOpen(number, kind, name));
}

HRESULT FiscalPrinter::sectionClose(CallArgs& a, Variant& r) {
  std::string out;
  const int v = reg().documents().sectionClose(out);
  // The caller's variable is written only when the section was closed.
  if (v == rc::kOk) a.setOutText(0, out);
  return answer(r, v);
}

HRESULT FiscalPrinter::sectionReturn(CallArgs& a, Variant& r) {
  ItemRequest item;
  item.description = a.text(0);
  item.amount = a.text(1);
  item.department = a.text(2);
  item.extraLines = pairLines(a, 3, 4);
  if (a.hasError()) return a.error();
  return answer(r, reg().documents().sectionReturn(item));
}

// The extra lines are read only for their argument errors; the register receives just the amount
// and the description.
HRESULT FiscalPrinter::sectionPayment(CallArgs& a, Variant& r) {
  const std::string amount = a.text(0), description = a.text(1);
  (void)pairLines(a, 2, 4);
  if (a.hasError()) return a.error();
  return answer(r, reg().documents().sectionPayment(amount, description));
}

HRESULT FiscalPrinter::sectionPrintId(CallArgs& a, Variant& r) {
  const bool on = a.flag(0);
  if (a.hasError()) return a.error();
  reg().setFlag(flag::kSectionPrintId, on);
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::sectionDescriptor(CallArgs& a, Variant& r) {
  const std::string text = a.text(0);
  if (a.hasError()) return a.error();
  // Counts bytes, not characters: 24 pass, 25 are refused, and the stored descriptor then stays as
  // it was.
  if (text.size() > 24) return answer(r, rc::kBadValues);
  reg().presets().descriptors[20] = text;
  reg().save();
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::promotion(CallArgs& a, Variant& r) {
  std::vector<std::string> lines{a.text(0), a.text(1)};
  if (a.hasError()) return a.error();
  return answer(r, reg().promotion(lines));
}

HRESULT FiscalPrinter::promotionA(CallArgs& a, Variant& r) {
  std::vector<std::string> lines;
  // The first line is held back because its final form depends on kind, which is checked only
  // after all the reads.
  const std::string first = a.text(0), kind = a.text(1);
  for (uint32_t i = 2; i < 7; ++i) lines.push_back(a.text(i));
  if (a.hasError()) return a.error();
  // An empty kind counts as valid and, like "2", adds no prefix.
  if (!kind.empty() && kind != "1" && kind != "2") return answer(r, rc::kBadValues);
  // With kind "1" a first line "CAFFE" becomes "PROMOZIONE CAFFE". It goes in front of the five
  // lines already collected, so the register gets six, empty ones included.
  lines.insert(lines.begin(), (kind == "1" ? "PROMOZIONE " : "") + first);
  return answer(r, reg().promotion(lines));
}

HRESULT FiscalPrinter::printRecovery(CallArgs&, Variant& r) {
  return answer(r, reg().printRecovery());
}
HRESULT FiscalPrinter::printAbort(CallArgs&, Variant& r) {
  return answer(r, reg().abortPrinting());
}

// The status number is the return value, and the text starts with it.
HRESULT FiscalPrinter::getStatus(CallArgs& a, Variant& r) {
  a.setOutText(0, reg().statusLine());
  r = Variant::i4(static_cast<int>(reg().status()));
  return com::S_OK;
}

// --- Properties -------------------------------------------------------------------------

HRESULT FiscalPrinter::getPostponed(Variant& v) {
  return showBool(v, reg().presets().flagOn(flag::kPrintPostponed));
}

HRESULT FiscalPrinter::putPostponed(const Variant& v) {
  std::optional<bool> b = com::asBool(v);
  if (!b) return com::DISP_E_TYPEMISMATCH;
  reg().setFlag(flag::kPrintPostponed, *b);
  return com::S_OK;
}

// The flag is shown as a short, 1 or 0, where the postponed flag is shown as a boolean.
HRESULT FiscalPrinter::getImmediate(Variant& v) {
  return showShort(v, reg().presets().flagOn(flag::kImmediateResponse) ? 1 : 0);
}

HRESULT FiscalPrinter::putImmediate(const Variant& v) {
  std::optional<int16_t> n = com::asInt16(v);
  if (!n) return com::DISP_E_TYPEMISMATCH;
  // Any value other than 0 switches the flag on, so a written 5 reads back as 1.
  reg().setFlag(flag::kImmediateResponse, *n != 0);
  return com::S_OK;
}

HRESULT FiscalPrinter::putAlignLogo(const Variant& v) {
  std::optional<int16_t> n = com::asInt16(v);
  // 0 to 3 are accepted; anything else leaves the alignment unchanged.
  if (!n || *n < 0 || *n > 3) return com::DISP_E_TYPEMISMATCH;
  // Kept in this object and not in the register, so there is nothing to save.
  alignLogo_ = *n;
  return com::S_OK;
}

HRESULT FiscalPrinter::getFiscalDate(Variant& v) {
  v = Variant::date(reg().fiscalisationDate());
  return com::S_OK;
}

HRESULT FiscalPrinter::getEuroDate(Variant& v) {
  v = Variant::date(reg().euroDate());
  return com::S_OK;
}

// Asks the presets for the count at each read, so it follows changes to the header table.
HRESULT FiscalPrinter::getHeaderLines(Variant& v) {
  return showShort(v, reg().presets().lineCount(LineTable::Header));
}

HRESULT FiscalPrinter::getCourtesyLines(Variant& v) {
  return showShort(v, reg().presets().lineCount(LineTable::Courtesy));
}

}  // namespace vok::sim
