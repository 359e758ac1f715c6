// The builders of every command family, driven as the executor drives them: the command's
// index from the catalogue, its row in the call table, and prepareCall on the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/catalogue/vokgen.h"
#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "server/exec/builders/builders_testing.h"
#include "server/exec/builders/call_table.h"

namespace vok::builders {
namespace {

using codes::Slot;
using testing::describeArgs;
using testing::FakeContext;

// One row of a table: a command line, the method it must call and the arguments in call order, in
// the words of describeArgs(). Three of them are easy to confuse: "empty" is a value without
// content, "missing" an omitted optional argument, and "text:" a real string of length 0.
struct Case {
  std::string line;
  std::string method;
  std::vector<std::string> args;
};

std::vector<std::string> repeat(const std::string& what, size_t n) {
  return std::vector<std::string>(n, what);
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The name up to the first ';' gives the catalogue index, and the index gives the row. A line
// without ';', such as CANCEL, makes find() return npos, and substr() then takes it whole.
const CommandRow& rowOfLine(const std::string& line) {
  // Filled once, on the first call, and shared by the later ones; the vector must have
  // GetCommandNumber() elements before GetCommandList() writes through the bare pointer.
  static const std::vector<CommandEntry> list = [] {
    std::vector<CommandEntry> l(static_cast<size_t>(GetCommandNumber()));
    EXPECT_EQ(GetCommandList(l.data()), 0);
    return l;
  }();
  const std::string name = line.substr(0, line.find(';'));
  const CommandRow* row = findCommandRow(GetIndexOfCommand(list.data(), name.c_str()));
  EXPECT_NE(row, nullptr) << name;
  // EXPECT_NE records a failure but does not leave the function, so a command without a row still
  // needs something to return. It is static because a reference to it goes out.
  static const CommandRow none{};
  return row ? *row : none;
}

BuildOutcome build(const std::string& line, FakeContext& context) {
  return prepareCall(rowOfLine(line), CommandLine(line), context);
}

// Demands, besides method and arguments, that all prepared arguments are passed, so a command that
// holds one back, such as GETMCRSTATUS, needs a test of its own.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FakeContext context;
    BuildOutcome outcome = build(c.line, context);
    // Ends the whole table, as ASSERT returns from this helper; the EXPECT lines below let the
    // later rows run.
    ASSERT_TRUE(outcome.ready());
    EXPECT_EQ(outcome.call.method, c.method);
    EXPECT_EQ(describeArgs(outcome.call.args), c.args);
    EXPECT_EQ(outcome.call.passedCount, c.args.size());
  }
}

// SALE with four empty lines gives 3 + 4 x 2 = 11 arguments, the last eight missing. Its third
// field is sent as the string "0" when empty. SALESPEC and COUPONSPEC pass the fourth field before
// the third: A;B;C;7 becomes A, B, 7, C.
TEST(ReceiptBuilders, BuildTheArgumentsOfEachShape) {
  // A single blank differs by place: in a line of SALE it stays a blank, while in the first two
  // fields of PAYMENT it becomes the empty string. NOPAYMENT with an empty first field moves the
  // second into its place and leaves the second argument empty. In PROMOTION_A the second field
  // gives "1" for the exact PROMOZIONE_A, "2" for the lower-case spelling and a missing argument
  // when empty.
  expectCases({
      {"SALE;ARTICOLO;1000;;;;;", "Vendita",
       join({"text:ARTICOLO", "text:1000", "text:0"}, repeat("missing", 8))},
      {"COUPON;BUONO;500;2;RIGA1;;;", "Bonifico",
       join({"text:BUONO", "text:500", "text:2", "text:RIGA1", "i2:0"}, repeat("missing", 6))},
      // A blank line is not an empty one: it passes as text with its 0.
      {"SALE;;1000;; ;;;", "Vendita",
       join({"empty", "text:1000", "text:0", "text: ", "i2:0"}, repeat("missing", 6))},
      {"SALESPEC;A;B;C;;E;;;", "Totalizzatore_Vendita",
       join({"text:A", "text:B", "text:0", "text:C", "text:E", "i2:0"}, repeat("missing", 6))},
      {"COUPONSPEC;A;B;C;7;;;;", "Totalizzatore_Bonifico",
       join({"text:A", "text:B", "text:7", "text:C"}, repeat("missing", 8))},
      {"PAYMENT;1000;Contati;;;;", "Pagamento",
       join({"text:1000", "text:Contati"}, repeat("missing", 8))},
      {"PAYMENT; ; ;;;;", "Pagamento", join({"text:", "text:"}, repeat("missing", 8))},
      {"PAYMENT;;;L1;;;L4", "Pagamento",
       join(join({"text:", "text:", "text:L1", "i2:0"}, repeat("missing", 4)),
            {"text:L4", "i2:0"})},
      {"SECTIONPAYRETGOODS;;X;L1;;;", "PagamentoResoMerce",
       join({"text:", "text:X", "text:L1", "i2:0"}, repeat("missing", 6))},
      {"NOPAYMENT;X; ;;;", "NonPagato", join({"text:", "text:X"}, repeat("missing", 8))},
      {"NOPAYMENT;;MOTIVO;L1;;", "NonPagato",
       join({"text:MOTIVO", "empty", "text:L1", "i2:0"}, repeat("missing", 6))},
      {"SECTIONRETGOODS;A;B;;D;;;", "Section_ResoMerce",
       join({"text:A", "text:B", "empty", "text:D", "i2:0"}, repeat("missing", 6))},
      {"DISCOUNT;100;", "Sconto", {"text:100", "missing"}},
      {"INCREASE;;SCONTO", "Maggiorazione", {"missing", "text:SCONTO"}},
      {"SECTIONOPEN;3;-1;NOME", "Section_Open", {"i2:3", "i2:-1", "text:NOME"}},
      {"SECTIONOPEN;;x;", "Section_Open", {"empty", "i2:0", "empty"}},
      {"SECTIONCLOSE", "Section_Close", {"zeros:256"}},
      {"SECTIONPRINTID;1", "Section_OnOffStampaID", {"true"}},
      {"SECTIONSETNOFISDES;DESCR", "Section_SetDescrittoreNonFisc", {"text:DESCR"}},
      {"MEMNOFISTICKET;1", "OnOffMemScontriniNONFiscali", {"true"}},
      {"MEMNOFISTICKET;0", "OnOffMemScontriniNONFiscali", {"false"}},
      {"MEMNOFISTICKET;2", "OnOffMemScontriniNONFiscali", {"false"}},
      {"MEMNOFISTICKET;", "OnOffMemScontriniNONFiscali", {"empty"}},
      {"APPENDIXOPEN;1;TESTO;2", "AppendiceAp", {"true", "text:TESTO", "i2:2"}},
      {"PROMOTION;A;B", "Promozione", {"text:A", "text:B"}},
      // The keyword is compared exactly, letter case included.
      {"PROMOTION_A;A;promozione_a;;;;;", "PromozioneA",
       join({"text:A", "text:2", "text:"}, repeat("missing", 4))},
      {"PROMOTION_A;;PROMOZIONE_A;X;E;;;", "PromozioneA",
       join({"text:", "text:1", "text:X", "text:E"}, repeat("missing", 3))},
      {"PROMOTION_A;A;;C;;;;H", "PromozioneA",
       join(join({"text:A", "missing", "text:C"}, repeat("missing", 3)), {"text:H"})},
      {"CANCEL", "Fisc_Annullamento", {}},
      {"PRINTRECOVERY", "RestartAnomaliaCarta", {}},
  });
}

// E_DISCOUNT and E_INCREASE share one method, so the first argument tells them apart: an increase
// sends 3 for 1 and 4 for 2, but leaves 5 as it is and an empty field empty. The cancel commands
// follow suit: E_INCREASE_CANCEL;1 sends 3 and E_DISCOUNT_CANCEL;2 sends 2.
TEST(ECommandBuilders, BuildTheArgumentsOfEachShape) {
  // E_TICKETOPEN_A depends on its ninth field: with 13 characters the last four arguments are all
  // empty strings, with 14 the field passes along with the three after it. In E_SALE_A the last
  // argument is an empty string, although the 14 before it are empty values.
  expectCases({
      {"E_TICKETOPEN;1;A;B", "App_AperturaScontrino", {"i2:1", "text:A", "text:B"}},
      // The translator pads the line: the fields it left out are empty values.
      {"E_SALE;COD;100;2;;;;;;;;;;", "App_Vendita",
       join({"text:COD", "text:100", "text:2"}, repeat("empty", 10))},
      {"E_RETGOODS_CANCEL;A;;;;;;;;;;;;M", "App_AnnulloCambioMerce",
       join(join({"text:A"}, repeat("empty", 11)), {"text:M"})},
      {"E_DISCOUNT;1;500;;", "App_ScontoMaggiorazione", {"i2:1", "i2:500", "empty", "empty"}},
      {"E_INCREASE;1;500;;", "App_ScontoMaggiorazione", {"i2:3", "i2:500", "empty", "empty"}},
      {"E_INCREASE;2;500;X;Y", "App_ScontoMaggiorazione", {"i2:4", "i2:500", "text:X", "text:Y"}},
      {"E_INCREASE;5;1;;", "App_ScontoMaggiorazione", {"i2:5", "i2:1", "empty", "empty"}},
      {"E_INCREASE;;1;;", "App_ScontoMaggiorazione", {"empty", "i2:1", "empty", "empty"}},
      {"E_INCREASE_CANCEL;1;1;;",
       "App_AnnulloScontoMaggiorazione",
       {"i2:3", "i2:1", "empty", "empty"}},
      {"E_DISCOUNT_CANCEL;2;1;;",
       "App_AnnulloScontoMaggiorazione",
       {"i2:2", "i2:1", "empty", "empty"}},
      {"E_CORRECTION;", "App_Correzione", {"i2:0"}},
      {"E_OPENDRAWER;2", "App_AperturaCassetto", {"i2:2"}},
      {"E_PAYMENT;1;2;100;X", "App_Pagamento", {"i2:1", "i2:2", "text:100", "text:X"}},
      {"E_PAYMENT_CANCEL;1;;;", "App_AnnulloPagamento", {"i2:1", "empty", "empty", "empty"}},
      {"E_PAYMENTCLIENTACCOUNT;1;2;A;B;3",
       "App_PagamentoContoCliente",
       {"i2:1", "i2:2", "text:A", "text:B", "i2:3"}},
      {"E_PAYMENTCLIENTACCOUNT_CANCEL;1;2;A;B;",
       "App_AnnulloPagamentoContoCliente",
       {"i2:1", "i2:2", "text:A", "text:B", "empty"}},
      {"E_FISCALCODE;RSSMRA", "App_CodiceFiscale", {"text:RSSMRA"}},
      {"E_OPERATOR;5;PASS", "App_Operatore", {"i2:5", "text:PASS"}},
      {"E_MULTIPLETICKET;2", "App_ScontrinoMultiplo", {"text:2", "text:"}},
      {"E_GETSTATUS", "App_GetStatus", {"text:", "text:", "text:"}},
      {"E_LASTCMDEXECSTATUS", "App_StatoEsecuzioneLastCmd", {"zeros:256"}},
      {"E_PRINT_X_REPORT;1", "StampaRapportoX", {"text:1"}},
      {"E_PRINT_Z_REPORT;", "StampaRapportoZ", {"empty"}},
      {"E_TICKETOPEN_A;1;a;b;c;d;e;f;g;1234567890123;;;", "App_AperturaScontrinoA",
       join(join({"i2:1"}, {"text:a", "text:b", "text:c", "text:d", "text:e", "text:f", "text:g"}),
            repeat("text:", 4))},
      {"E_TICKETOPEN_A;1;;;;;;;;12345678901234;K;;M", "App_AperturaScontrinoA",
       join(join({"i2:1"}, repeat("empty", 7)),
            {"text:12345678901234", "text:K", "text:", "text:M"})},
      {"E_SALE_A;a;b;;;;;;;;;;;;;;;", "App_VenditaA",
       join(join({"text:a", "text:b"}, repeat("empty", 14)), {"text:"})},
      {"E_RETGOODS_CANCEL_A;;;;;;;;;;;;;;;;p;q", "App_AnnulloCambioMerceA",
       join(join(repeat("empty", 15), {"text:p"}), {"text:q"})},
      {"E_SUBTOTAL", "App_SubTotale", {}},
  });
}

// The first field of PRESETTING chooses the method and is not passed: 1, 9 and empty give
// Intestazione, 2 and 21 FraseCortesia. The fifth field is sent as 1 when it is 0 or empty,
// otherwise as it stands (3 stays 3). The sixth becomes the start of the by-reference short; 2
// also blanks the text, but -1 does not.
TEST(PresettingBuilders, BuildTheArgumentsOfEachShape) {
  // SETCOUPON and SETVOID take the rest of the line as one text, so RESO;MERCE keeps its ';',
  // while a last separator with nothing after it is dropped. SETDATE joins date and time; text it
  // cannot read gives 30/12/1899, which is day 0 of automation dates.
  expectCases({
      {"PRESETTING;2;1;GRAZIE;0;0;0;0",
       "FraseCortesia",
       {"i2:1", "text:GRAZIE", "i2:0", "i2:1", "out-i2:0"}},
      {"PRESETTING;9;1;X;0;3;0;0", "Intestazione", {"i2:1", "text:X", "i2:0", "i2:3", "out-i2:0"}},
      // A logo count above 0 sends the text as the empty string.
      {"PRESETTING;1;2;LOGO;0;0;2;1",
       "Intestazione",
       {"i2:2", "text:", "i2:0", "i2:1", "out-i2:2"}},
      {"PRESETTING;3;1;;;;;", "FrasiRAEE", {"i2:1", "empty", "empty", "i2:1", "out-i2:0"}},
      {"PRESETTING;4;1;A;1;2;-1;0",
       "IntestazioneFattura",
       {"i2:1", "text:A", "i2:1", "i2:2", "out-i2:-1"}},
      {"PRESETTING;;1;A;;;;", "Intestazione", {"i2:1", "text:A", "empty", "i2:1", "out-i2:0"}},
      {"PRESETTING;21;1;A;;;;", "FraseCortesia", {"i2:1", "text:A", "empty", "i2:1", "out-i2:0"}},
      {"SETLUCKYMSG;1;AUGURI;2;0;0;",
       "MessFortunati",
       {"i2:1", "text:AUGURI", "i2:2", "i2:1", "out-i2:0"}},
      {"SETLUCKYMSG;1;AUGURI;2;3;1;",
       "MessFortunati",
       {"i2:1", "text:", "i2:2", "i2:3", "out-i2:1"}},
      {"SETCODE;1;CASSA1", "CodiceCassa", {"text:CASSA1"}},
      {"SETCODE;2;C", "CodiceCassiere", {"text:C"}},
      {"SETCODE;3;", "CodiceCameriere", {"empty"}},
      {"SETCODE;7;X", "FraseCortesia", {"text:X"}},
      {"SETCOUPON;RESO;MERCE", "TestoBonifico", {"text:RESO;MERCE"}},
      {"SETCOUPON;RESO;", "TestoBonifico", {"text:RESO"}},
      {"SETVOID;;X", "TestoStorno", {"text:;X"}},
      {"SETVOID;;", "TestoStorno", {"empty"}},
      {"SETFONT;", "FontScontrino", {"i2:0"}},
      {"SETFONT;2", "FontScontrino", {"i2:2"}},
      {"SETDATE;01/02/2009;10:30:00", "SetDate", {"date:01/02/2009 10:30:00"}},
      {"SETDATE;28/02/2009;", "SetDate", {"date:28/02/2009"}},
      {"SETDATE;xx;yy", "SetDate", {"date:30/12/1899"}},
      {"PRESETOPERATORID;1", "PresetStampaIdOperatore", {"i2:1"}},
      {"SETTOTDES;TOT1;5;DESCR",
       "Totalizzatore_PresettingDescr",
       {"text:TOT1", "i4:5", "text:DESCR"}},
      {"GETMAXLOGO", "GetNumeroMaxLogoPromozionaliPresettabili", {"text:"}},
  });
}

TEST(PresettingBuilders, PresetLogoPassesEightGroups) {
  // 3 single fields and 8 groups of 3 make 27 arguments. The loop adds 24 empty fields: a group
  // left empty still sends an empty string and two zeros, not missing arguments.
  std::string line = "PRESETLOGO;1;2;3";
  for (int k = 0; k < 8; ++k) line += ";;;";
  std::vector<std::string> groups;
  for (int k = 0; k < 8; ++k) groups = join(groups, {"text:", "i2:0", "i2:0"});
  expectCases({{line, "PresetLogoPromozionale", join({"i2:1", "i2:2", "i2:3"}, groups)}});

  // Three empty numbers, then three groups: a single blank as text becomes the empty string, A
  // passes, and two blanks pass as two blanks. Both loops start at 3 because these groups are
  // written out.
  std::string filled = "PRESETLOGO;;;; ;1;2;A;3;4;  ;;";
  for (int k = 3; k < 8; ++k) filled += ";;;";
  std::vector<std::string> expected = {"empty",  "empty", "empty", "text:",   "i2:1", "i2:2",
                                       "text:A", "i2:3",  "i2:4",  "text:  ", "i2:0", "i2:0"};
  for (int k = 3; k < 8; ++k) expected = join(expected, {"text:", "i2:0", "i2:0"});
  expectCases({{filled, "PresetLogoPromozionale", expected}});
}

// The first field chooses between Check (0), Read (1) and Write (2), the second the kind of data.
// The argument count follows the method: Check on NUMVAL and TOT has two output texts, on DATE and
// DESCRIPTOR one. Write passes the last field as its text. Written in lower case, flag ends at the
// Descrittori method; an empty number is 0.
TEST(PresettingBuilders, EPresetChoosesMethodAndCount) {
  expectCases({
      {"E_PRESET;1;FLAG;12;", "Preset_Read_Flags", {"i4:12", "text:"}},
      {"E_PRESET;0;NUMVAL;3;", "Preset_Check_ValoriNumerici", {"i4:3", "text:", "text:"}},
      {"E_PRESET;0;TOT;3;", "Preset_Check_Totalizzatori", {"i4:3", "text:", "text:"}},
      {"E_PRESET;0;DATE;3;", "Preset_Check_Data", {"i4:3", "text:"}},
      {"E_PRESET;0;DESCRIPTOR;1;", "Preset_Check_Descrittori", {"i4:1", "text:"}},
      {"E_PRESET;1;DESCRIPTOR;7;", "Preset_Read_Descrittori", {"i4:7", "text:"}},
      {"E_PRESET;1;TOT;7;", "Preset_Read_Totalizzatori", {"i4:7", "text:"}},
      {"E_PRESET;2;flag;5;X", "Preset_Write_Descrittori", {"i4:5", "text:X"}},
      {"E_PRESET;2;TOT;5;", "Preset_Write_Totalizzatori", {"i4:5", "text:"}},
      {"E_PRESET;2;NUMVAL;;9", "Preset_Write_ValoriNumerici", {"i4:0", "text:9"}},
  });
}

TEST(PresettingBuilders, EPresetWithAnotherOperationIsRefused) {
  for (const char* line : {"E_PRESET;3;FLAG;1;", "E_PRESET;-1;TOT;1;", "E_PRESET;9;;;"}) {
    SCOPED_TRACE(line);
    FakeContext context;
    BuildOutcome outcome = build(line, context);
    EXPECT_FALSE(outcome.ready());
    EXPECT_EQ(outcome.code, codes::kWrongValues);
    // The refusal comes from the values of the line, with no device call made, so the automation
    // result stays S_OK.
    EXPECT_EQ(outcome.hr, com::S_OK);
    EXPECT_TRUE(outcome.call.method.empty());
    EXPECT_TRUE(outcome.call.args.empty());
    EXPECT_TRUE(outcome.call.passedArgs().empty());
  }
}

// Dates in DATEREPORT and the EJ commands are eight digits, day first: 01022009 is 01/02/2009. The
// short 3102 gives day 0, 30/12/1899. For EJPRINT and EJREAD an empty or blank end date takes the
// start date, and blank numbers are 0.
TEST(ReportBuilders, BuildTheArgumentsOfEachShape) {
  // EJPRINT and EJREAD reorder their fields: EJREAD;1;01022009;;1;2;3;4 sends start date, 1, end
  // date, 2, then the first field and the last two. GETINFO;15 asks GetRegister for 5, so the
  // field is not passed as written. SENDINTEGRATIONID has no field; its first argument comes from
  // the context.
  expectCases({
      {"FISCALREPORT", "Fisc_Rapporto", {}},
      {"FZREPORT;12;", "Fisc_TrendNZ", {"text:12", "missing"}},
      {"DATEREPORT;01022009;28022009;1",
       "Fisc_TrendData",
       {"date:01/02/2009", "date:28/02/2009", "true"}},
      {"DATEREPORT;01022009;3102;0",
       "Fisc_TrendData",
       {"date:01/02/2009", "date:30/12/1899", "false"}},
      {"TECNICALREPORT", "PrintUserInfo", {"i2:0"}},
      {"EJPRINT;3;01022009; ;10;20;0;0",
       "Fisc_EJ_Stampa",
       {"date:01/02/2009", "i4:10", "date:01/02/2009", "i4:20", "i4:3", "i4:0", "i4:0"}},
      {"EJREAD;;01022009;05022009; ; ;;",
       "Fisc_EJ_Read",
       {"date:01/02/2009", "i4:0", "date:05/02/2009", "i4:0", "i4:0", "i4:0", "i4:0"}},
      {"EJREAD;1;01022009;;1;2;3;4",
       "Fisc_EJ_Read",
       {"date:01/02/2009", "i4:1", "date:01/02/2009", "i4:2", "i4:1", "i4:3", "i4:4"}},
      {"EJREADABORT", "Fisc_EJ_Read_Abort", {}},
      {"EJGETNZ;01022009", "Fisc_EJ_NZ", {"date:01/02/2009", "text:"}},
      {"EJGETSTART;", "GetInfoInizioGiornaleElettronico", {"zeros:256"}},
      {"GETINFOEJ", "GetInfoPresenceEJ", {"text:"}},
      {"GETSPECINFOEJ;3", "GetInfoDGFE", {"text:3", "text:"}},
      {"GETINFO;15", "GetRegister", {"i2:5", "text:"}},
      {"GETNUMTOT", "GetInfoNumTotalizzatori", {"zeros:256"}},
      {"GETPRINTPOST;", "GetInfoStampaDifferita", {"zeros:256"}},
      {"GETTOTVALUE;4", "GetInfoTotalizzatoreSelezionato", {"i4:4", "zeros:256"}},
      {"GETVATCODE", "GetInfoPartitaIVA", {"zeros:256"}},
      {"GETDAYFROMLASTCLOSE", "GetDayDaUltimoRapportoChiusura", {"zeros:256"}},
      {"GETECRSPEC", "GetSpecializzazioneECR", {"zeros:256"}},
      {"GETLUCKYLINES", "GetNumRigheMessFortunato", {"zeros:256"}},
      {"LASTCMDEXECSTATUS", "StatoEsecuzioneLastCmd", {"zeros:256"}},
      {"TOTRESET", "Totalizzatori_Azzeramento", {}},
      {"TOTPRINT", "Totalizzatori_StampaRapporto", {}},
      {"GETFISSTATUS", "GetStatus", {"text:"}},
      {"GETKBDSTATUS", "GetStatus", {"text:"}},
      {"GETCLKSTATUS", "GetStatus", {"text:"}},
      {"GETBRCDATA", "GetBarcodeData", {"text:"}},
      {"GETDATE", "GetDate", {"out-date:0.000000"}},
      {"GETKEYPOS", "GetPosition", {"out-i2:0"}},
      {"READBADGE", "ReadBadge", {"zeros:256", "zeros:256", "zeros:256"}},
      {"GETKBDKEY", "GetKeyPressed", {"zeros:16"}},
      {"SENDINTEGRATIONID", "VerificaFiscalizzazione", {"text:ID1374", "text:"}},
  });
}

// The vector holds one value while passedCount is 0: GetStatus is called without arguments here,
// and the prepared string is there for the executor.
TEST(ReportBuilders, BadgeStatusPreparesOneOutputAndPassesNone) {
  FakeContext context;
  BuildOutcome outcome = build("GETMCRSTATUS", context);
  ASSERT_TRUE(outcome.ready());
  EXPECT_EQ(outcome.call.method, "GetStatus");
  EXPECT_EQ(describeArgs(outcome.call.args), std::vector<std::string>{"text:"});
  EXPECT_EQ(outcome.call.passedCount, 0u);
  EXPECT_TRUE(outcome.call.passedArgs().empty());
  // The executor writes the status into the prepared element 0.
  EXPECT_EQ(outcome.call.args.automationOrder()[0].vt(), com::VT_BYREF | com::VT_BSTR);
}

// The setting moves both the method and the control. controlRole() is given the context on each
// call, so changing the flag after the build is enough to see the other answer.
TEST(ReportBuilders, KeyPositionFollowsTheSetting) {
  FakeContext context;
  context.piggyBackKeys = true;
  BuildOutcome outcome = build("GETKEYPOS", context);
  ASSERT_TRUE(outcome.ready());
  EXPECT_EQ(outcome.call.method, "GetKeyPosition");
  EXPECT_EQ(controlRole(rowOfLine("GETKEYPOS"), context), Slot::Piggy);
  context.piggyBackKeys = false;
  EXPECT_EQ(controlRole(rowOfLine("GETKEYPOS"), context), Slot::KeySwitch);
}

// Keywords become numbers sent as text, compared in exact case. PRINTBARCODE gives 1 for PAPER, 2
// for JURNAL and 3 for paper; SLIPOPEN gives 1 for ENABLE and 2 for enable, then 2 for RECEIPT, 1
// for INVOICE and 7 for invoice. An empty keyword is a missing argument in PRINTBARCODE but an
// empty value in SLIPOPEN.
TEST(PeripheralBuilders, BuildTheArgumentsOfEachShape) {
  // Fields do not pass one to one: SHOWOPERATOR sends the text before the number, OPENDRAWER drops
  // its second field, and GETDRWSTATUS uses its second only to choose the method (2 gives
  // GetDrawerStatus, 0 and empty GetDRWStatus). In SLIPDOCINFO, READ gives 1 and WRITE 2, but for
  // the fifth field ENABLE gives 2 and X gives 1.
  expectCases({
      {"SHOWOPERATOR;1;CIAO", "WriteText", {"text:CIAO", "i2:1"}},
      {"SHOWCLIENT;2;TOT;1", "WriteText", {"text:TOT", "i2:2"}},
      {"OPENDRAWER;1;0", "OpenDrawer", {"i2:1"}},
      {"GETDRWSTATUS;1;0", "GetDRWStatus", {"i2:1", "out-i2:0"}},
      {"GETDRWSTATUS;1;2", "GetDrawerStatus", {"i2:1", "out-i2:0"}},
      {"GETDRWSTATUS;1;", "GetDRWStatus", {"i2:1", "out-i2:0"}},
      {"PRINTHEADERROLL;3", "IntestaRotolo", {"i4:3"}},
      {"SLIPPRINT;TXT;2", "SLIPSel", {"text:TXT", "false"}},
      {"SLIPPRINT;TXT;", "SLIPSel", {"text:TXT", "true"}},
      {"SLIPPRINT;TXT;1", "SLIPSel", {"text:TXT", "true"}},
      {"SETPAPERCUT;1", "OnOffTaglioAutomatico", {"true"}},
      {"PAPERCUT", "Cut", {}},
      {"SETKBDBUZZER;1;2;;4", "SetKBuzzer", {"i2:1", "i2:2", "empty", "i2:4"}},
      {"SETKBDMODE;0", "SetAsyncMode", {"false"}},
      {"KEYROTATION;2", "RotazioneChiave", {"i2:2"}},
      {"PRINTBARCODE;123456;;JURNAL;",
       "PrintBarCode",
       {"text:123456", "missing", "text:2", "text:"}},
      {"PRINTBARCODE;1;2;PAPER;X", "PrintBarCode", {"text:1", "text:2", "text:1", "text:X"}},
      {"PRINTBARCODE;1;2;paper;", "PrintBarCode", {"text:1", "text:2", "text:3", "text:"}},
      {"PRINTBARCODE;;;;", "PrintBarCode", {"missing", "missing", "missing", "text:"}},
      {"SLIPOPEN;ENABLE;RECEIPT", "SlipPrinter_Apertura", {"text:1", "text:2"}},
      {"SLIPOPEN;X;Y", "SlipPrinter_Apertura", {"text:2", "text:7"}},
      {"SLIPOPEN;enable;invoice", "SlipPrinter_Apertura", {"text:2", "text:7"}},
      {"SLIPOPEN;;INVOICE", "SlipPrinter_Apertura", {"empty", "text:1"}},
      {"SLIPCLOSE;1", "SlipPrinter_Chiusura", {"text:1"}},
      {"SLIPCLOSE;2", "SlipPrinter_Chiusura", {"text:2"}},
      {"SLIPCLOSE;", "SlipPrinter_Chiusura", {"empty"}},
      {"SLIPSETLINE;5;", "SlipPrinter_LineeTop", {"text:5", "text:0"}},
      {"SLIPSETITEM;2;150", "SlipPrinter_QtaPrezzoUnitario", {"text:2", "text:150"}},
      {"SLIPSETVATVALUES;DISCOUNT;10;;;;;;;;;;;;;;;;;;;", "SlipPrinter_InfoIVAsuSubTotale",
       join({"text:1", "text:10"}, repeat("missing", 19))},
      {"SLIPSETVATVALUES;;;;;;;;;;;;;;;;;;;;;V", "SlipPrinter_InfoIVAsuSubTotale",
       join(repeat("missing", 20), {"text:V"})},
      {"SLIPSETVATVALUES;X;;;;;;;;;;;;;;;;;;;;", "SlipPrinter_InfoIVAsuSubTotale",
       join({"text:2"}, repeat("missing", 20))},
      {"SLIPDOCINFO;READ;;;;ENABLE;COMPACT",
       "SlipPrinter_ReadWriteInfo",
       {"text:1", "text:", "text:", "text:", "text:2", "text:1", "text:", "text:"}},
      {"SLIPDOCINFO;WRITE;A;B;C;X;Y",
       "SlipPrinter_ReadWriteInfo",
       {"text:2", "text:A", "text:B", "text:C", "text:1", "text:2", "text:", "text:"}},
      {"SLIPDOCINFO;;;;;;", "SlipPrinter_ReadWriteInfo", join({"missing"}, repeat("text:", 7))},
      {"SLIPNUMDOCINFO;READ;INVOICE;",
       "SlipPrinter_ReadWriteNumeroDoc",
       {"text:1", "text:1", "text:"}},
      {"SLIPNUMDOCINFO;W;R;12", "SlipPrinter_ReadWriteNumeroDoc", {"text:2", "text:2", "text:12"}},
      {"SLIPNUMDOCINFO;;;", "SlipPrinter_ReadWriteNumeroDoc", {"missing", "missing", "text:"}},
      {"SLIPPRTTYPE;READ;", "SlipPrinter_ReadWriteTipoStampante", {"text:1", "text:"}},
      {"SLIPPRTTYPE;X;3", "SlipPrinter_ReadWriteTipoStampante", {"text:2", "text:3"}},
      {"SLIPPRTTYPE;;", "SlipPrinter_ReadWriteTipoStampante", {"missing", "text:"}},
  });
}

struct PrintCase {
  std::string line;
  int16_t subDevice;
  bool bold, doubleHeight, doubleWidth, underlined;
};

TEST(PeripheralBuilders, PrintSetsThePrinterAttributesFirst) {
  // The second field is a set of bits: 3 sets bold and underlined, 12 the two double sizes, 15 all
  // four; 16 and -1 lie outside 0 to 15 and set none, though -1 has every bit set. The last field
  // is the sub-device, where 0, 7 and empty become 3.
  const std::vector<PrintCase> cases = {
      {"PRINT;TOTALE;3;2", 2, true, false, false, true},
      {"PRINT;TOTALE;0;2", 2, false, false, false, false},
      {"PRINT;TOTALE;3;7", 3, true, false, false, true},
      {"PRINT;X;15;1", 1, true, true, true, true},
      {"PRINT;X;12;", 3, false, true, true, false},
      {"PRINT;X;16;3", 3, false, false, false, false},
      {"PRINT;X;-1;0", 3, false, false, false, false},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.line);
    FakeContext context;
    BuildOutcome outcome = build(c.line, context);
    ASSERT_TRUE(outcome.ready());
    EXPECT_EQ(outcome.call.method, "PrintLine");
    const std::vector<PropertyPut>& p = outcome.call.propertiesFirst;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].name, "SubDevice");
    EXPECT_EQ(testing::describe(p[0].value), "i2:" + std::to_string(c.subDevice));
    const std::vector<std::pair<std::string_view, bool>> flags = {{"Bold", c.bold},
                                                                  {"DoubleHeight", c.doubleHeight},
                                                                  {"DoubleWidth", c.doubleWidth},
                                                                  {"UnderLined", c.underlined}};
    // Property 0 is SubDevice, so flag i is property i + 1.
    for (size_t i = 0; i < flags.size(); ++i) {
      EXPECT_EQ(p[i + 1].name, flags[i].first);
      EXPECT_EQ(testing::describe(p[i + 1].value), flags[i].second ? "true" : "false");
    }
  }
  // The attributes travel as properties, so the call itself carries only the text.
  FakeContext context;
  BuildOutcome outcome = build("PRINT;TOTALE;3;2", context);
  EXPECT_EQ(describeArgs(outcome.call.args), std::vector<std::string>{"text:TOTALE"});
}

