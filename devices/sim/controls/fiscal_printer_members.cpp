// The fiscal printer's member table.
#include "devices/sim/controls/fiscal_printer.h"

namespace vok::sim {

namespace {

using FP = FiscalPrinter;
using com::method;
using com::property;

// A method entry gives the name, the dispatch id, the C++ method, and the least and most
// arguments. The upper count must cover the highest index the method reads: PresetLogoPromozionale
// reads three numbers and eight groups of three, 3 + 8 * 3 = 27, and
// SlipPrinter_InfoIVAsuSubTotale reads indexes 0 to 20, so 21. Ids run from 200 to 235 for
// receipts, documents and reports, 1 to 42 for queries and settings, and 1001 to 1012 for the
// properties listed here. COM clients may bind to an id instead of a name, so renumbering breaks
// them. A property with nullptr last has no setter.
constexpr auto kOwnMembers = std::array{
    // Receipt and documents: change the fiscal state.
    method<FP>("Vendita", 200, &FP::sale, 2, 11),
    method<FP>("Bonifico", 201, &FP::refund, 2, 11),
    method<FP>("Pagamento", 202, &FP::payment, 0, 10),
    method<FP>("Fisc_Annullamento", 203, &FP::cancel, 0, 0),
    method<FP>("Correzione", 204, &FP::correction, 0, 0),
    method<FP>("Sconto", 205, &FP::discount, 0, 2),
    method<FP>("Maggiorazione", 206, &FP::increase, 0, 2),
    method<FP>("NonPagato", 207, &FP::notPaid, 0, 10),
    method<FP>("NoFisc_Apertura", 208, &FP::nonFiscalOpen, 0, 0),
    method<FP>("NoFisc_Chiusura", 209, &FP::nonFiscalClose, 0, 0),
    method<FP>("Fisc_Rapporto", 210, &FP::readingReport, 0, 0),
    method<FP>("Fisc_TrendNZ", 211, &FP::memoryByNumber, 0, 2),
    method<FP>("Fisc_TrendData", 212, &FP::memoryByDate, 2, 3),
    method<FP>("AppendiceAp", 213, &FP::appendixOpen, 0, 3),
    method<FP>("AppendiceCh", 214, &FP::appendixClose, 0, 0),
    method<FP>("SubTotale", 215, &FP::subtotal, 0, 0),
    method<FP>("Fisc_CancRapporto", 216, &FP::dailyClose, 0, 0),
    method<FP>("Fisc_Apertura", 217, &FP::fiscalOpen, 0, 0),
    method<FP>("Fisc_Chiusura", 218, &FP::fiscalClose, 0, 0),
    method<FP>("PrintUserInfo", 219, &FP::technicalReport, 0, 1),
    method<FP>("Fisc_EJ_Stampa", 220, &FP::journalPrint, 1, 7),
    method<FP>("Totalizzatore_Vendita", 221, &FP::totalizerSale, 2, 12),
    method<FP>("Totalizzatore_Bonifico", 222, &FP::totalizerRefund, 2, 12),
    method<FP>("Section_Open", 223, &FP::sectionOpen, 0, 3),
    method<FP>("Section_Close", 224, &FP::sectionClose, 0, 1),
    method<FP>("Section_ResoMerce", 225, &FP::sectionReturn, 2, 11),
    method<FP>("PagamentoResoMerce", 226, &FP::sectionPayment, 0, 10),
    method<FP>("SlipPrinter_Apertura", 227, &FP::slipOpen, 0, 2),
    method<FP>("SlipPrinter_Chiusura", 228, &FP::slipClose, 0, 1),
    method<FP>("SlipPrinter_QtaPrezzoUnitario", 229, &FP::slipItem, 2, 2),
    method<FP>("SlipPrinter_InfoIVAsuSubTotale", 230, &FP::slipVat, 0, 21),
    method<FP>("Promozione", 231, &FP::promotion, 1, 2),
    method<FP>("PromozioneA", 232, &FP::promotionA, 1, 7),
    method<FP>("IntestaRotolo", 233, &FP::rollHeader, 0, 1),
    method<FP>("Totalizzatori_StampaRapporto", 234, &FP::totalizerReport, 0, 0),
    method<FP>("Totalizzatori_Azzeramento", 235, &FP::totalizerReset, 0, 0),
    // Queries and settings.
    method<FP>("GetRegister", 1, &FP::getRegister, 1, 2),
    method<FP>("GetStatus", 2, &FP::getStatus, 0, 1),
    method<FP>("VerificaFiscalizzazione", 3, &FP::verifyIntegration, 1, 2),
    method<FP>("Fisc_EJ_NZ", 4, &FP::journalBlocks, 1, 2),
    method<FP>("RestartAnomaliaCarta", 5, &FP::printRecovery, 0, 0),
    method<FP>("OnOffMemScontriniNONFiscali", 6, &FP::keepNonFiscal, 1, 1),
    method<FP>("GetInfoInizioGiornaleElettronico", 7, &FP::journalStart, 0, 1),
    method<FP>("GetInfoNumTotalizzatori", 8, &FP::totalizerCount, 0, 1),
    method<FP>("GetInfoStampaDifferita", 9, &FP::postponedInfo, 0, 1),
    method<FP>("GetInfoTotalizzatoreSelezionato", 10, &FP::totalizerInfo, 1, 2),
    method<FP>("Totalizzatore_PresettingDescr", 11, &FP::totalizerDescription, 1, 3),
    method<FP>("Fisc_EJ_Read", 12, &FP::journalRead, 1, 7),
    method<FP>("Fisc_EJ_Read_Abort", 13, &FP::journalReadAbort, 0, 0),
    method<FP>("GetInfoPartitaIVA", 14, &FP::vatCode, 0, 1),
    method<FP>("OnOffTaglioAutomatico", 15, &FP::autoCut, 1, 1),
    method<FP>("Section_OnOffStampaID", 16, &FP::sectionPrintId, 1, 1),
    method<FP>("Section_SetDescrittoreNonFisc", 17, &FP::sectionDescriptor, 1, 1),
    method<FP>("GetNumeroMaxLogoPromozionaliPresettabili", 18, &FP::maxLogos, 0, 1),
    method<FP>("PresetLogoPromozionale", 19, &FP::presetLogo, 1, 27),
    method<FP>("GetDayDaUltimoRapportoChiusura", 20, &FP::daysSinceClose, 0, 1),
    method<FP>("GetSpecializzazioneECR", 21, &FP::specialisation, 0, 1),
    method<FP>("GetInfoDGFE", 22, &FP::journalInfo, 1, 2),
    method<FP>("GetNumRigheMessFortunato", 23, &FP::luckyLines, 0, 1),
    method<FP>("MessFortunati", 24, &FP::luckyMessage, 1, 5),
    method<FP>("Fisc_Stampa_Abort", 25, &FP::printAbort, 0, 0),
    method<FP>("SlipPrinter_LineeTop", 26, &FP::slipTopLines, 1, 2),
    method<FP>("SlipPrinter_ReadWriteInfo", 27, &FP::slipInfo, 1, 8),
    method<FP>("SlipPrinter_ReadWriteNumeroDoc", 28, &FP::slipDocNumber, 1, 3),
    method<FP>("SlipPrinter_ReadWriteTipoStampante", 29, &FP::slipPrinterType, 1, 2),
    method<FP>("PresetStampaIdOperatore", 30, &FP::operatorIdPrint, 1, 1),
    method<FP>("StatoEsecuzioneLastCmd", 31, &FP::lastCommandStatus, 0, 1),
    method<FP>("Intestazione", 32, &FP::header, 1, 5),
    method<FP>("FraseCortesia", 33, &FP::courtesy, 1, 5),
    method<FP>("FrasiRAEE", 34, &FP::raee, 1, 5),
    method<FP>("IntestazioneFattura", 35, &FP::invoiceHeader, 1, 5),
    method<FP>("CodiceCassa", 36, &FP::tillCode, 1, 1),
    method<FP>("CodiceCassiere", 37, &FP::cashierCode, 1, 1),
    method<FP>("CodiceCameriere", 38, &FP::waiterCode, 1, 1),
    method<FP>("TestoBonifico", 39, &FP::couponText, 1, 1),
    method<FP>("TestoStorno", 40, &FP::voidText, 1, 1),
    method<FP>("FontScontrino", 41, &FP::receiptFont, 1, 1),
    method<FP>("SLIPSel", 42, &FP::slipSelect, 1, 2),
    // Properties.
    timeOutMember<FP>(),
    property<FP>("StampaDifferita", 1001, &FP::getPostponed, &FP::putPostponed),
    property<FP>("OnOffRispostaImmediata", 1002, &FP::getImmediate, &FP::putImmediate),
    property<FP>("printAlignLogo", 1003, &FP::getAlignLogo, &FP::putAlignLogo),
    property<FP>("Matricola", 1004, &FP::getSerial, nullptr),
    property<FP>("Tipo", 1005, &FP::getModel, nullptr),
    property<FP>("DataFisc", 1006, &FP::getFiscalDate, nullptr),
    property<FP>("DataEuro", 1007, &FP::getEuroDate, nullptr),
    property<FP>("ReleaseSW", 1008, &FP::getRelease, nullptr),
    property<FP>("Nazionalita", 1009, &FP::getNationality, nullptr),
    property<FP>("FrasiIntestazione", 1010, &FP::getHeaderLines, nullptr),
    property<FP>("FrasiCortesia", 1011, &FP::getCourtesyLines, nullptr),
    property<FP>("Valuta", 1012, &FP::getCurrency, nullptr),
};

// The control's own entries come first, then those supplied by connectionMembers. The result is
// constexpr, so the joined array is complete before any code runs and does not depend on the order
// in which files are initialised. Ids must stay distinct across the whole joined table, including
// the entries from timeOutMember and connectionMembers, because a dispatch id has to name one
// member. A method that is declared and defined but not entered above still compiles, yet clients
// cannot reach it through this table. The same pattern builds the key switch's table.
constexpr auto kMembers = com::joinTables(kOwnMembers, connectionMembers<FP>());

}  // namespace

// Returns a view, not a copy: the span points into kMembers, which has static storage and so
// outlives any control object. The table holds names, ids, counts and member pointers but no state
// of a particular printer, which is why a static function can hand it out and all instances can
// share it. As kMembers sits in an unnamed namespace, this function is the only way to it from
// other files. The array is constant, so changes to the member list belong in kOwnMembers and not
// in code that runs later.
std::span<const com::Member<FiscalPrinter>> FiscalPrinter::members() { return kMembers; }

}  // namespace vok::sim
