// The call table: for every command of the command list (lib/codes/command_list.h), keyed by
// its index, the control slot that receives it, the method called by name, the number of
// arguments passed, where its time-out comes from, and the builder that turns the line's fields
// into the arguments. The executor takes all of it from here, so its table and the builders are
// one. The table is constant data visible to the compiler, so the executor's own table of the
// commands without a method call is checked against it.
//
// Thread: the table is constant data; prepareCall runs on the core thread when the builder
// asks the context (PHONECHARGE, GETKEYPOS, SENDINTEGRATIONID), on any thread otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lib/codes/command_list.h"
#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "platform/automation.h"
#include "server/exec/builders/build_context.h"
#include "server/exec/builders/common_shapes.h"
#include "server/exec/builders/e_commands.h"
#include "server/exec/builders/field_values.h"
#include "server/exec/builders/peripherals.h"
#include "server/exec/builders/prepared_call.h"
#include "server/exec/builders/presetting.h"
#include "server/exec/builders/receipt.h"
#include "server/exec/builders/reports.h"
#include "server/exec/builders/topup_chipcard.h"

namespace vok::builders {

enum class Handling : uint8_t {
  MethodCall,     // the method is called with the builder's arguments
  WithoutMethod,  // the executor answers itself (register properties, a property, a state)
  NotExecuted,    // CONFIG: the command file reader consumes it
};

enum class TimeoutSource : uint8_t {
  Fiscal,     // the manager's fiscal time-out
  Catalogue,  // GetTimeOutForCommand for the line
};

// How the control that receives the call is chosen.
enum class Selector : uint8_t {
  None,
  PiggyBackWhenFieldNonZero,  // the piggy-back unit when selectorField holds a non-zero number
  PiggyBackWhenUseCtrl9,      // the piggy-back unit when the key position is asked of it
};

// A builder fills the prepared call whose vector the table sized; it may choose the method
// (and, for E_PRESET, the vector and the count) itself.
using Builder = BuildStatus (*)(const CommandLine& line, BuildContext& context, PreparedCall& out);

inline constexpr int kArgsChosenByBuilder = -1;

struct CommandRow {
  codes::Cmd command;
  std::string_view name;  // the command's name, from the command list
  Handling handling;
  std::optional<codes::Slot> role;  // the slot of the control that receives it (CONFIG: none)
  // The method; for the commands whose builder chooses it, the method of an empty selector.
  std::string_view method;
  int argCount;  // arguments passed, or kArgsChosenByBuilder
  TimeoutSource timeout;
  Builder build;  // null for a method without arguments
  Selector selector;
  uint16_t selectorField;  // the line's field for PiggyBackWhenFieldNonZero
  // The fiscal printer's printAlignLogo is written before the builder runs.
  bool logoAlignmentFirst;
};

// The rows of the table and the helpers that make them.
namespace call_rows {

using codes::Cmd;
using enum codes::Slot;
using enum TimeoutSource;

// A row without method, arguments, builder or selector, its time-out the fiscal one.
constexpr CommandRow plainRow(Cmd command, Handling handling, std::optional<codes::Slot> role) {
  return CommandRow{command,
                    codes::commandName(command),
                    handling,
                    role,
                    {},
                    0,
                    Fiscal,
                    nullptr,
                    Selector::None,
                    0,
                    false};
}

constexpr CommandRow call(Cmd command, codes::Slot role, std::string_view method, int argCount,
                          Builder build = nullptr, TimeoutSource timeout = Fiscal) {
  CommandRow row = plainRow(command, Handling::MethodCall, role);
  row.method = method;
  row.argCount = argCount;
  row.build = build;
  row.timeout = timeout;
  return row;
}

constexpr CommandRow withoutMethod(Cmd command, codes::Slot role) {
  return plainRow(command, Handling::WithoutMethod, role);
}

constexpr CommandRow notExecuted(Cmd command) {
  return plainRow(command, Handling::NotExecuted, std::nullopt);
}

constexpr CommandRow piggyBackBy(CommandRow row, uint16_t field) {
  row.selector = Selector::PiggyBackWhenFieldNonZero;
  row.selectorField = field;
  return row;
}

constexpr CommandRow piggyBackByUseCtrl9(CommandRow row) {
  row.selector = Selector::PiggyBackWhenUseCtrl9;
  return row;
}

constexpr CommandRow logoFirst(CommandRow row) {
  row.logoAlignmentFirst = true;
  return row;
}

constexpr int kChosen = kArgsChosenByBuilder;

// clang-format off
inline constexpr std::array<CommandRow, codes::kCommandCount> kCallTable{{
  notExecuted(Cmd::CONFIG),
  call(Cmd::SALE, FiscalPrinter, "Vendita", 11, buildSale),
  call(Cmd::COUPON, FiscalPrinter, "Bonifico", 11, buildSale),
  call(Cmd::PAYMENT, FiscalPrinter, "Pagamento", 10, buildPayment),
  call(Cmd::CANCEL, FiscalPrinter, "Fisc_Annullamento", 0),
  call(Cmd::CORRECTION, FiscalPrinter, "Correzione", 0),
  call(Cmd::DISCOUNT, FiscalPrinter, "Sconto", 2, buildDiscount),
  call(Cmd::INCREASE, FiscalPrinter, "Maggiorazione", 2, buildDiscount),
  call(Cmd::NOPAYMENT, FiscalPrinter, "NonPagato", 10, buildNoPayment),
  call(Cmd::NOFISCALOPEN, FiscalPrinter, "NoFisc_Apertura", 0),
  call(Cmd::NOFISCALCLOSE, FiscalPrinter, "NoFisc_Chiusura", 0),
  call(Cmd::GETINFO, FiscalPrinter, "GetRegister", 2, buildGetInfo),
  call(Cmd::SHOWOPERATOR, OperatorDisplay, "WriteText", 2, buildWriteText),
  piggyBackBy(call(Cmd::SHOWCLIENT, CustomerDisplay, "WriteText", 2, buildWriteText), 4),
  call(Cmd::PRINT, Printer, "PrintLine", 1, buildPrint),
  piggyBackBy(call(Cmd::OPENDRAWER, Drawer, "OpenDrawer", 1, buildShortF2), 3),
  logoFirst(call(Cmd::PRESETTING, FiscalPrinter, "Intestazione", 5, buildPresetting)),
  call(Cmd::SETCODE, FiscalPrinter, "FraseCortesia", 1, buildSetCode),
  call(Cmd::SETCOUPON, FiscalPrinter, "TestoBonifico", 1, buildReceiptText),
  call(Cmd::SETVOID, FiscalPrinter, "TestoStorno", 1, buildReceiptText),
  call(Cmd::SETFONT, FiscalPrinter, "FontScontrino", 1, buildShortF2OrZero),
  call(Cmd::FISCALREPORT, FiscalPrinter, "Fisc_Rapporto", 0, nullptr, Catalogue),
  call(Cmd::FZREPORT, FiscalPrinter, "Fisc_TrendNZ", 2, buildFzReport, Catalogue),
  call(Cmd::DATEREPORT, FiscalPrinter, "Fisc_TrendData", 3, buildDateReport, Catalogue),
  call(Cmd::APPENDIXOPEN, FiscalPrinter, "AppendiceAp", 3, buildAppendixOpen),
  call(Cmd::APPENDIXCLOSE, FiscalPrinter, "AppendiceCh", 0),
  piggyBackByUseCtrl9(call(Cmd::GETKEYPOS, KeySwitch, "GetPosition", 1, buildKeyPosition)),
  call(Cmd::READBADGE, Badge, "ReadBadge", 3, buildReadBadge),
  call(Cmd::SUBTOTAL, FiscalPrinter, "SubTotale", 0),
  call(Cmd::RESETREPORT, FiscalPrinter, "Fisc_CancRapporto", 0),
  call(Cmd::SLIPPRINT, FiscalPrinter, "SLIPSel", 2, buildSlipPrint),
  call(Cmd::PRINTHEADERROLL, FiscalPrinter, "IntestaRotolo", 1, buildLongF2),
  call(Cmd::FISCALOPEN, FiscalPrinter, "Fisc_Apertura", 0),
  call(Cmd::FISCALCLOSE, FiscalPrinter, "Fisc_Chiusura", 0),
  call(Cmd::GETFISSTATUS, FiscalPrinter, "GetStatus", 1, buildOutputText),
  call(Cmd::GETDSOSTATUS, OperatorDisplay, "GetStatus", 1, buildOutputText),
  call(Cmd::GETDSYSTATUS, CustomerDisplay, "GetStatus", 1, buildOutputText),
  call(Cmd::GETKEYSTATUS, KeySwitch, "GetStatus", 1, buildOutputText),
  call(Cmd::GETPRNSTATUS, Printer, "GetStatus", 1, buildOutputText),
  call(Cmd::GETMCRSTATUS, Badge, "GetStatus", 0, buildBadgeStatus),
  call(Cmd::GETPIGSTATUS, Piggy, "GetStatus", 1, buildOutputText),
  piggyBackBy(call(Cmd::GETDRWSTATUS, Drawer, "GetDRWStatus", 2, buildDrawerStatus), 3),
  withoutMethod(Cmd::GETDSOINFO, FiscalPrinter),
  withoutMethod(Cmd::GETDSYINFO, FiscalPrinter),
  withoutMethod(Cmd::GETDRWINFO, FiscalPrinter),
  withoutMethod(Cmd::GETKEYINFO, FiscalPrinter),
  withoutMethod(Cmd::GETPRNINFO, FiscalPrinter),
  withoutMethod(Cmd::GETPIGINFO, FiscalPrinter),
  call(Cmd::GETCLKSTATUS, Clock, "GetStatus", 1, buildOutputText),
  call(Cmd::SETDATE, Clock, "SetDate", 1, buildSetDate),
  call(Cmd::GETDATE, Clock, "GetDate", 1, buildGetDate),
  call(Cmd::TECNICALREPORT, FiscalPrinter, "PrintUserInfo", 1, buildTechnicalReport, Catalogue),
  call(Cmd::SENDINTEGRATIONID, FiscalPrinter, "VerificaFiscalizzazione", 2, buildIntegrationId),
  call(Cmd::PHONECHARGE, PhoneTopUp, "InviaComando", 3, buildPhoneCharge),
  call(Cmd::PRINTPCINFO, PhoneTopUp, "InviaComando", 3, buildTopUpInfo),
  withoutMethod(Cmd::GETPCSTATUS, PhoneTopUp),
  withoutMethod(Cmd::GETPCDES, PhoneTopUp),
  call(Cmd::PCABORT, PhoneTopUp, "InviaComando", 3, buildTopUpAbort),
  call(Cmd::GETCARDINFO, ChipCard, "InviaComando", 3, buildCardInfo),
  call(Cmd::SETCARDAMOUNT, ChipCard, "InviaComando", 3, buildCardAmount),
  call(Cmd::FORMATCARD, ChipCard, "InviaComando", 3, buildFormatCard),
  withoutMethod(Cmd::GETCARDSTATUS, ChipCard),
  withoutMethod(Cmd::GETCARDDES, ChipCard),
  call(Cmd::INITCARD, ChipCard, "InviaComando", 3, buildInitCard),
  call(Cmd::EJPRINT, FiscalPrinter, "Fisc_EJ_Stampa", 7, buildJournal, Catalogue),
  call(Cmd::EJGETNZ, FiscalPrinter, "Fisc_EJ_NZ", 2, buildJournalNz),
  call(Cmd::PRINTRECOVERY, FiscalPrinter, "RestartAnomaliaCarta", 0),
  call(Cmd::MEMNOFISTICKET, FiscalPrinter, "OnOffMemScontriniNONFiscali", 1, buildFlagF2),
  call(Cmd::EJGETSTART, FiscalPrinter, "GetInfoInizioGiornaleElettronico", 1, buildOutputZeroedText),
  call(Cmd::GETNUMTOT, FiscalPrinter, "GetInfoNumTotalizzatori", 1, buildOutputZeroedText),
  call(Cmd::GETPRINTPOST, FiscalPrinter, "GetInfoStampaDifferita", 1, buildOutputZeroedText),
  call(Cmd::GETTOTVALUE, FiscalPrinter, "GetInfoTotalizzatoreSelezionato", 2, buildTotalizerValue),
  call(Cmd::SETTOTDES, FiscalPrinter, "Totalizzatore_PresettingDescr", 3, buildTotalizerDescription),
  call(Cmd::TOTRESET, FiscalPrinter, "Totalizzatori_Azzeramento", 0),
  withoutMethod(Cmd::SETPRINTPOST, FiscalPrinter),
  call(Cmd::SALESPEC, FiscalPrinter, "Totalizzatore_Vendita", 12, buildSaleSpec),
  call(Cmd::COUPONSPEC, FiscalPrinter, "Totalizzatore_Bonifico", 12, buildSaleSpec),
  call(Cmd::TOTPRINT, FiscalPrinter, "Totalizzatori_StampaRapporto", 0),
  call(Cmd::EJREAD, FiscalPrinter, "Fisc_EJ_Read", 7, buildJournal, Catalogue),
  call(Cmd::EJREADABORT, FiscalPrinter, "Fisc_EJ_Read_Abort", 0, nullptr, Catalogue),
  call(Cmd::GETVATCODE, FiscalPrinter, "GetInfoPartitaIVA", 1, buildOutputZeroedText, Catalogue),
  call(Cmd::SETPAPERCUT, FiscalPrinter, "OnOffTaglioAutomatico", 1, buildFlagF2),
  call(Cmd::PAPERCUT, Printer, "Cut", 0),
  withoutMethod(Cmd::GETCARDDATA, ChipCard),
  call(Cmd::GETKBDKEY, Keyboard, "GetKeyPressed", 1, buildKeyPressed),
  call(Cmd::SETKBDBUZZER, Keyboard, "SetKBuzzer", 4, buildKeyboardBuzzer),
  call(Cmd::SETKBDMODE, Keyboard, "SetAsyncMode", 1, buildFlagF2),
  call(Cmd::GETKBDSTATUS, Keyboard, "GetStatus", 1, buildOutputText),
  call(Cmd::SECTIONOPEN, FiscalPrinter, "Section_Open", 3, buildSectionOpen),
  call(Cmd::SECTIONCLOSE, FiscalPrinter, "Section_Close", 1, buildOutputZeroedText),
  call(Cmd::SECTIONRETGOODS, FiscalPrinter, "Section_ResoMerce", 11, buildSectionRetGoods),
  call(Cmd::SECTIONPRINTID, FiscalPrinter, "Section_OnOffStampaID", 1, buildFlagF2),
  call(Cmd::SECTIONSETNOFISDES, FiscalPrinter, "Section_SetDescrittoreNonFisc", 1, buildTextF2),
  call(Cmd::E_PRINT_X_REPORT, Application, "StampaRapportoX", 1, buildTextF2, Catalogue),
  call(Cmd::E_PRINT_Z_REPORT, Application, "StampaRapportoZ", 1, buildTextF2, Catalogue),
  call(Cmd::E_TICKETOPEN, Application, "App_AperturaScontrino", 3, buildETicketOpen),
  call(Cmd::E_SALE, Application, "App_Vendita", 13, buildESale),
  call(Cmd::E_SALE_CANCEL, Application, "App_AnnulloVendita", 13, buildESale),
  call(Cmd::E_RETGOODS, Application, "App_CambioMerce", 13, buildESale),
  call(Cmd::E_RETGOODS_CANCEL, Application, "App_AnnulloCambioMerce", 13, buildESale),
  call(Cmd::E_DISCOUNT, Application, "App_ScontoMaggiorazione", 4, buildEDiscount),
  call(Cmd::E_INCREASE, Application, "App_ScontoMaggiorazione", 4, buildEIncrease),
  call(Cmd::E_DISCOUNT_CANCEL, Application, "App_AnnulloScontoMaggiorazione", 4, buildEDiscount),
  call(Cmd::E_INCREASE_CANCEL, Application, "App_AnnulloScontoMaggiorazione", 4, buildEIncrease),
  call(Cmd::E_CORRECTION, Application, "App_Correzione", 1, buildShortF2OrZero),
  call(Cmd::E_SUBTOTAL, Application, "App_SubTotale", 0),
  call(Cmd::E_OPENDRAWER, Application, "App_AperturaCassetto", 1, buildShortF2OrZero),
  call(Cmd::E_PAYMENT, Application, "App_Pagamento", 4, buildEPayment, Catalogue),
  call(Cmd::E_PAYMENT_CANCEL, Application, "App_AnnulloPagamento", 4, buildEPayment),
  call(Cmd::E_FISCALCODE, Application, "App_CodiceFiscale", 1, buildTextF2),
  call(Cmd::E_RESETREPORT, Application, "App_CleanRapporto", 0),
  call(Cmd::E_PRINTRECOVERY, Application, "App_RestartAnomaliaCarta", 0),
  call(Cmd::E_GETSTATUS, Application, "App_GetStatus", 3, buildEGetStatus),
  withoutMethod(Cmd::GETECRINFO, EcrInfo),
  call(Cmd::GETMAXLOGO, FiscalPrinter, "GetNumeroMaxLogoPromozionaliPresettabili", 1, buildOutputText),
  call(Cmd::PRESETLOGO, FiscalPrinter, "PresetLogoPromozionale", 27, buildPresetLogo),
  call(Cmd::E_PRESET, Application, {}, kChosen, buildEPreset),
  call(Cmd::GETBRCSTATUS, Barcode, "GetStatus", 1, buildOutputText),
  withoutMethod(Cmd::GETBRCTYPES, Barcode),
  call(Cmd::GETBRCDATA, Barcode, "GetBarcodeData", 1, buildOutputText),
  call(Cmd::GETINFOEJ, Printer, "GetInfoPresenceEJ", 1, buildOutputText),
  call(Cmd::GETDAYFROMLASTCLOSE, FiscalPrinter, "GetDayDaUltimoRapportoChiusura", 1, buildOutputZeroedText),
  call(Cmd::GETECRSPEC, FiscalPrinter, "GetSpecializzazioneECR", 1, buildOutputZeroedText),
  call(Cmd::GETSPECINFOEJ, FiscalPrinter, "GetInfoDGFE", 2, buildJournalInfo),
  call(Cmd::GETLUCKYLINES, FiscalPrinter, "GetNumRigheMessFortunato", 1, buildOutputZeroedText),
  logoFirst(call(Cmd::SETLUCKYMSG, FiscalPrinter, "MessFortunati", 5, buildLuckyMessage)),
  logoFirst(call(Cmd::SECTIONPAYRETGOODS, FiscalPrinter, "PagamentoResoMerce", 10, buildPayment)),
  call(Cmd::FISPRINTABORT, FiscalPrinter, "Fisc_Stampa_Abort", 0, nullptr, Catalogue),
  withoutMethod(Cmd::ONOFFRESPONSE, FiscalPrinter),
  withoutMethod(Cmd::SETSLIP, FiscalPrinter),
  call(Cmd::SLIPOPEN, FiscalPrinter, "SlipPrinter_Apertura", 2, buildSlipOpen),
  call(Cmd::SLIPCLOSE, FiscalPrinter, "SlipPrinter_Chiusura", 1, buildSlipClose, Catalogue),
  call(Cmd::SLIPSETLINE, FiscalPrinter, "SlipPrinter_LineeTop", 2, buildSlipSetLine),
  call(Cmd::SLIPSETITEM, FiscalPrinter, "SlipPrinter_QtaPrezzoUnitario", 2, buildSlipSetItem),
  call(Cmd::SLIPSETVATVALUES, FiscalPrinter, "SlipPrinter_InfoIVAsuSubTotale", 21, buildSlipVatValues),
  call(Cmd::SLIPDOCINFO, FiscalPrinter, "SlipPrinter_ReadWriteInfo", 8, buildSlipDocInfo),
  call(Cmd::SLIPNUMDOCINFO, FiscalPrinter, "SlipPrinter_ReadWriteNumeroDoc", 3, buildSlipNumDocInfo),
  call(Cmd::SLIPPRTTYPE, FiscalPrinter, "SlipPrinter_ReadWriteTipoStampante", 2, buildSlipPrinterType),
  call(Cmd::E_MULTIPLETICKET, Application, "App_ScontrinoMultiplo", 2, buildEMultipleTicket),
  call(Cmd::PROMOTION, FiscalPrinter, "Promozione", 2, buildPromotion),
  call(Cmd::PRESETOPERATORID, FiscalPrinter, "PresetStampaIdOperatore", 1, buildShortF2),
  call(Cmd::E_PAYMENTCLIENTACCOUNT, Application, "App_PagamentoContoCliente", 5, buildEPaymentClientAccount, Catalogue),
  call(Cmd::E_PAYMENTCLIENTACCOUNT_CANCEL, Application, "App_AnnulloPagamentoContoCliente", 5, buildEPaymentClientAccount),
  call(Cmd::E_OPERATOR, Application, "App_Operatore", 2, buildEOperator),
  call(Cmd::KEYROTATION, KeySwitch, "RotazioneChiave", 1, buildShortF2),
  call(Cmd::LASTCMDEXECSTATUS, FiscalPrinter, "StatoEsecuzioneLastCmd", 1, buildOutputZeroedText),
  call(Cmd::PROMOTION_A, FiscalPrinter, "PromozioneA", 7, buildPromotionA),
  call(Cmd::PRINTBARCODE, Printer, "PrintBarCode", 4, buildPrintBarcode),
  call(Cmd::E_LASTCMDEXECSTATUS, Application, "App_StatoEsecuzioneLastCmd", 1, buildOutputZeroedText),
  call(Cmd::E_TICKETOPEN_A, Application, "App_AperturaScontrinoA", 12, buildETicketOpenA),
  call(Cmd::E_SALE_A, Application, "App_VenditaA", 17, buildESaleA),
  call(Cmd::E_SALE_CANCEL_A, Application, "App_AnnulloVenditaA", 17, buildESaleA),
  call(Cmd::E_RETGOODS_A, Application, "App_CambioMerceA", 17, buildESaleA),
  call(Cmd::E_RETGOODS_CANCEL_A, Application, "App_AnnulloCambioMerceA", 17, buildESaleA),
}};
// clang-format on

// Element i is the command of index i.
constexpr bool tableIsKeyedByIndex() {
  for (size_t i = 0; i < kCallTable.size(); ++i)
    if (codes::indexOf(kCallTable[i].command) != static_cast<int32_t>(i)) return false;
  return true;
}
static_assert(tableIsKeyedByIndex(), "the call table follows the command list's order");

}  // namespace call_rows

// All 154 commands, element i being the command of index i.
inline constexpr const std::array<CommandRow, codes::kCommandCount>& kCallTable =
    call_rows::kCallTable;

constexpr std::span<const CommandRow> commandTable() { return kCallTable; }
// The command of an index; null for an index outside the command list.
constexpr const CommandRow* findCommandRow(int32_t index) {
  if (index < 0 || index >= codes::kCommandCount) return nullptr;
  return &kCallTable[static_cast<size_t>(index)];
}
constexpr const CommandRow& commandRow(codes::Cmd command) {
  return kCallTable[static_cast<size_t>(codes::indexOf(command))];
}

// The number of commands handled as handling is.
constexpr size_t countRows(Handling handling) {
  size_t n = 0;
  for (const CommandRow& row : kCallTable)
    if (row.handling == handling) ++n;
  return n;
}

// The control of the command before the line's selector is applied (the key position's
// setting is applied here, it does not come from the line).
std::optional<codes::Slot> controlRole(const CommandRow& row, BuildContext& context);
// The control that receives the call, the line's selector applied.
std::optional<codes::Slot> controlRole(const CommandRow& row, const CommandLine& line,
                                       BuildContext& context);

// The value to write into the fiscal printer's printAlignLogo before the builder runs: field
// 8 (1 to 3, any other value 0) when field 7 is a number above 0; nullopt when nothing is
// written.
std::optional<int16_t> logoAlignment(const CommandRow& row, const CommandLine& line);

struct BuildOutcome {
  int32_t code = codes::kOk;    // or codes::kWrongValues: nothing to call
  com::HRESULT hr = com::S_OK;  // E_OUTOFMEMORY when the vector could not be allocated
  PreparedCall call;

  bool ready() const { return code == codes::kOk && hr == com::S_OK; }
};

// Builds the call of a method-call command: the table's method and a vector of its argument
// count, filled by its builder. A command without a method call gives an empty call.
[[nodiscard]] BuildOutcome prepareCall(const CommandRow& row, const CommandLine& line,
                                       BuildContext& context);

}  // namespace vok::builders