TEST(TopUpAndChipCardBuilders, SendTheirOperation) {
  // InviaComando takes three arguments by reference: the operation number, a text and a 32-bit
  // number. GETCARDINFO and FORMATCARD put a field in the number; in the other rows it starts at
  // 0. SETCARDAMOUNT puts a sign before the amount: plus for add in either case and for 0, minus
  // for remove, 1, x and an empty field.
  expectCases({
      {"PCABORT", "InviaComando", {"out-i2:9", "text:", "out-i4:0"}},
      {"PRINTPCINFO", "InviaComando", {"out-i2:10", "text:", "out-i4:0"}},
      {"GETCARDINFO;7", "InviaComando", {"out-i2:1", "text:", "out-i4:7"}},
      {"FORMATCARD;ABC;5", "InviaComando", {"out-i2:4", "text:ABC", "out-i4:5"}},
      {"FORMATCARD;;", "InviaComando", {"out-i2:4", "text:", "out-i4:0"}},
      {"INITCARD;K", "InviaComando", {"out-i2:5", "text:K", "out-i4:0"}},
      {"SETCARDAMOUNT;2;1500;add", "InviaComando", {"out-i2:2", "text:+1500", "out-i4:0"}},
      {"SETCARDAMOUNT;2;1500;ADD", "InviaComando", {"out-i2:2", "text:+1500", "out-i4:0"}},
      {"SETCARDAMOUNT;2;1500;0", "InviaComando", {"out-i2:2", "text:+1500", "out-i4:0"}},
      {"SETCARDAMOUNT;2;1500;1", "InviaComando", {"out-i2:2", "text:-1500", "out-i4:0"}},
      {"SETCARDAMOUNT;2;1500;x", "InviaComando", {"out-i2:2", "text:-1500", "out-i4:0"}},
      {"SETCARDAMOUNT;2;1500;REMOVE", "InviaComando", {"out-i2:2", "text:-1500", "out-i4:0"}},
      {"SETCARDAMOUNT;2;1500;remove", "InviaComando", {"out-i2:2", "text:-1500", "out-i4:0"}},
      {"SETCARDAMOUNT;2;1500;", "InviaComando", {"out-i2:2", "text:-1500", "out-i4:0"}},
      {"PHONECHARGE;A;B;C;D", "InviaComando", {"out-i2:3", "text:03;A;B;C;D;0123", "out-i4:0"}},
  });
}

