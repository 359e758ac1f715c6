// Every member the server's call table, connection calls, status checks, property reads
// and set-ups use, called by name with the argument kinds its builder passes.
#include <gtest/gtest.h>

#include "devices/sim/event_interfaces.h"
#include "devices/sim/testing/sim_test_support.h"

namespace vok::sim::testing {
namespace {

// One call of a script: the arguments in call order, the return value expected and, when
// outArg is set, the text the control leaves in that argument.
struct Step {
  // The defaults let a plain step stop after its arguments: {"CodiceCassa", {text("07")}} expects
  // 0 and checks no output, while {"FontScontrino", {Variant::i2(9)}, 3} expects a refusal.
  Step(std::string m, std::vector<Variant> a, int32_t r = 0, int o = -1, std::string t = {})
      : method(std::move(m)), args(std::move(a)), rc(r), outArg(o), out(std::move(t)) {}
  std::string method;
  // Output cells stand among the inputs at the place the method expects them, and the step keeps
  // them so that they can be read after the call.
  std::vector<Variant> args;
  // The control's own answer, apart from the HRESULT, which has to be S_OK for each step, refused
  // ones included.
  int32_t rc = 0;
  // Index into args counted from 0; -1 means that no output is compared.
  int outArg = -1;
  std::string out;
};

// Runs the steps in order on one control, so whatever a step leaves behind is there for the next.
// A wrong answer is noted and the script goes on, but a failed HRESULT ends it. ASSERT leaves only
// this function, so the calling test still runs its later checks.
void runScript(Dispatch& control, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    CallResult r = call(control, s.method, s.args);
    ASSERT_EQ(r.hr, com::S_OK) << s.method << ": " << com::resultName(r.hr);
    EXPECT_EQ(r.value, s.rc) << s.method;
    if (s.outArg >= 0) {
      // The text is read from the step's own arguments although steps is const: the variant refers
      // to a cell which the control writes, and the copies made while the list was built share
      // that cell.
      EXPECT_EQ(cellText(s.args.at(static_cast<size_t>(s.outArg))), s.out) << s.method;
    }
  }
}

// Stands for optional arguments left out. The count matters, because the calls pass their full
// number: three texts and missing(8) make the eleven arguments of Vendita.
std::vector<Variant> missing(size_t n) { return std::vector<Variant>(n, Variant::missing()); }

// Takes the first list by value and appends to that copy, so neither of the caller's lists
// changes.
std::vector<Variant> concat(std::vector<Variant> a, const std::vector<Variant>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// As each test gets its own environment, the document numbers and counters a script expects start
// from the same point whichever tests ran before.
class Members : public ::testing::Test {
 protected:
  // Asks the register's clock instead of the computer's, because the reports and the journal go by
  // the register's date.
  com::Date today() {
    Variant d = outDate();
    // The temporary clock control lives until the end of the full expression, long enough for the
    // call.
    EXPECT_EQ(rv(*create("VokSim.Clock"), "GetDate", {d}), 0);
    // The time of day is cut off, so the result can serve as either end of a range of whole days.
    return com::dateOnly(*com::asDate(d));
  }
  SimEnvironment env_;
};

// One long session in which later answers rest on earlier steps: texts are preset, a receipt is
// made, the queries count it, and then come sections, a slip, the reports and the journal. Adding
// or moving a step can change counters and numbers expected further down.
TEST_F(Members, TheFiscalPrintersCommandsWithTheirBuildersArguments) {
  Ref<Dispatch> fp = create("VokSim.FiscalPrinter");
  // Stops the test before the null reference would be used.
  ASSERT_TRUE(fp);
  // Read once and used for both ends of the date ranges, so that they name the same day.
  const Variant day = Variant::date(today());
  // Example of the answers that hang together: on totalizer 1 the receipt sells 500 and gives back
  // 50, so its query answers "BEVANDE;2;450", two operations and 500 - 50. There are ten
  // totalizers, so number 11 is refused with 3. The last-command query reads "3" because register
  // 77 was refused just before it. The slip number goes from 1 to 2 when the slip is closed, and
  // the final SubTotale answers 5 since no receipt is open.
  std::vector<Step> steps{
      // PRESETTING, SETLUCKYMSG, SETCODE, SETCOUPON, SETVOID, SETFONT, PRESETOPERATORID.
      {"Intestazione",
       {Variant::i2(1), text("BAR CENTRALE"), Variant::i2(0), Variant::i2(1), outShort(0)}},
      {"FraseCortesia",
       {Variant::i2(2), text("A PRESTO"), Variant::i2(0), Variant::i2(1), outShort(0)}},
      {"FrasiRAEE",
       {Variant::i2(1), text("CONTRIBUTO RAEE"), Variant::i2(0), Variant::i2(1), outShort(0)}},
      {"IntestazioneFattura",
       {Variant::i2(1), text("FATTURE SRL"), Variant::i2(0), Variant::i2(1), outShort(0)}},
      {"Intestazione",
       {Variant::i2(9), text("TROPPE"), Variant::i2(0), Variant::i2(1), outShort(0)},
       3},
      {"MessFortunati",
       {Variant::i2(1), text("OGGI E' IL TUO GIORNO"), Variant::i2(0), Variant::i2(1),
        outShort(0)}},
      {"CodiceCassa", {text("07")}},
      {"CodiceCassiere", {text("MARIO")}},
      {"CodiceCameriere", {text("LUCA")}},
      {"TestoBonifico", {text("RESO;MERCE")}},
      {"TestoStorno", {text("ANNULLO")}},
      {"FontScontrino", {Variant::i2(1)}},
      {"FontScontrino", {Variant::i2(9)}, 3},
      {"PresetStampaIdOperatore", {Variant::i2(1)}},
      {"OnOffMemScontriniNONFiscali", {Variant::boolean(true)}},
      {"OnOffTaglioAutomatico", {Variant::boolean(false)}},
      {"Totalizzatore_PresettingDescr", {text("1"), Variant::i4(0), text("BEVANDE")}},
      {"PresetLogoPromozionale",
       concat({Variant::i2(1), Variant::i2(0), Variant::i2(0)},
              {text("LOGO"),   Variant::i2(0), Variant::i2(0), text(""),       Variant::i2(0),
               Variant::i2(0), text(""),       Variant::i2(0), Variant::i2(0), text(""),
               Variant::i2(0), Variant::i2(0), text(""),       Variant::i2(0), Variant::i2(0),
               text(""),       Variant::i2(0), Variant::i2(0), text(""),       Variant::i2(0),
               Variant::i2(0), text(""),       Variant::i2(0), Variant::i2(0)})},
      {"Promozione", {text("2X1 SUI DOLCI"), text("")}},
      {"PromozioneA", concat({text("SCONTO"), text("1"), text("SUL CAFFE")}, missing(4))},
      // A receipt with a totalizer sale and a not-paid part (SALESPEC, NOPAYMENT).
      {"Fisc_Apertura", {}},
      {"Totalizzatore_Vendita",
       concat({text("ACQUA"), text("500"), text("0"), text("1")}, missing(8))},
      {"Totalizzatore_Bonifico",
       concat({text("VUOTO"), text("50"), text("0"), text("1")}, missing(8))},
      {"NonPagato", concat({text(""), text("150")}, missing(8))},
      {"Pagamento", concat({text(""), text("Contati")}, missing(8))},
      {"Fisc_Chiusura", {}},
      // Queries (GETNUMTOT, GETTOTVALUE, GETPRINTPOST, GETVATCODE, GETECRSPEC, GETLUCKYLINES,
      // GETMAXLOGO, GETINFO, LASTCMDEXECSTATUS).
      {"GetInfoNumTotalizzatori", {outText()}, 0, 0, "10"},
      {"GetInfoTotalizzatoreSelezionato", {Variant::i4(1), outText()}, 0, 1, "BEVANDE;2;450"},
      {"GetInfoTotalizzatoreSelezionato", {Variant::i4(11), outText()}, 3},
      {"GetInfoStampaDifferita", {outText()}, 0, 0, "0"},
      {"GetInfoPartitaIVA", {outText()}, 0, 0, "01234567897"},
      {"GetSpecializzazioneECR", {outText()}, 0, 0, "0"},
      {"GetNumRigheMessFortunato", {outText()}, 0, 0, "1"},
      {"GetNumeroMaxLogoPromozionaliPresettabili", {outText()}, 0, 0, "8"},
      {"GetRegister", {Variant::i2(3), outText()}, 0, 1, "1"},
      {"GetRegister", {Variant::i2(30), outText()}, 0, 1, "2"},
      {"GetRegister", {Variant::i2(77), outText()}, 3},
      {"StatoEsecuzioneLastCmd", {outText()}, 0, 0, "3"},
      // Sections (SECTIONOPEN ... SECTIONCLOSE, SECTIONPAYRETGOODS).
      {"Section_OnOffStampaID", {Variant::boolean(true)}},
      {"Section_SetDescrittoreNonFisc", {text("RESO MERCE")}},
      {"Section_Open", {Variant::i2(3), Variant::i2(-1), text("NOME")}},
      {"Section_ResoMerce", concat({text("MAGLIA"), text("1500"), text("1")}, missing(8))},
      {"PagamentoResoMerce", concat({text(""), text("")}, missing(8))},
      {"Section_Close", {outText()}, 0, 0, "0001"},
      // Slip printer (SLIPOPEN ... SLIPCLOSE, SLIPPRINT).
      {"SLIPSel", {text("1"), Variant::boolean(true)}},
      {"SlipPrinter_ReadWriteTipoStampante", {text("1"), text("")}, 0, 1, "1"},
      {"SlipPrinter_ReadWriteNumeroDoc", {text("1"), text("1"), text("")}, 0, 2, "1"},
      {"SlipPrinter_LineeTop", {text("2"), text("0")}},
      {"SlipPrinter_ReadWriteInfo",
       {text("2"), text("ROSSI"), text("VIA ROMA"), text("MILANO"), text("2"), text("1"), text(""),
        text("")}},
      {"SlipPrinter_Apertura", {text("1"), text("1")}},
      {"SlipPrinter_QtaPrezzoUnitario", {text("2"), text("1000")}},
      {"Vendita", concat({text("CONSULENZA"), text("2000"), text("0")}, missing(8))},
      {"SlipPrinter_InfoIVAsuSubTotale", concat({text("2")}, concat({text("22%")}, missing(19)))},
      {"Pagamento", concat({text(""), text("BONIFICO")}, missing(8))},
      {"SlipPrinter_Chiusura", {text("1")}},
      {"SlipPrinter_ReadWriteNumeroDoc", {text("1"), text("1"), text("")}, 0, 2, "2"},
      {"SlipPrinter_ReadWriteInfo",
       {text("1"), outText(), outText(), outText(), outText(), outText(), outText(), outText()},
       0,
       2,
       "VIA ROMA"},
      // Reports (FISCALREPORT, FZREPORT, DATEREPORT, TECNICALREPORT, PRINTHEADERROLL, RESETREPORT).
      {"Fisc_Rapporto", {}},
      {"Fisc_CancRapporto", {}},
      {"Fisc_TrendNZ", {text("1"), Variant::missing()}},
      {"Fisc_TrendNZ", {text("5"), text("2")}, 3},
      {"Fisc_TrendData", {day, day, Variant::boolean(true)}},
      {"Fisc_TrendData",
       {Variant::date(*com::dateFromParts({2001, 1, 1})), day, Variant::boolean(false)},
       38},
      {"PrintUserInfo", {Variant::i2(0)}},
      {"IntestaRotolo", {Variant::i4(1)}},
      {"Totalizzatori_StampaRapporto", {}},
      {"Totalizzatori_Azzeramento", {}},
      // The electronic journal (EJPRINT, EJGETNZ, EJGETSTART, GETSPECINFOEJ, EJREADABORT).
      {"Fisc_EJ_Stampa",
       {day, Variant::i4(1), day, Variant::i4(9), Variant::i4(3), Variant::i4(0), Variant::i4(0)}},
      {"Fisc_EJ_NZ",
       {day, outText()},
       0,
       1,
       "1;2"},  // the receipts and the close, then the reports
      {"Fisc_EJ_Read_Abort", {}},
      {"GetInfoDGFE", {text("4"), outText()}},
      {"GetInfoDGFE", {text("9"), outText()}, 3},
      {"GetDayDaUltimoRapportoChiusura", {outText()}, 0, 0, "0"},
      {"Fisc_Stampa_Abort", {}},
      {"RestartAnomaliaCarta", {}},
      {"SubTotale", {}, 5},
  };
  // All steps go through a single control, so settings made at the top, such as the heading lines
  // and the operator's texts, are still in force for the documents printed at the end.
  runScript(*fp, steps);

  // Read once after the whole script, so the search covers all the documents together. Only the
  // presence of each text is checked, not its order or how often it appears. "2 X 10,00" comes
  // from quantity 2 and price 1000, which shows that prices are given in hundredths.
  const std::string roll = env_.roll();
  for (const char* expected : {"BAR CENTRALE",
                               "A PRESTO",
                               "CONTRIBUTO RAEE",
                               "2X1 SUI DOLCI",
                               "PROMOZIONE SCONTO",
                               "[LOGO PROMOZIONALE 1]",
                               "RESO;MERCE",
                               "NON PAGATO",
                               "SEZIONE 3",
                               "TOTALE RESO",
                               "FATTURE SRL",
                               "SLIP | ",
                               "FATTURA N. 1",
                               "2 X 10,00",
                               "IVA 22%",
                               "COPIA PER IL CLIENTE",
                               "LETTURA GIORNALIERA",
                               "MEMORIA FISCALE PER NUMERO",
                               "MEMORIA FISCALE PER DATA",
                               "RAPPORTO TECNICO",
                               "TOTALIZZATORI",
                               "GIORNALE ELETTRONICO",
                               "CASSA 07  CASSIERE MARIO  CAMERIERE LUCA",
                               "OPERATORE 1"})
    EXPECT_NE(roll.find(expected), std::string::npos) << expected;

  Variant start = outText();
  EXPECT_EQ(rv(*fp, "GetInfoInizioGiornaleElettronico", {start}), 0);
  // Only the first ten characters are compared, the date in the form 15/01/2024; what follows is
  // left open.
  EXPECT_EQ(cellText(start).substr(0, 10), com::dateToText(today()));
}

// Each kind of write is followed by a check where the control offers one: reading the property
// back, asking a query that depends on it, or looking at the HRESULT of a refusal.
TEST_F(Members, TheFiscalPrintersPropertyWrites) {
  Ref<Dispatch> fp = create("VokSim.FiscalPrinter");
  EXPECT_EQ(put(*fp, "TimeOut", Variant::i4(6000)), com::S_OK);
  EXPECT_EQ(get(*fp, "TimeOut").i4Value(), 6000);
  EXPECT_EQ(put(*fp, "StampaDifferita", Variant::boolean(true)), com::S_OK);
  // The property was written as a boolean, but the query answers it as text: "1" for true.
  Variant post = outText();
  EXPECT_EQ(rv(*fp, "GetInfoStampaDifferita", {post}), 0);
  EXPECT_EQ(cellText(post), "1");
  EXPECT_EQ(put(*fp, "OnOffRispostaImmediata", Variant::i2(1)), com::S_OK);
  EXPECT_EQ(put(*fp, "printAlignLogo", Variant::i2(2)), com::S_OK);
  EXPECT_EQ(get(*fp, "printAlignLogo").i2Value(), 2);
  // The kind is right and only the value is out of range, yet the refusal is the same type
  // mismatch that a text which is no number gets below.
  EXPECT_EQ(put(*fp, "printAlignLogo", Variant::i2(7)), com::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(put(*fp, "TimeOut", Variant()), com::S_OK);  // the writer's empty value reads as 0
  EXPECT_EQ(get(*fp, "TimeOut").i4Value(), 0);
  // Unlike the empty value, which becomes 0, a text that is no number is refused.
  EXPECT_EQ(put(*fp, "TimeOut", Variant::text("lungo")), com::DISP_E_TYPEMISMATCH);
  // Matricola can be read, as the property table below does, but a write is answered as if the
  // member did not exist.
  EXPECT_EQ(put(*fp, "Matricola", Variant::text("x")), com::DISP_E_MEMBERNOTFOUND);
  // Looks the name up without calling anything, which shows that unknown names are told as such
  // and not quietly accepted.
  EXPECT_FALSE(hasMember(*fp, "NonEsiste"));
}

// The register properties the server reads (every item of its description), with kinds.
TEST_F(Members, EveryRegisterPropertyHasAValue) {
  // One property read: the control to create, the name to ask for, and the kind and value that
  // must come back.
  struct Item {
    const char* progId;
    // Looked up by name, so the spelling has to match the control's exactly, "BlinkCapale"
    // included.
    const char* property;
    // Compared exactly, since properties that look alike differ in kind: Bold is a boolean while
    // Cutter is a short.
    uint16_t vt;
    const char* value;  // as text; null: any
  };
  // Where a value is null, as for the version texts, the test asks only for the right kind and a
  // text that is not empty, so a new version does not break it.
  const Item items[] = {
      {"VokSim.FiscalPrinter", "Matricola", com::VT_BSTR, "72012345"},
      {"VokSim.FiscalPrinter", "Tipo", com::VT_BSTR, nullptr},
      {"VokSim.FiscalPrinter", "DataFisc", com::VT_DATE, "15/01/2024"},
      {"VokSim.FiscalPrinter", "DataEuro", com::VT_DATE, "01/01/2002"},
      {"VokSim.FiscalPrinter", "ReleaseSW", com::VT_BSTR, nullptr},
      {"VokSim.FiscalPrinter", "Nazionalita", com::VT_BSTR, "ITA"},
      {"VokSim.FiscalPrinter", "FrasiIntestazione", com::VT_I2, "4"},
      {"VokSim.FiscalPrinter", "FrasiCortesia", com::VT_I2, "1"},
      {"VokSim.FiscalPrinter", "Valuta", com::VT_I2, "2"},
      {"VokSim.CustomerDisplay", "DisplayType", com::VT_I2, "1"},
      {"VokSim.CustomerDisplay", "Rows", com::VT_I2, "2"},
      {"VokSim.CustomerDisplay", "Columns", com::VT_I2, "20"},
      {"VokSim.CustomerDisplay", "BrightCapable", com::VT_I2, "1"},
      {"VokSim.CustomerDisplay", "BlinkCapale", com::VT_I2, "0"},
      {"VokSim.OperatorDisplay", "DisplayType", com::VT_I2, "1"},
      {"VokSim.OperatorDisplay", "Rows", com::VT_I2, "2"},
      {"VokSim.OperatorDisplay", "Columns", com::VT_I2, "20"},
      {"VokSim.OperatorDisplay", "BrightCapable", com::VT_I2, "1"},
      {"VokSim.OperatorDisplay", "BlinkCapale", com::VT_I2, "0"},
      {"VokSim.Printer", "Cols", com::VT_I2, "40"},
      {"VokSim.Printer", "Fonts", com::VT_I2, "4"},
      {"VokSim.Printer", "Font", com::VT_I2, "0"},
      {"VokSim.Printer", "Bold", com::VT_BOOL, "False"},
      {"VokSim.Printer", "DoubleHeight", com::VT_BOOL, "False"},
      {"VokSim.Printer", "DoubleWidth", com::VT_BOOL, "False"},
      {"VokSim.Printer", "Underlined", com::VT_BOOL, "False"},
      {"VokSim.Printer", "Cutter", com::VT_I2, "1"},
      {"VokSim.Printer", "Journal", com::VT_I2, "1"},
      {"VokSim.Printer", "Receipt", com::VT_I2, "1"},
      {"VokSim.Piggy", "Positions", com::VT_I2, "5"},
      {"VokSim.Piggy", "DisplayType", com::VT_I2, "1"},
      {"VokSim.Piggy", "Rows", com::VT_I2, "2"},
      {"VokSim.Piggy", "Columns", com::VT_I2, "20"},
      {"VokSim.Piggy", "BrightCapable", com::VT_I2, "1"},
      {"VokSim.Piggy", "BlinkCapale", com::VT_I2, "0"},
      {"VokSim.Piggy", "Drawers", com::VT_I2, "2"},
      {"VokSim.Drawer", "Drawers", com::VT_I2, "2"},
      {"VokSim.KeySwitch", "Positions", com::VT_I2, "5"},
      {"VokSim.EcrInfo", "VOKVersion", com::VT_BSTR, nullptr},
      {"VokSim.EcrInfo", "VOKFiscVersion", com::VT_BSTR, nullptr},
      {"VokSim.EcrInfo", "VOKGestVersion", com::VT_BSTR, nullptr},
      {"VokSim.EcrInfo", "VOKDBVersion", com::VT_BSTR, nullptr},
      {"VokSim.EcrInfo", "SWVersion", com::VT_BSTR, nullptr},
      {"VokSim.Barcode", "BarcodeTypes", com::VT_BSTR, "EAN8,EAN13,UPCA,UPCE,CODE39,CODE128,I2OF5"},
  };
  // A new control is made for each item and no device or port is opened first, so the values have
  // to be readable on a control just created.
  for (const Item& item : items) {
    Ref<Dispatch> control = create(item.progId);
    ASSERT_TRUE(control) << item.progId;
    // Starts as a failure, so a get that left hr untouched could not pass for a success.
    HRESULT hr = com::E_FAIL;
    Variant v = get(*control, item.property, &hr);
    EXPECT_EQ(hr, com::S_OK) << item.progId << " " << item.property;
    EXPECT_EQ(v.vt(), item.vt) << item.property;
    if (item.value) {
      // Dates are turned into day/month/year text and everything else goes through cellText, which
      // writes a false boolean as "False"; one table of texts can thus serve all the kinds.
      EXPECT_EQ(v.vt() == com::VT_DATE ? com::dateToText(v.dateValue()) : cellText(v), item.value)
          << item.property;
    } else {
      EXPECT_FALSE(cellText(v).empty()) << item.property;
    }
  }
}

// The controls share one register, so the order of the scripts counts: the piggy reads key
// position 1 before the key switch is turned to 2, and the roll is searched only at the end.
TEST_F(Members, ThePeripheralsCommandsAndStatusQueries) {
  Ref<Dispatch> customer = create("VokSim.CustomerDisplay");
  Ref<Dispatch> oper = create("VokSim.OperatorDisplay");
  Ref<Dispatch> printer = create("VokSim.Printer");
  Ref<Dispatch> drawer = create("VokSim.Drawer");
  Ref<Dispatch> piggy = create("VokSim.Piggy");
  Ref<Dispatch> key = create("VokSim.KeySwitch");
  Ref<Dispatch> badge = create("VokSim.Badge");
  Ref<Dispatch> clock = create("VokSim.Clock");
  Ref<Dispatch> scanner = create("VokSim.Barcode");
  Ref<Dispatch> keyboard = create("VokSim.Keyboard");
  Ref<Dispatch> ecr = create("VokSim.EcrInfo");

  // The same method is tried with a row the display has and with one it does not: with two rows, 5
  // is refused with 3.
  runScript(*customer, {{"WriteText", {text("BENVENUTO"), Variant::i2(1)}},
                        {"WriteText", {text("X"), Variant::i2(5)}, 3},
                        {"GetStatus", {outText()}, 0, 0, "0 Pronto"}});
  EXPECT_EQ(put(*customer, "CallMethod", Variant::i4(2)), com::S_OK);
  // A status step without an output index checks only that the query answers 0 and leaves its text
  // open.
  runScript(*oper,
            {{"WriteText", {text("TOTALE 12,50"), Variant::i2(0)}}, {"GetStatus", {outText()}}});
  // Chosen before the lines are printed, as it sends them to the journal; the "GIORNALE | " in
  // front of the text on the roll shows it worked.
  ASSERT_EQ(put(*printer, "SubDevice", Variant::i2(2)), com::S_OK);
  // The same barcode method is called with six digits, which are printed, and with sixty, which
  // are refused with 140.
  runScript(
      *printer,
      {{"PrintLine", {text("SOLO GIORNALE")}},
       {"Cut", {}},
       {"PrintBarCode", {text("123456"), Variant::missing(), text("2"), text("")}},
       {"PrintBarCode", {text(std::string(60, '9')), Variant::missing(), text("1"), text("")}, 140},
       {"GetInfoPresenceEJ", {outText()}, 0, 0, "1"}});
  // Opening drawer 1 makes its status 1, and the refused drawer 7 in between does not disturb
  // that; the register has two drawers.
  runScript(*drawer, {{"OpenDrawer", {Variant::i2(1)}},
                      {"OpenDrawer", {Variant::i2(7)}, 3},
                      {"GetDRWStatus", {Variant::i2(1), outShort()}, 0, 1, "1"},
                      {"GetStatus", {outText()}}});
  // The piggy answers for a display, the drawers and the key at once, so one script goes through
  // all three roles.
  runScript(*piggy, {{"WriteText", {text("CIAO"), Variant::i2(2)}},
                     {"OpenDrawer", {Variant::i2(2)}},
                     {"GetDrawerStatus", {Variant::i2(2), outShort()}, 0, 1, "1"},
                     {"GetKeyPosition", {outShort()}, 0, 0, "1"},
                     {"GetStatus", {outText()}}});
  // There are five positions, so 8 is refused with 3, and the query after it still answers 2 from
  // the turn that was accepted.
  runScript(*key, {{"RotazioneChiave", {Variant::i2(2)}},
                   {"RotazioneChiave", {Variant::i2(8)}, 3},
                   {"GetPosition", {outShort()}, 0, 0, "2"},
                   {"GetStatus", {outText()}}});
  // The badge read waits for a swipe: 1 with three empty tracks, then the tracks in order
  // 3, 2, 1 (the server joins them from the last parameter to the first).
  int16_t sync = 0;
  runScript(*badge, {{"AsyncMode", {Variant::refI2(&sync)}},
                     {"ReadBadge", {outText(), outText(), outText()}, 1, 0, ""}});
  EXPECT_EQ(sendControl(env_.simDir(), {"swipe", "UNO", "DUE", "TRE"}), 0);
  // The swipe is waiting and not yet read, which the status tells with 2, as the scanner's does
  // further down for a waiting code.
  EXPECT_EQ(call(*badge, "GetStatus").value, 2);  // without argument, as GETMCRSTATUS calls it
  // Three separate cells, because the control writes a different track into each one.
  Variant t3 = outText(), t2 = outText(), t1 = outText();
  EXPECT_EQ(rv(*badge, "ReadBadge", {t3, t2, t1}), 0);
  EXPECT_EQ(cellText(t1) + "-" + cellText(t2) + "-" + cellText(t3), "UNO-DUE-TRE");
  EXPECT_EQ(put(*badge, "CommPort", Variant::i2(3)), com::S_OK);

  // SETDATE passes a date by value; GETDATE reads it back by reference.
  Variant now = outDate();
  EXPECT_EQ(rv(*clock, "GetDate", {now}), 0);
  // Dates count in days, so 1.5 moves the clock on by 36 hours and changes both the day and the
  // time of day.
  const com::Date later = *com::asDate(now) + 1.5;
  EXPECT_EQ(rv(*clock, "SetDate", {Variant::date(later)}), 0);
  EXPECT_EQ(rv(*clock, "GetDate", {now}), 0);
  // The clock may move between the write and the read, so a difference of up to one minute, 1/1440
  // of a day, is accepted.
  EXPECT_NEAR(*com::asDate(now), later, 1.0 / 1440);
  // A text in date form that names no real day is refused while the argument is being converted,
  // and argErr 0 points at that single argument.
  CallResult bad = call(*clock, "SetDate", {text("31/02/2020")});
  EXPECT_EQ(bad.hr, com::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(bad.argErr, 0u);
  EXPECT_EQ(rv(*clock, "GetStatus", {outText()}), 0);

  int16_t async = 0;
  EXPECT_EQ(rv(*scanner, "AsyncMode", {Variant::refI2(&async)}), 0);
  // Sent after event mode was turned off, so the code is kept for the script below to fetch.
  EXPECT_EQ(sendControl(env_.simDir(), {"scan", "8001234567890"}), 0);
  // One code waits, so the status is 2. The first read takes it out; the second finds nothing and
  // gives an empty text but still answers 0, where the badge reader answers 1 in the same case.
  runScript(*scanner, {{"GetStatus", {outText()}, 2, 0, "2 Codici in attesa: 1"},
                       {"GetBarcodeData", {outText()}, 0, 0, "8001234567890"},
                       {"GetBarcodeData", {outText()}, 0, 0, ""}});

  runScript(*keyboard,
            {{"SetAsyncMode", {Variant::boolean(false)}},
             {"SetKBuzzer", {Variant::i2(1), Variant::i2(2), Variant::i2(3), Variant::i2(4)}},
             {"GetStatus", {outText()}}});
  // Comes after SetAsyncMode has turned the events off, so the key is held until GetKeyPressed
  // asks for it.
  EXPECT_EQ(sendControl(env_.simDir(), {"keyboard", "INVIO"}), 0);
  runScript(*keyboard, {{"GetKeyPressed", {outText()}, 0, 0, "INVIO"}});
  runScript(*ecr, {{"GetStatus", {outText()}}});

  // These two lines came from different printer calls, so the whole roll is shown when either is
  // missing.
  const std::string roll = env_.roll();
  EXPECT_NE(roll.find("GIORNALE | SOLO GIORNALE"), std::string::npos) << roll;
  EXPECT_NE(roll.find("BARCODE CODE128: 123456"), std::string::npos) << roll;
}

// The application control drives the same kind of session through its own commands, in which
// refusals answer 8 where the fiscal printer's script expects 3.
TEST_F(Members, TheApplicationsCommands) {
  Ref<Dispatch> app = create("VokSim.Application");
  // Fills the texts up to the method's full number of arguments: five texts with a total of 17 get
  // twelve empty variants. The filler is an empty value, not the "missing" kind which the fiscal
  // printer's calls use. A list longer than the total is passed on uncut.
  auto texts = [](std::vector<const char*> given, size_t total) {
    std::vector<Variant> a;
    for (const char* t : given) a.push_back(text(t));
    while (a.size() < total) a.push_back(Variant());
    return a;
  };
  // The receipt depends on the order of its steps. PLU9 is sold and taken back, so taking it back
  // a second time finds nothing and answers 8. PLU1 remains, PLU2 is exchanged and that is undone,
  // and then an increase of 50 becomes the last line. Both kinds of payment are made and undone
  // before a payment with an empty amount settles the receipt. The reports and the preset checks
  // come after it, so that the close is already counted when it is read.
  std::vector<Step> steps{
      {"App_Operatore", {Variant::i2(2), text("")}},
      {"App_AperturaScontrinoA",
       concat({Variant::i2(1)}, texts({"", "", "", "", "", "", "", "", "", "", ""}, 11))},
      {"App_VenditaA", texts({"PLU9", "CAFFE", "2", "120", "1"}, 17)},
      {"App_AnnulloVenditaA", texts({"PLU9", "CAFFE", "2", "120", "1"}, 17)},
      {"App_AnnulloVenditaA", texts({"PLU9", "CAFFE", "2", "120", "1"}, 17), 8},
      {"App_Vendita", texts({"PLU1", "PANINO", "1", "450", "1"}, 13)},
      {"App_CambioMerce", texts({"PLU2", "BIBITA", "1", "100", "2"}, 13)},
      {"App_AnnulloCambioMerce", texts({"PLU2", "BIBITA", "1", "100", "2"}, 13)},
      {"App_ScontoMaggiorazione",
       {Variant::i2(2), Variant::i2(0), text("10"), text("")},
       8},  // no item
      {"App_ScontoMaggiorazione", {Variant::i2(2), Variant::i2(1), text("10"), text("")}},
      {"App_AnnulloScontoMaggiorazione", {Variant::i2(2), Variant::i2(1), text("10"), text("")}},
      {"App_ScontoMaggiorazione", {Variant::i2(3), Variant::i2(1), text("50"), text("SERVIZIO")}},
      {"App_SubTotale", {}},
      {"App_CodiceFiscale", {text("RSSMRA80A01F205X")}},
      {"App_CodiceFiscale", {text("12345")}, 8},
      {"App_Correzione", {Variant::i2(0)}, 8},  // the last line is an increase, not an item
      {"App_PagamentoContoCliente",
       {Variant::i2(5), Variant::i2(0), text("100"), text(""), Variant::i2(1)}},
      {"App_AnnulloPagamentoContoCliente",
       {Variant::i2(5), Variant::i2(0), text("100"), text(""), Variant::i2(1)}},
      {"App_Pagamento", {Variant::i2(3), Variant::i2(0), text("200"), text("")}},
      {"App_AnnulloPagamento", {Variant::i2(3), Variant::i2(0), text("200"), text("")}},
      {"App_Pagamento", {Variant::i2(1), Variant::i2(0), text(""), text("")}},
      {"App_StatoEsecuzioneLastCmd", {outText()}, 0, 0, "0"},
      {"App_ScontrinoMultiplo", {text("2"), text("")}, 0, 1, "2"},
      {"App_ScontrinoMultiplo", {text("9"), text("")}, 8},
      {"App_AperturaCassetto", {Variant::i2(0)}},
      {"App_CleanRapporto", {}},
      {"App_RestartAnomaliaCarta", {}},
      {"StampaRapportoX", {text("1")}},
      {"StampaRapportoZ", {text("1")}},
      {"Preset_Check_Descrittori", {Variant::i4(1), outText()}, 0, 1, "1"},
      {"Preset_Check_Data", {Variant::i4(2), outText()}, 0, 1, "1"},
      {"Preset_Check_Flags", {Variant::i4(1), outText()}, 0, 1, "1"},
      {"Preset_Check_Totalizzatori", {Variant::i4(1), outText(), outText()}, 0, 1, "1"},
      {"Preset_Read_Totalizzatori", {Variant::i4(5), outText()}, 0, 1, "1"},  // one close made
      {"Preset_Read_Flags", {Variant::i4(12), outText()}, 8},
      {"Preset_Write_Data", {Variant::i4(2), text("01/01/2002")}},
      {"Preset_Write_Flags", {Variant::i4(1), text("0")}},
  };
  // A single control runs the whole list, since the steps that undo something need the lines and
  // payments entered before them.
  runScript(*app, steps);
  // The customer's code entered during the receipt must be printed, which shows that the shorter
  // code refused right after it did not replace it.
  EXPECT_NE(env_.roll().find("C.F. CLIENTE RSSMRA80A01F205X"), std::string::npos);
  EXPECT_NE(env_.roll().find("SERVIZIO"), std::string::npos);
}

// The set-ups of the phone top-up and chip-card controls write their properties by reference
// and then start their device with InviaComando.
TEST_F(Members, TheTopUpAndChipCardSetUps) {
  Ref<Dispatch> topUp = create("VokSim.PhoneTopUp");
  Ref<Dispatch> chip = create("VokSim.ChipCard");
  // Connected only to the chip-card control; the top-up commands in this test are judged by their
  // return values alone.
  Ref<RecordingSink> sink = Ref<RecordingSink>::adopt(new RecordingSink);
  ASSERT_NE(advise(*chip, kChipCardEvents, sink.get()), 0u);
  // The properties below are written by reference to these locals, so they are declared here,
  // ahead of the calls, and live to the end of the test.
  int16_t port = 2, debug = 0;
  int32_t timeout = 30000;
  com::Bstr phone("0212345678"), serial("0072012345"), disk("C:");
  EXPECT_EQ(put(*topUp, "RTNumeroComPort", Variant::refI2(&port)), com::S_OK);
  EXPECT_EQ(put(*topUp, "RTNumeroTelefonico", Variant::refBstr(&phone)), com::S_OK);
  EXPECT_EQ(put(*topUp, "RTMatricolaSerie", Variant::refBstr(&serial)), com::S_OK);
  EXPECT_EQ(put(*topUp, "RTAreaDisco", Variant::refBstr(&disk)), com::S_OK);
  EXPECT_EQ(put(*topUp, "RTDebugWindow", Variant::refI2(&debug)), com::S_OK);
  EXPECT_EQ(put(*topUp, "TimeOut", Variant::refI4(&timeout)), com::S_OK);
  // Read back to show that the control took the text behind the reference.
  EXPECT_EQ(cellText(get(*topUp, "RTMatricolaSerie")), "0072012345");
  EXPECT_EQ(rv(*topUp, "BoxDevOpen", {Variant()}), -1);  // the box port is closed
  int16_t op = 1;
  com::Bstr data;
  int32_t number = 0;
  EXPECT_EQ(rv(*topUp, "InviaComando",
               {Variant::refI2(&op), Variant::refBstr(&data), Variant::refI4(&number)}),
            0);
  // An operation the control does not know is refused at the call itself with -4, whereas a
  // failure of a known one is told later by an event.
  op = 77;
  EXPECT_EQ(rv(*topUp, "InviaComando",
               {Variant::refI2(&op), Variant::refBstr(&data), Variant::refI4(&number)}),
            -4);
  // Closing answers 0 although the opening before it failed, so a caller may close without keeping
  // track.
  EXPECT_EQ(rv(*topUp, "BoxDevClose", {Variant()}), 0);

  com::Bstr reader("1"), card("2"), params("9600,8,n,1"), key("K");
  int16_t chipPort = 3, trace = 1;
  // The same way of writing is tried on each property in turn; the name is added to the message so
  // that a failure tells which one was refused.
  for (const auto& [name, value] : std::vector<std::pair<const char*, Variant>>{
           {"TipoLettore", Variant::refBstr(&reader)},
           {"TipoCarta", Variant::refBstr(&card)},
           {"ChipNumeroComPort", Variant::refI2(&chipPort)},
           {"ChipParametriComPort", Variant::refBstr(&params)},
           {"ChipChiaveCarta", Variant::refBstr(&key)},
           {"ChipChiaveBorsellino", Variant::refBstr(&key)},
           {"ChipChiaveConcessionario", Variant::refBstr(&key)},
           {"ChipTrace", Variant::refI2(&trace)}})
    EXPECT_EQ(put(*chip, name, value), com::S_OK) << name;
  // Operation 0 sets the reader up. The call answers 0 for having taken it, and the result has to
  // be awaited as an event.
  int16_t chipOp = 0;
  int32_t begin = 0;
  EXPECT_EQ(rv(*chip, "InviaComando",
               {Variant::refI2(&chipOp), Variant::refBstr(&data), Variant::refI4(&begin)}),
            0);
  // Waiting here also keeps the two operations apart: the card amount below is sent only after the
  // set-up has been reported.
  ASSERT_TRUE(pumpUntil([&] { return !sink->events.empty(); }, 3000));
  EXPECT_EQ(cellInt(sink->events[0].args.at(1)), 0);  // the set-up's notice: return code 0
  // SETCARDAMOUNT: operation f2, the sign and the amount.
  chipOp = 2;
  com::Bstr amount("-7000");
  // Accepted with 0 like the others; that the amount is too large is found out only when the
  // operation is carried out.
  EXPECT_EQ(rv(*chip, "InviaComando",
               {Variant::refI2(&chipOp), Variant::refBstr(&amount), Variant::refI4(&begin)}),
            0);
  // The set-up's notice is still in the list, so the answer to this operation is the second event.
  ASSERT_TRUE(pumpUntil([&] { return sink->events.size() == 2; }, 3000));
  // The card read in the event tests shows 5000, and taking off 7000 would leave it below zero,
  // hence return code 57 in element 1.
  EXPECT_EQ(cellInt(sink->events[1].args.at(1)), 57);  // more than the card holds
}

}  // namespace
}  // namespace vok::sim::testing
