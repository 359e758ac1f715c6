/*
 * Keeps a constant table that ties each command to a control role, a method name, an argument
 * count, an argument builder and a time-out source, and turns a row plus a command line into a
 * call ready to be made. A caller gets a row by command index, then passes it with the line and a
 * context to the functions that pick the control, work out a logo alignment and prepare the
 * arguments. Those functions change no shared state and do not depend on each other's results, so
 * the table itself imposes no order between them. The position of a row is its key, and the build
 * fails if the order is broken.
 */
#include "server/exec/builders/command_table.h"

#include <array>
#include <new>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "server/exec/builders/common_shapes.h"
#include "server/exec/builders/e_commands.h"
#include "server/exec/builders/peripherals.h"
#include "server/exec/builders/presetting.h"
#include "server/exec/builders/receipt.h"
#include "server/exec/builders/reports.h"
#include "server/exec/builders/topup_chipcard.h"

namespace vok::builders {

namespace {

using enum codes::Slot;
using enum TimeoutSource;

// Makes a row for a command that calls a method. The defaults suit a method without arguments
// under the Fiscal time-out, so CANCEL needs neither of the last two parameters. A row that wants
// the Catalogue time-out but has no builder must pass nullptr explicitly, as FISCALREPORT does.
constexpr CommandRow call(Cmd command, std::string_view name, codes::Slot role,
                          std::string_view method, int argCount, Builder build = nullptr,
                          TimeoutSource timeout = Fiscal) {
  // The values are matched to the fields of CommandRow by position, here, in withoutMethod and in
  // the CONFIG row, so a change to the order of those fields has to be carried through all three.
  // The last three say that the row has no selector, no selector field and no logo alignment; the
  // wrappers below change them.
  return CommandRow{command, name,  Handling::MethodCall, role, method, argCount,
                    timeout, build, Selector::None,       0,    false};
}

// The role is still needed although no method is called, because controlRole answers for these
// rows too. The argument count and builder are placeholders: prepareCall returns before it reads
// them.
constexpr CommandRow withoutMethod(Cmd command, std::string_view name, codes::Slot role) {
  return CommandRow{command, name,    Handling::WithoutMethod, role, {},   0,
                    Fiscal,  nullptr, Selector::None,          0,    false};
}

// Takes the row by value and returns the changed copy, so it can be wrapped around call() inside
// the constant table. The field number counts the command name as 1: OPENDRAWER uses 3, which in
// OPENDRAWER;1;2 is the 2, and SHOWCLIENT uses 4. A wrong number would still compile and would let
// an unrelated parameter pick the control.
constexpr CommandRow piggyBackBy(CommandRow row, uint16_t field) {
  row.selector = Selector::PiggyBackWhenFieldNonZero;
  row.selectorField = field;
  return row;
}

// No field number is set because this choice does not depend on the line: controlRole asks the
// context instead, so even the overload without a line can resolve it.
constexpr CommandRow piggyBackByUseCtrl9(CommandRow row) {
  row.selector = Selector::PiggyBackWhenUseCtrl9;
  return row;
}

// logoAlignment reads fields 7 and 8 for every row marked here, whatever the command. Mark a
// command only if its line has the alignment switch in field 7; a line without a usable field 8
// gets alignment 0.
constexpr CommandRow logoFirst(CommandRow row) {
  row.logoAlignmentFirst = true;
  return row;
}

// For a row with this count prepareCall creates no argument vector and sets no passedCount, so the
// builder must do both. E_PRESET is the one row that uses it, and it also leaves the method name
// empty for the builder to fill.
constexpr int kChosen = kArgsChosenByBuilder;

// clang-format off
constexpr std::array<CommandRow, kCommandCount> kTable{{
  {Cmd::CONFIG, "CONFIG", Handling::NotExecuted, std::nullopt, {}, 0, Fiscal, nullptr, Selector::None, 0, false},
  call(Cmd::SALE, "SALE", FiscalPrinter, "Vendita", 11, buildSale),
  call(Cmd::COUPON, "COUPON", FiscalPrinter, "Bonifico", 11, buildSale),
  call(Cmd::PAYMENT, "PAYMENT", FiscalPrinter, "Pagamento", 10, buildPayment),
  call(Cmd::CANCEL, "CANCEL", FiscalPrinter, "Fisc_Annullamento", 0),
  call(Cmd::CORRECTION, "CORRECTION", FiscalPrinter, "Correzione", 0),
  call(Cmd::DISCOUNT, "DISCOUNT", FiscalPrinter, "Sconto", 2, buildDiscount),
  call(Cmd::INCREASE, "INCREASE", FiscalPrinter, "Maggiorazione", 2, buildDiscount),
  call(Cmd::NOPAYMENT, "NOPAYMENT", FiscalPrinter, "NonPagato", 10, buildNoPayment),
  call(Cmd::NOFISCALOPEN, "NOFISCALOPEN", FiscalPrinter, "NoFisc_Apertura", 0),
  call(Cmd::NOFISCALCLOSE, "NOFISCALCLOSE", FiscalPrinter, "NoFisc_Chiusura", 0),
  call(Cmd::GETINFO, "GETINFO", FiscalPrinter, "GetRegister", 2, buildGetInfo),
  call(Cmd::SHOWOPERATOR, "SHOWOPERATOR", OperatorDisplay, "WriteText", 2, buildWriteText),
  piggyBackBy(call(Cmd::SHOWCLIENT, "SHOWCLIENT", CustomerDisplay, "WriteText", 2, buildWriteText), 4),
  call(Cmd::PRINT, "PRINT", Printer, "PrintLine", 1, buildPrint),
  piggyBackBy(call(Cmd::OPENDRAWER, "OPENDRAWER", Drawer, "OpenDrawer", 1, buildShortF2), 3),
  logoFirst(call(Cmd::PRESETTING, "PRESETTING", FiscalPrinter, "Intestazione", 5, buildPresetting)),
  call(Cmd::SETCODE, "SETCODE", FiscalPrinter, "FraseCortesia", 1, buildSetCode),
  call(Cmd::SETCOUPON, "SETCOUPON", FiscalPrinter, "TestoBonifico", 1, buildReceiptText),
  call(Cmd::SETVOID, "SETVOID", FiscalPrinter, "TestoStorno", 1, buildReceiptText),
  call(Cmd::SETFONT, "SETFONT", FiscalPrinter, "FontScontrino", 1, buildShortF2OrZero),
  call(Cmd::FISCALREPORT, "FISCALREPORT", FiscalPrinter, "Fisc_Rapporto", 0, nullptr, Catalogue),
  call(Cmd::FZREPORT, "FZREPORT", FiscalPrinter, "Fisc_TrendNZ", 2, buildFzReport, Catalogue),
  call(Cmd::DATEREPORT, "DATEREPORT", FiscalPrinter, "Fisc_TrendData", 3, buildDateReport, Catalogue),
  call(Cmd::APPENDIXOPEN, "APPENDIXOPEN", FiscalPrinter, "AppendiceAp", 3, buildAppendixOpen),
  call(Cmd::APPENDIXCLOSE, "APPENDIXCLOSE", FiscalPrinter, "AppendiceCh", 0),
  piggyBackByUseCtrl9(call(Cmd::GETKEYPOS, "GETKEYPOS", KeySwitch, "GetPosition", 1, buildKeyPosition)),
  call(Cmd::READBADGE, "READBADGE", Badge, "ReadBadge", 3, buildReadBadge),
  call(Cmd::SUBTOTAL, "SUBTOTAL", FiscalPrinter, "SubTotale", 0),
  call(Cmd::RESETREPORT, "RESETREPORT", FiscalPrinter, "Fisc_CancRapporto", 0),
  call(Cmd::SLIPPRINT, "SLIPPRINT", FiscalPrinter, "SLIPSel", 2, buildSlipPrint),
  call(Cmd::PRINTHEADERROLL, "PRINTHEADERROLL", FiscalPrinter, "IntestaRotolo", 1, buildLongF2),
  call(Cmd::FISCALOPEN, "FISCALOPEN", FiscalPrinter, "Fisc_Apertura", 0),
  call(Cmd::FISCALCLOSE, "FISCALCLOSE", FiscalPrinter, "Fisc_Chiusura", 0),
  call(Cmd::GETFISSTATUS, "GETFISSTATUS", FiscalPrinter, "GetStatus", 1, buildOutputText),
  call(Cmd::GETDSOSTATUS, "GETDSOSTATUS", OperatorDisplay, "GetStatus", 1, buildOutputText),
  call(Cmd::GETDSYSTATUS, "GETDSYSTATUS", CustomerDisplay, "GetStatus", 1, buildOutputText),
  call(Cmd::GETKEYSTATUS, "GETKEYSTATUS", KeySwitch, "GetStatus", 1, buildOutputText),
  call(Cmd::GETPRNSTATUS, "GETPRNSTATUS", Printer, "GetStatus", 1, buildOutputText),
  call(Cmd::GETMCRSTATUS, "GETMCRSTATUS", Badge, "GetStatus", 0, buildBadgeStatus),
  call(Cmd::GETPIGSTATUS, "GETPIGSTATUS", Piggy, "GetStatus", 1, buildOutputText),
  piggyBackBy(call(Cmd::GETDRWSTATUS, "GETDRWSTATUS", Drawer, "GetDRWStatus", 2, buildDrawerStatus), 3),
  withoutMethod(Cmd::GETDSOINFO, "GETDSOINFO", FiscalPrinter),
  withoutMethod(Cmd::GETDSYINFO, "GETDSYINFO", FiscalPrinter),
  withoutMethod(Cmd::GETDRWINFO, "GETDRWINFO", FiscalPrinter),
  withoutMethod(Cmd::GETKEYINFO, "GETKEYINFO", FiscalPrinter),
  withoutMethod(Cmd::GETPRNINFO, "GETPRNINFO", FiscalPrinter),
  withoutMethod(Cmd::GETPIGINFO, "GETPIGINFO", FiscalPrinter),
  call(Cmd::GETCLKSTATUS, "GETCLKSTATUS", Clock, "GetStatus", 1, buildOutputText),
  call(Cmd::SETDATE, "SETDATE", Clock, "SetDate", 1, buildSetDate),
  call(Cmd::GETDATE, "GETDATE", Clock, "GetDate", 1, buildGetDate),
  call(Cmd::TECNICALREPORT, "TECNICALREPORT", FiscalPrinter, "PrintUserInfo", 1, buildTechnicalReport, Catalogue),
  call(Cmd::SENDINTEGRATIONID, "SENDINTEGRATIONID", FiscalPrinter, "VerificaFiscalizzazione", 2, buildIntegrationId),
  call(Cmd::PHONECHARGE, "PHONECHARGE", PhoneTopUp, "InviaComando", 3, buildPhoneCharge),
  call(Cmd::PRINTPCINFO, "PRINTPCINFO", PhoneTopUp, "InviaComando", 3, buildTopUpInfo),
  withoutMethod(Cmd::GETPCSTATUS, "GETPCSTATUS", PhoneTopUp),
  withoutMethod(Cmd::GETPCDES, "GETPCDES", PhoneTopUp),
  call(Cmd::PCABORT, "PCABORT", PhoneTopUp, "InviaComando", 3, buildTopUpAbort),
  call(Cmd::GETCARDINFO, "GETCARDINFO", ChipCard, "InviaComando", 3, buildCardInfo),
  call(Cmd::SETCARDAMOUNT, "SETCARDAMOUNT", ChipCard, "InviaComando", 3, buildCardAmount),
  call(Cmd::FORMATCARD, "FORMATCARD", ChipCard, "InviaComando", 3, buildFormatCard),
  withoutMethod(Cmd::GETCARDSTATUS, "GETCARDSTATUS", ChipCard),
  withoutMethod(Cmd::GETCARDDES, "GETCARDDES", ChipCard),
  call(Cmd::INITCARD, "INITCARD", ChipCard, "InviaComando", 3, buildInitCard),
  call(Cmd::EJPRINT, "EJPRINT", FiscalPrinter, "Fisc_EJ_Stampa", 7, buildJournal, Catalogue),
  call(Cmd::EJGETNZ, "EJGETNZ", FiscalPrinter, "Fisc_EJ_NZ", 2, buildJournalNz),
  call(Cmd::PRINTRECOVERY, "PRINTRECOVERY", FiscalPrinter, "RestartAnomaliaCarta", 0),
  call(Cmd::MEMNOFISTICKET, "MEMNOFISTICKET", FiscalPrinter, "OnOffMemScontriniNONFiscali", 1, buildFlagF2),
  call(Cmd::EJGETSTART, "EJGETSTART", FiscalPrinter, "GetInfoInizioGiornaleElettronico", 1, buildOutputZeroedText),
  call(Cmd::GETNUMTOT, "GETNUMTOT", FiscalPrinter, "GetInfoNumTotalizzatori", 1, buildOutputZeroedText),
  call(Cmd::GETPRINTPOST, "GETPRINTPOST", FiscalPrinter, "GetInfoStampaDifferita", 1, buildOutputZeroedText),
  call(Cmd::GETTOTVALUE, "GETTOTVALUE", FiscalPrinter, "GetInfoTotalizzatoreSelezionato", 2, buildTotalizerValue),
  call(Cmd::SETTOTDES, "SETTOTDES", FiscalPrinter, "Totalizzatore_PresettingDescr", 3, buildTotalizerDescription),
  call(Cmd::TOTRESET, "TOTRESET", FiscalPrinter, "Totalizzatori_Azzeramento", 0),
  withoutMethod(Cmd::SETPRINTPOST, "SETPRINTPOST", FiscalPrinter),
  call(Cmd::SALESPEC, "SALESPEC", FiscalPrinter, "Totalizzatore_Vendita", 12, buildSaleSpec),
  call(Cmd::COUPONSPEC, "COUPONSPEC", FiscalPrinter, "Totalizzatore_Bonifico", 12, buildSaleSpec),
  call(Cmd::TOTPRINT, "TOTPRINT", FiscalPrinter, "Totalizzatori_StampaRapporto", 0),
  call(Cmd::EJREAD, "EJREAD", FiscalPrinter, "Fisc_EJ_Read", 7, buildJournal, Catalogue),
  call(Cmd::EJREADABORT, "EJREADABORT", FiscalPrinter, "Fisc_EJ_Read_Abort", 0, nullptr, Catalogue),
  call(Cmd::GETVATCODE, "GETVATCODE", FiscalPrinter, "GetInfoPartitaIVA", 1, buildOutputZeroedText, Catalogue),
  call(Cmd::SETPAPERCUT, "SETPAPERCUT", FiscalPrinter, "OnOffTaglioAutomatico", 1, buildFlagF2),
  call(Cmd::PAPERCUT, "PAPERCUT", Printer, "Cut", 0),
  withoutMethod(Cmd::GETCARDDATA, "GETCARDDATA", ChipCard),
  call(Cmd::GETKBDKEY, "GETKBDKEY", Keyboard, "GetKeyPressed", 1, buildKeyPressed),
  call(Cmd::SETKBDBUZZER, "SETKBDBUZZER", Keyboard, "SetKBuzzer", 4, buildKeyboardBuzzer),
  call(Cmd::SETKBDMODE, "SETKBDMODE", Keyboard, "SetAsyncMode", 1, buildFlagF2),
  call(Cmd::GETKBDSTATUS, "GETKBDSTATUS", Keyboard, "GetStatus", 1, buildOutputText),
  call(Cmd::SECTIONOPEN, "SECTIONOPEN", FiscalPrinter, "Section_Open", 3, buildSectionOpen),
  call(Cmd::SECTIONCLOSE, "SECTIONCLOSE", FiscalPrinter, "Section_Close", 1, buildOutputZeroedText),
  call(Cmd::SECTIONRETGOODS, "SECTIONRETGOODS", FiscalPrinter, "Section_ResoMerce", 11, buildSectionRetGoods),
  call(Cmd::SECTIONPRINTID, "SECTIONPRINTID", FiscalPrinter, "Section_OnOffStampaID", 1, buildFlagF2),
  call(Cmd::SECTIONSETNOFISDES, "SECTIONSETNOFISDES", FiscalPrinter, "Section_SetDescrittoreNonFisc", 1, buildTextF2),
  call(Cmd::E_PRINT_X_REPORT, "E_PRINT_X_REPORT", Application, "StampaRapportoX", 1, buildTextF2, Catalogue),
  call(Cmd::E_PRINT_Z_REPORT, "E_PRINT_Z_REPORT", Application, "StampaRapportoZ", 1, buildTextF2, Catalogue),
  call(Cmd::E_TICKETOPEN, "E_TICKETOPEN", Application, "App_AperturaScontrino", 3, buildETicketOpen),
  call(Cmd::E_SALE, "E_SALE", Application, "App_Vendita", 13, buildESale),
  call(Cmd::E_SALE_CANCEL, "E_SALE_CANCEL", Application, "App_AnnulloVendita", 13, buildESale),
  call(Cmd::E_RETGOODS, "E_RETGOODS", Application, "App_CambioMerce", 13, buildESale),
  call(Cmd::E_RETGOODS_CANCEL, "E_RETGOODS_CANCEL", Application, "App_AnnulloCambioMerce", 13, buildESale),
  call(Cmd::E_DISCOUNT, "E_DISCOUNT", Application, "App_ScontoMaggiorazione", 4, buildEDiscount),
  call(Cmd::E_INCREASE, "E_INCREASE", Application, "App_ScontoMaggiorazione", 4, buildEIncrease),
  call(Cmd::E_DISCOUNT_CANCEL, "E_DISCOUNT_CANCEL", Application, "App_AnnulloScontoMaggiorazione", 4, buildEDiscount),
  call(Cmd::E_INCREASE_CANCEL, "E_INCREASE_CANCEL", Application, "App_AnnulloScontoMaggiorazione", 4, buildEIncrease),
  call(Cmd::E_CORRECTION, "E_CORRECTION", Application, "App_Correzione", 1, buildShortF2OrZero),
  call(Cmd::E_SUBTOTAL, "E_SUBTOTAL", Application, "App_SubTotale", 0),
  call(Cmd::E_OPENDRAWER, "E_OPENDRAWER", Application, "App_AperturaCassetto", 1, buildShortF2OrZero),
  call(Cmd::E_PAYMENT, "E_PAYMENT", Application, "App_Pagamento", 4, buildEPayment, Catalogue),
  call(Cmd::E_PAYMENT_CANCEL, "E_PAYMENT_CANCEL", Application, "App_AnnulloPagamento", 4, buildEPayment),
  call(Cmd::E_FISCALCODE, "E_FISCALCODE", Application, "App_CodiceFiscale", 1, buildTextF2),
  call(Cmd::E_RESETREPORT, "E_RESETREPORT", Application, "App_CleanRapporto", 0),
  call(Cmd::E_PRINTRECOVERY, "E_PRINTRECOVERY", Application, "App_RestartAnomaliaCarta", 0),
  call(Cmd::E_GETSTATUS, "E_GETSTATUS", Application, "App_GetStatus", 3, buildEGetStatus),
  withoutMethod(Cmd::GETECRINFO, "GETECRINFO", EcrInfo),
  call(Cmd::GETMAXLOGO, "GETMAXLOGO", FiscalPrinter, "GetNumeroMaxLogoPromozionaliPresettabili", 1, buildOutputText),
  call(Cmd::PRESETLOGO, "PRESETLOGO", FiscalPrinter, "PresetLogoPromozionale", 27, buildPresetLogo),
  call(Cmd::E_PRESET, "E_PRESET", Application, {}, kChosen, buildEPreset),
  call(Cmd::GETBRCSTATUS, "GETBRCSTATUS", Barcode, "GetStatus", 1, buildOutputText),
  withoutMethod(Cmd::GETBRCTYPES, "GETBRCTYPES", Barcode),
  call(Cmd::GETBRCDATA, "GETBRCDATA", Barcode, "GetBarcodeData", 1, buildOutputText),
  call(Cmd::GETINFOEJ, "GETINFOEJ", Printer, "GetInfoPresenceEJ", 1, buildOutputText),
  call(Cmd::GETDAYFROMLASTCLOSE, "GETDAYFROMLASTCLOSE", FiscalPrinter, "GetDayDaUltimoRapportoChiusura", 1, buildOutputZeroedText),
  call(Cmd::GETECRSPEC, "GETECRSPEC", FiscalPrinter, "GetSpecializzazioneECR", 1, buildOutputZeroedText),
  call(Cmd::GETSPECINFOEJ, "GETSPECINFOEJ", FiscalPrinter, "GetInfoDGFE", 2, buildJournalInfo),
  call(Cmd::GETLUCKYLINES, "GETLUCKYLINES", FiscalPrinter, "GetNumRigheMessFortunato", 1, buildOutputZeroedText),
  logoFirst(call(Cmd::SETLUCKYMSG, "SETLUCKYMSG", FiscalPrinter, "MessFortunati", 5, buildLuckyMessage)),
  logoFirst(call(Cmd::SECTIONPAYRETGOODS, "SECTIONPAYRETGOODS", FiscalPrinter, "PagamentoResoMerce", 10, buildPayment)),
  call(Cmd::FISPRINTABORT, "FISPRINTABORT", FiscalPrinter, "Fisc_Stampa_Abort", 0, nullptr, Catalogue),
  withoutMethod(Cmd::ONOFFRESPONSE, "ONOFFRESPONSE", FiscalPrinter),
  withoutMethod(Cmd::SETSLIP, "SETSLIP", FiscalPrinter),
  call(Cmd::SLIPOPEN, "SLIPOPEN", FiscalPrinter, "SlipPrinter_Apertura", 2, buildSlipOpen),
  call(Cmd::SLIPCLOSE, "SLIPCLOSE", FiscalPrinter, "SlipPrinter_Chiusura", 1, buildSlipClose, Catalogue),
  call(Cmd::SLIPSETLINE, "SLIPSETLINE", FiscalPrinter, "SlipPrinter_LineeTop", 2, buildSlipSetLine),
  call(Cmd::SLIPSETITEM, "SLIPSETITEM", FiscalPrinter, "SlipPrinter_QtaPrezzoUnitario", 2, buildSlipSetItem),
  call(Cmd::SLIPSETVATVALUES, "SLIPSETVATVALUES", FiscalPrinter, "SlipPrinter_InfoIVAsuSubTotale", 21, buildSlipVatValues),
  call(Cmd::SLIPDOCINFO, "SLIPDOCINFO", FiscalPrinter, "SlipPrinter_ReadWriteInfo", 8, buildSlipDocInfo),
  call(Cmd::SLIPNUMDOCINFO, "SLIPNUMDOCINFO", FiscalPrinter, "SlipPrinter_ReadWriteNumeroDoc", 3, buildSlipNumDocInfo),
  call(Cmd::SLIPPRTTYPE, "SLIPPRTTYPE", FiscalPrinter, "SlipPrinter_ReadWriteTipoStampante", 2, buildSlipPrinterType),
  call(Cmd::E_MULTIPLETICKET, "E_MULTIPLETICKET", Application, "App_ScontrinoMultiplo", 2, buildEMultipleTicket),
  call(Cmd::PROMOTION, "PROMOTION", FiscalPrinter, "Promozione", 2, buildPromotion),
  call(Cmd::PRESETOPERATORID, "PRESETOPERATORID", FiscalPrinter, "PresetStampaIdOperatore", 1, buildShortF2),
  call(Cmd::E_PAYMENTCLIENTACCOUNT, "E_PAYMENTCLIENTACCOUNT", Application, "App_PagamentoContoCliente", 5, buildEPaymentClientAccount, Catalogue),
  call(Cmd::E_PAYMENTCLIENTACCOUNT_CANCEL, "E_PAYMENTCLIENTACCOUNT_CANCEL", Application, "App_AnnulloPagamentoContoCliente", 5, buildEPaymentClientAccount),
  call(Cmd::E_OPERATOR, "E_OPERATOR", Application, "App_Operatore", 2, buildEOperator),
  call(Cmd::KEYROTATION, "KEYROTATION", KeySwitch, "RotazioneChiave", 1, buildShortF2),
  call(Cmd::LASTCMDEXECSTATUS, "LASTCMDEXECSTATUS", FiscalPrinter, "StatoEsecuzioneLastCmd", 1, buildOutputZeroedText),
  call(Cmd::PROMOTION_A, "PROMOTION_A", FiscalPrinter, "PromozioneA", 7, buildPromotionA),
  call(Cmd::PRINTBARCODE, "PRINTBARCODE", Printer, "PrintBarCode", 4, buildPrintBarcode),
  call(Cmd::E_LASTCMDEXECSTATUS, "E_LASTCMDEXECSTATUS", Application, "App_StatoEsecuzioneLastCmd", 1, buildOutputZeroedText),
  call(Cmd::E_TICKETOPEN_A, "E_TICKETOPEN_A", Application, "App_AperturaScontrinoA", 12, buildETicketOpenA),
  call(Cmd::E_SALE_A, "E_SALE_A", Application, "App_VenditaA", 17, buildESaleA),
  call(Cmd::E_SALE_CANCEL_A, "E_SALE_CANCEL_A", Application, "App_AnnulloVenditaA", 17, buildESaleA),
  call(Cmd::E_RETGOODS_A, "E_RETGOODS_A", Application, "App_CambioMerceA", 17, buildESaleA),
  call(Cmd::E_RETGOODS_CANCEL_A, "E_RETGOODS_CANCEL_A", Application, "App_AnnulloCambioMerceA", 17, buildESaleA),
}};
// clang-format on

// Element i is the command of index i.
constexpr bool tableIsKeyedByIndex() {
  // Compares each row's command value with its position. If SALE and COUPON changed places,
  // element 1 would hold the command of index 2 and the result would be false. Only the command
  // value is compared, so a wrong name string next to the right command passes here and is left to
  // the catalogue test.
  for (size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<size_t>(kTable[i].command) != i) return false;
  return true;
}
// findCommandRow indexes the table directly without looking at the row's command, so a misplaced
// row would send one command to another's method. Checking at compile time means a new command
// must be inserted at its index, not simply appended.
static_assert(tableIsKeyedByIndex(), "the command table follows the command list's order");

}  // namespace

// The span refers to a constant with static storage, so it and pointers to its rows stay valid for
// the whole run and nobody has to free them.
std::span<const CommandRow> commandTable() { return kTable; }

const CommandRow* findCommandRow(int32_t index) {
  // The range is tested while the index is still signed. Converted first, -1 would become a huge
  // unsigned position. Callers can therefore pass on an index from a failed search if it is
  // negative, but must check for null before using the row.
  if (index < 0 || index >= kCommandCount) return nullptr;
  return &kTable[static_cast<size_t>(index)];
}

// Gives the role that can be known without the command line. A row that chooses by a field gets
// its plain role here, so OPENDRAWER gives Drawer even if the line would later select Piggy. The
// result is empty for a row without a role, which is the case for CONFIG.
std::optional<codes::Slot> controlRole(const CommandRow& row, BuildContext& context) {
  // The selector is tested first, so the context is asked only for rows that need its answer.
  // Swapping the two conditions would query it for every command.
  if (row.selector == Selector::PiggyBackWhenUseCtrl9 && context.keyPositionOnPiggyBack())
    return Piggy;
  return row.role;
}

// Gives the final role, once the line is at hand. A row has a single selector, so the field test
// here and the context test in the other overload cannot both apply to it.
std::optional<codes::Slot> controlRole(const CommandRow& row, const CommandLine& line,
                                       BuildContext& context) {
  // GETDRWSTATUS;1;-1 selects Piggy because any non-zero number counts. An empty or non-numeric
  // field is not an error; it falls through to the row's own role.
  if (row.selector == Selector::PiggyBackWhenFieldNonZero &&
      isNonZeroNumber(line.field(row.selectorField)))
    return Piggy;
  // Everything not decided by the field goes to the overload without a line, which keeps the
  // context-based choice and the default role in one place.
  return controlRole(row, context);
}

// An empty result means that no alignment belongs to the call, while 0 is an alignment in its own
// right, so callers must test for presence and not for a non-zero value.
std::optional<int16_t> logoAlignment(const CommandRow& row, const CommandLine& line) {
  if (!row.logoAlignmentFirst) return std::nullopt;
  // Field 7 works as a switch and must be positive: 1 and 3 both turn the alignment on, 0 and -2
  // turn it off. Its size has no influence on the alignment returned.
  if (longOf(line.field(7)) <= 0) return std::nullopt;
  const int32_t alignment = longOf(line.field(8));
  // Values from 1 to 3 are kept and anything else becomes 0, so 7 gives 0 and not an error. The
  // range is tested on the 32-bit value before narrowing; narrowed first, 65537 would turn into 1
  // and pass as valid.
  return alignment >= 1 && alignment <= 3 ? static_cast<int16_t>(alignment) : int16_t{0};
}

// The outcome takes one of three forms: ready, refused with a result code, or failed with an
// HRESULT when memory runs out. Callers have to check it before using the call. The control is not
// chosen here; that is controlRole's part.
BuildOutcome prepareCall(const CommandRow& row, const CommandLine& line, BuildContext& context) {
  BuildOutcome outcome;
  // The untouched outcome counts as ready and holds an empty method name and no arguments. This is
  // how commands without a method, such as SETSLIP, and the unexecuted CONFIG pass through without
  // an error.
  if (row.handling != Handling::MethodCall) return outcome;
  // Both the argument vector and the builder's own work may allocate, so both sit inside the
  // block. Only bad_alloc is handled; any other exception from a builder goes on to the caller.
  try {
    PreparedCall& call = outcome.call;
    // The name is set before the builder runs so that a builder can replace it. Assigning it
    // afterwards would wipe out the name chosen for E_PRESET with the row's empty one.
    call.method = row.method;
    // The vector gets its full size before the builder runs: SALE starts with 11 arguments. The
    // passed count is taken from the row, not from the vector's final size, so GETMCRSTATUS, with
    // 0 in its row, passes nothing even though its builder prepares one argument.
    if (row.argCount != kArgsChosenByBuilder) {
      call.args = ArgList(static_cast<size_t>(row.argCount));
      call.passedCount = static_cast<uint32_t>(row.argCount);
    }
    // A row without a builder is complete at this point, as with CANCEL, which takes no arguments.
    // Otherwise the builder fills the call from the line and the context, and it may refuse the
    // line, as the one for SETCARDAMOUNT does when every field is READ.
    if (row.build && row.build(line, context, call) == BuildStatus::Refused) {
      // A builder may refuse after filling some of the arguments, so they are released and the
      // method name is cleared. The caller then gets the wrong-values code without a half-built
      // call beside it.
      call.release();
      call.method = {};
      outcome.code = codes::kWrongValues;
    }
  } catch (const std::bad_alloc&) {
    // The reference named call ends with the try block, so the handler goes through outcome.
    // Arguments built before the failure are released, and the shortage is reported in hr, apart
    // from code, which tells it from a line with wrong values.
    outcome.call.release();
    outcome.hr = com::E_OUTOFMEMORY;
  }
  return outcome;
}

}  // namespace vok::builders