// ADDX, 00 and a blank followed by a plus sign match neither direction, although the single
// character x counts as a removal; no call is prepared for them.
TEST(TopUpAndChipCardBuilders, CardAmountWithoutADirectionIsRefused) {
  for (const char* line :
       {"SETCARDAMOUNT;2;1500;ADDX", "SETCARDAMOUNT;2;1500;00", "SETCARDAMOUNT;2;1500; +"}) {
    SCOPED_TRACE(line);
    FakeContext context;
    BuildOutcome outcome = build(line, context);
    EXPECT_EQ(outcome.code, codes::kWrongValues);
    EXPECT_TRUE(outcome.call.method.empty());
    EXPECT_TRUE(outcome.call.args.empty());
  }
}

// register30 without a value means the register could not be read, which is not the same as an
// empty text read from it.
struct TopUpCase {
  std::string printerChars;
  std::optional<std::string> register30;
  std::string data;
};

TEST(TopUpAndChipCardBuilders, PhoneChargeDataFromRegisterAndLine) {
  // The first part comes from the characters per line: 20 gives 02, 24 gives 03, 30 gives 04, 36
  // gives 05, and 40 or an empty answer 01. The last part is the register's last four characters,
  // filled with zeros on the left: 98765 becomes 8765, 7 becomes 0007, an empty text 0000. A
  // failed read gives 11111111, neither cut nor filled.
  const std::vector<TopUpCase> cases = {
      {"20", "123", "02;A;B;C;D;0123"},
      {"24", "123", "03;A;B;C;D;0123"},
      {"30", "1234", "04;A;B;C;D;1234"},
      {"36", "98765", "05;A;B;C;D;8765"},
      {"40", "", "01;A;B;C;D;0000"},
      {"", "7", "01;A;B;C;D;0007"},
      {"24", std::nullopt, "03;A;B;C;D;11111111"},
  };
  for (const TopUpCase& c : cases) {
    SCOPED_TRACE(c.printerChars + "/" + c.register30.value_or("<none>"));
    FakeContext context;
    context.printerChars = c.printerChars;
    context.register30 = c.register30;
    BuildOutcome outcome = build("PHONECHARGE;A;B;C;D", context);
    ASSERT_TRUE(outcome.ready());
    EXPECT_EQ(describeArgs(outcome.call.args)[1], "text:" + c.data);
    // Each source is asked once, as a register read is a device call; ASSERT guards the element
    // read below.
    ASSERT_EQ(context.formatCalls.size(), 1u);
    EXPECT_EQ(context.formatCalls[0], (std::pair<int, std::string>{20, "%d"}));
    EXPECT_EQ(context.registerCalls, std::vector<int16_t>{30});
  }
}

// Only the long field is cut; B, C, D and the register part still follow in full, so the limit is
// per field and not for the whole text.
TEST(TopUpAndChipCardBuilders, PhoneChargeFieldsAreCutAt255) {
  const std::string longField(300, 'x');
  FakeContext context;
  BuildOutcome outcome = build("PHONECHARGE;" + longField + ";B;C;D", context);
  ASSERT_TRUE(outcome.ready());
  EXPECT_EQ(describeArgs(outcome.call.args)[1], "text:03;" + std::string(255, 'x') + ";B;C;D;0123");
}

}  // namespace
}  // namespace vok::builders
