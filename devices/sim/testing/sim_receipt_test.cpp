// Receipts through the automation layer, by name, with the argument kinds the server's
// builders pass: the full receipt, the same steps out of order, the application's receipt and
// its refusals.
#include <gtest/gtest.h>

#include "devices/sim/testing/sim_test_support.h"

namespace vok::sim::testing {
namespace {

// A sale as the SALE builder makes it: description, amount, department, four missing pairs.
std::vector<Variant> saleArgs(std::string_view description, std::string_view amount,
                              std::string_view department = "0") {
  // Amounts are texts in hundredths: "250" prints as 2,50. Department "0" is accepted, while "11"
  // is refused with 3.
  std::vector<Variant> a{text(description), text(amount), text(department)};
  // Four pairs are eight values, so the call carries eleven arguments.
  for (int i = 0; i < 8; ++i) a.push_back(Variant::missing());
  return a;
}

// A payment as the PAYMENT builder makes it: amount, description, four missing pairs.
std::vector<Variant> paymentArgs(std::string_view amount, std::string_view description) {
  // An empty or blank amount pays whatever is still due. With the eight missing values the call
  // carries ten arguments.
  std::vector<Variant> a{text(amount), text(description)};
  for (int i = 0; i < 8; ++i) a.push_back(Variant::missing());
  return a;
}

// Fixture with two controls on one simulated register: what is sold through app_ is read back
// through fiscal_. env_ is declared first, so it is built before the controls and destroyed after
// them.
class Receipts : public ::testing::Test {
 protected:
  // The status number is the method's return value; the optional text argument is left out.
  int32_t status() { return call(*fiscal_, "GetStatus", {Variant::missing()}).value; }
  std::string reg(int n) {
    // The braces copy this variant into the argument list, so the answer arrives through the cell
    // both copies refer to. A failed read is reported here, and the text is returned all the same.
    Variant out = outText();
    EXPECT_EQ(rv(*fiscal_, "GetRegister", {Variant::i2(static_cast<int16_t>(n)), out}), 0);
    return cellText(out);
  }

  SimEnvironment env_;
  Ref<Dispatch> fiscal_ = create("VokSim.FiscalPrinter");
  Ref<Dispatch> app_ = create("VokSim.Application");
};

TEST_F(Receipts, AFullReceiptPrintsAndLeavesTheRegisterReady) {
  ASSERT_TRUE(fiscal_);
  // A receipt moves the status from 41, ready, to 42, open, then 45, paid but not closed, and back
  // to 41.
  EXPECT_EQ(status(), 41);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  EXPECT_EQ(status(), 42);
  // The sum is 250 + 1000 + 1999 = 3249, less the discount of 249 = 3000. Paying 5000 in cash then
  // gives 2000 change.
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("PANE", "250")), 0);
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("LATTE", "1000", "2")), 0);
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("CAFFE'", "1999", "1")), 0);
  EXPECT_EQ(rv(*fiscal_, "Sconto", {text("249"), text("SCONTO FEDELTA")}), 0);
  EXPECT_EQ(rv(*fiscal_, "Pagamento", paymentArgs("5000", "Contati")), 0);
  EXPECT_EQ(status(), 45);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 0);
  EXPECT_EQ(status(), 41);

  Variant statusText = outText();
  // The same number comes back twice: as the return value and as the first two characters of the
  // text.
  EXPECT_EQ(call(*fiscal_, "GetStatus", {statusText}).value, 41);
  EXPECT_EQ(cellText(statusText).substr(0, 2), "41");

  const std::string roll = env_.roll();
  // The padding is part of each expected string, so a change in column width or alignment fails
  // here too.
  for (const char* expected :
       {"VOK SIMULATORE SRL", "PANE                                2,50",
        "LATTE                              10,00", "CAFFE'                             19,99",
        "SCONTO FEDELTA                     -2,49",
        "TOTALE EURO                        30,00  {G,AD}",
        "CONTANTI                           50,00", "RESTO                              20,00",
        "SCONTRINO N. 0001", "GRAZIE E ARRIVEDERCI", "MF 72012345"})
    EXPECT_NE(roll.find(expected), std::string::npos) << expected << "\n" << roll;
  EXPECT_EQ(reg(2), "3000");  // the day's total
  EXPECT_EQ(reg(4), "1");     // the last receipt's number
}

TEST_F(Receipts, TheSameStepsOutOfOrderGiveTheRegistersErrorNumbers) {
  // A refused step must leave the register as it was, because the calls below build on each other.
  // A step at the wrong time answers 5, a bad argument 3.
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("PANE", "250")), 5);  // no receipt open
  EXPECT_EQ(rv(*fiscal_, "Pagamento", paymentArgs("", "Contati")), 5);
  EXPECT_EQ(rv(*fiscal_, "Sconto", {Variant::missing(), Variant::missing()}), 5);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 5);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Annullamento"), 5);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 5);                          // already open
  // Paying the rest is refused while there is nothing to pay, even though the receipt is open.
  EXPECT_EQ(rv(*fiscal_, "Pagamento", paymentArgs("", "Contati")), 5);  // nothing sold
  EXPECT_EQ(rv(*fiscal_, "Correzione"), 5);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 5);  // not paid
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("PANE", "dieci")), 3);
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("PANE", "0")), 3);
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("PANE", "250", "11")), 3);  // no such department
  // Nothing is sold yet, so a refund of 100 would bring the total to -100.
  EXPECT_EQ(rv(*fiscal_, "Bonifico", saleArgs("RESO", "100")), 35);      // total below zero
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("PANE", "250")), 0);
  EXPECT_EQ(rv(*fiscal_, "Sconto", {text("300"), Variant::missing()}), 33);  // more than the item
  // The same empty call answered 5 before the receipt was opened: the sequence is checked before
  // the arguments.
  EXPECT_EQ(rv(*fiscal_, "Sconto", {Variant::missing(), Variant::missing()}), 3);
  // 300 is above the 250 due. The 100 accepted next leaves 150, status 44, and the blank cash
  // amount settles it.
  EXPECT_EQ(rv(*fiscal_, "Pagamento", paymentArgs("300", "CARTA")), 3);  // a card pays no change
  EXPECT_EQ(rv(*fiscal_, "Pagamento", paymentArgs("100", "CARTA")), 0);
  EXPECT_EQ(status(), 44);
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("PANE", "250")), 5);        // paying already
  EXPECT_EQ(rv(*fiscal_, "Pagamento", paymentArgs(" ", "Contati")), 0);  // the rest
  EXPECT_EQ(status(), 45);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 0);
  EXPECT_EQ(status(), 41);
}

TEST_F(Receipts, RefundsCorrectionsIncreasesAndCancellation) {
  // This text is set before the receipt opens and must appear on the roll further down.
  EXPECT_EQ(rv(*fiscal_, "TestoBonifico", {text("RESO MERCE")}), 0);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  // 1000 + 500, less the voided 500, less the refund of 200, makes 800. The 10% increase adds 80,
  // for a total of 880.
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("A", "1000")), 0);
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("B", "500")), 0);
  EXPECT_EQ(rv(*fiscal_, "Correzione"), 0);  // voids B
  EXPECT_EQ(rv(*fiscal_, "Bonifico", saleArgs("C", "200")), 0);
  // After the subtotal the percentage is taken on the whole 800. On the last line alone, the
  // refund of 200, it would be 20.
  EXPECT_EQ(rv(*fiscal_, "SubTotale"), 0);
  EXPECT_EQ(rv(*fiscal_, "Maggiorazione", {text("10%"), Variant::missing()}), 0);  // on 8,00
  EXPECT_EQ(rv(*fiscal_, "Pagamento", paymentArgs("", "")), 0);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 0);
  const std::string roll = env_.roll();
  EXPECT_NE(roll.find("RESO MERCE"), std::string::npos);
  EXPECT_NE(roll.find("STORNO"), std::string::npos);
  EXPECT_NE(roll.find("MAGGIORAZIONE 10%                   0,80"), std::string::npos) << roll;
  EXPECT_NE(roll.find("TOTALE EURO                         8,80"), std::string::npos) << roll;
  EXPECT_EQ(reg(2), "880");

  // A cancelled receipt is numbered and printed, and adds nothing to the day.
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("D", "700")), 0);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Annullamento"), 0);
  // A cancelled receipt reaches the same status as a paid one and still needs Fisc_Chiusura to
  // return to ready.
  EXPECT_EQ(status(), 45);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 0);
  // The 700 of the cancelled receipt is left out of the day's total; register 11 counts the
  // cancellation instead.
  EXPECT_EQ(reg(2), "880");
  EXPECT_EQ(reg(11), "1");
  EXPECT_NE(env_.roll().find("SCONTRINO ANNULLATO"), std::string::npos);
}

TEST_F(Receipts, TheStateOfAnOpenReceiptSurvivesTheControlsGoing) {
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  EXPECT_EQ(rv(*fiscal_, "Vendita", saleArgs("A", "1000")), 0);
  // Both references have to go. While app_ is held, the register stays loaded and the test would
  // not show that it was stored.
  fiscal_.reset();
  app_.reset();  // the last control: the register is written and let go
  Ref<Dispatch> again = create("VokSim.FiscalPrinter");
  // The new control finds the receipt still open, with its sale: the empty payment below settles
  // the 1000 sold before.
  EXPECT_EQ(call(*again, "GetStatus", {Variant::missing()}).value, 42);
  EXPECT_EQ(rv(*again, "Pagamento", paymentArgs("", "")), 0);
  EXPECT_EQ(rv(*again, "Fisc_Chiusura"), 0);
  // reg() calls through fiscal_, which was reset above, so it needs a live control again.
  fiscal_ = again;
  EXPECT_EQ(reg(2), "1000");
}

TEST_F(Receipts, NonFiscalDocumentAppendixAndFreePrinting) {
  // A third control on the same register: its line lands in the document opened through fiscal_.
  Ref<Dispatch> printer = create("VokSim.Printer");
  EXPECT_EQ(rv(*fiscal_, "NoFisc_Apertura"), 0);
  EXPECT_EQ(status(), 43);
  // The style is set before PrintLine because it applies to the lines printed afterwards. A failed
  // put stops the test, as the roll check below would mean nothing without it.
  ASSERT_EQ(put(*printer, "Bold", Variant::boolean(true)), com::S_OK);
  ASSERT_EQ(put(*printer, "UnderLined", Variant::boolean(true)), com::S_OK);
  ASSERT_EQ(put(*printer, "SubDevice", Variant::i2(3)), com::S_OK);
  EXPECT_EQ(rv(*printer, "PrintLine", {text("RIGA LIBERA")}), 0);
  EXPECT_EQ(rv(*fiscal_, "NoFisc_Chiusura"), 0);
  // The appendix has its own status, 46, and AppendiceCh must bring the register back to ready.
  EXPECT_EQ(rv(*fiscal_, "AppendiceAp", {Variant::boolean(true), text("NOTA"), Variant::i2(1)}), 0);
  EXPECT_EQ(status(), 46);
  EXPECT_EQ(rv(*fiscal_, "AppendiceCh"), 0);
  EXPECT_EQ(status(), 41);
  EXPECT_NE(env_.roll().find("RIGA LIBERA  {G,S}"), std::string::npos) << env_.roll();
  EXPECT_NE(env_.roll().find("DOCUMENTO NON FISCALE"), std::string::npos);
  EXPECT_NE(env_.roll().find("APPENDICE SCONTRINO"), std::string::npos);
}

// The application's receipt: refusals answer 8 and App_GetStatus tells why.
class AppReceipts : public Receipts {
 protected:
  // The status uses the same numbers as GetStatus. The reason belongs to the last operation and is
  // "0" once one has been accepted.
  struct AppStatus {
    std::string status, reason, text;
  };
  // Asking does not clear the reason: the tests call this once for the status and again for the
  // reason of the same refusal.
  AppStatus appStatus() {
    Variant a = outText(), b = outText(), c = outText();
    EXPECT_EQ(rv(*app_, "App_GetStatus", {a, b, c}), 0);
    return {cellText(a), cellText(b), cellText(c)};
  }
  // E_SALE: thirteen texts, the last ones empty values.
  std::vector<Variant> appSale(std::string_view price, std::string_view qty = "1") {
    // Five values are given and eight empty ones fill the list. They are default variants, not the
    // missing arguments that saleArgs passes.
    std::vector<Variant> a{text("PLU1"), text("ARTICOLO"), text(qty), text(price), text("1")};
    while (a.size() < 13) a.push_back(Variant());
    return a;
  }
  std::vector<Variant> appPayment(int type, std::string_view amount) {
    // Type 1 acts as cash and may give change; type 3 acts as a card and may not exceed the total.
    return {Variant::i2(static_cast<int16_t>(type)), Variant::i2(0), text(amount), text("")};
  }
};

TEST_F(AppReceipts, RefusalsGiveEightAndTheirReason) {
  EXPECT_EQ(rv(*app_, "App_Vendita", appSale("1000")), 8);
  // The refusal leaves the register ready, so the receipt can be opened next.
  EXPECT_EQ(appStatus().status, "41");
  EXPECT_EQ(appStatus().reason, "3");  // wrong sequence
  EXPECT_EQ(rv(*app_, "App_AperturaScontrino", {Variant::i2(1), text(""), text("")}), 0);
  EXPECT_EQ(appStatus().reason, "0");
  EXPECT_EQ(rv(*app_, "App_AperturaScontrino", {Variant::i2(1), text(""), text("")}), 8);
  EXPECT_EQ(appStatus().reason, "4");  // receipt open
  EXPECT_EQ(rv(*app_, "App_Vendita", appSale("1000", "0")), 8);
  EXPECT_EQ(appStatus().reason, "6");  // quantity zero
  EXPECT_EQ(rv(*app_, "App_Vendita", appSale("")), 8);
  EXPECT_EQ(appStatus().reason, "10");  // no amount
  // Two at 1000 make 2000, the figure the next refusals are measured against: a discount of 5000,
  // a card payment of 2500, and cash of 200000, which would need 198000 in change.
  EXPECT_EQ(rv(*app_, "App_Vendita", appSale("1000", "2")), 0);
  EXPECT_EQ(rv(*app_, "App_ScontoMaggiorazione",
               {Variant::i2(1), Variant::i2(0), text("5000"), text("")}),
            8);
  EXPECT_EQ(appStatus().reason, "19");  // discount above the amount
  EXPECT_EQ(rv(*app_, "App_Pagamento", appPayment(3, "2500")), 8);
  EXPECT_EQ(appStatus().reason, "1");  // a card pays no more than the total
  EXPECT_EQ(rv(*app_, "App_Pagamento", appPayment(1, "200000")), 8);
  EXPECT_EQ(appStatus().reason, "33");  // change above the limit
  EXPECT_EQ(appStatus().status, "42");
  EXPECT_EQ(rv(*app_, "App_Pagamento", appPayment(1, "2000")), 0);  // the payment ends the receipt
  // No closing call is needed here, unlike the Fisc_ steps, which stop at 45 until Fisc_Chiusura.
  EXPECT_EQ(appStatus().status, "41");
  // Only the accepted sale counts; the refused ones added nothing.
  EXPECT_EQ(reg(2), "2000");
}

TEST_F(AppReceipts, ADrawerLeftOpenBlocksTheNextReceiptWhenTheRegisterSaysSo) {
  Variant flag = outText();
  // Flag 5 decides whether an open drawer blocks receipts. It starts at 0, so the test has to
  // switch it on.
  EXPECT_EQ(rv(*app_, "Preset_Read_Flags", {Variant::i4(5), flag}), 0);
  EXPECT_EQ(cellText(flag), "0");
  EXPECT_EQ(rv(*app_, "Preset_Write_Flags", {Variant::i4(5), text("1")}), 0);
  EXPECT_EQ(rv(*app_, "App_AperturaCassetto", {Variant::i2(1)}), 0);
  EXPECT_EQ(rv(*app_, "App_AperturaScontrino", {Variant::i2(1), text(""), text("")}), 8);
  EXPECT_EQ(appStatus().reason, "28");
  // The block belongs to the register, not to one control: the fiscal printer refuses too, with
  // its own error number.
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 5);
}

TEST_F(AppReceipts, PresettingTablesReadWriteAndCheck) {
  Variant mode = outText();
  EXPECT_EQ(rv(*app_, "Preset_Read_ValoriNumerici", {Variant::i4(362), mode}), 0);
  EXPECT_EQ(cellText(mode), "0");  // fiscal working mode
  EXPECT_EQ(rv(*app_, "Preset_Write_ValoriNumerici", {Variant::i4(362), text("1")}), 0);
  EXPECT_EQ(rv(*app_, "Preset_Read_ValoriNumerici", {Variant::i4(362), mode}), 0);
  EXPECT_EQ(cellText(mode), "1");
  EXPECT_EQ(rv(*app_, "Preset_Write_ValoriNumerici", {Variant::i4(362), text("7")}), 8);
  Variant a = outText(), b = outText();
  // The check returns the current value and the allowed range. The value is still 1, so the
  // refused 7 changed nothing.
  EXPECT_EQ(rv(*app_, "Preset_Check_ValoriNumerici", {Variant::i4(362), a, b}), 0);
  EXPECT_EQ(cellText(a) + ";" + cellText(b), "1;0-2");
  EXPECT_EQ(rv(*app_, "Preset_Write_Descrittori", {Variant::i4(11), text("CASH")}), 0);
  Variant d = outText();
  EXPECT_EQ(rv(*app_, "Preset_Read_Descrittori", {Variant::i4(11), d}), 0);
  EXPECT_EQ(cellText(d), "CASH");
  // An entry that does not exist is refused with 8, not answered with an empty text.
  EXPECT_EQ(rv(*app_, "Preset_Read_Descrittori", {Variant::i4(999), d}), 8);
  EXPECT_EQ(rv(*app_, "Preset_Write_Totalizzatori", {Variant::i4(1), text("5")}), 8);  // read-only
  EXPECT_EQ(rv(*app_, "Preset_Read_Data", {Variant::i4(1), d}), 0);
  // The expected date is a constant, so the register's date must not follow the system clock in
  // these tests.
  EXPECT_EQ(cellText(d), "15/01/2024");
}

}  // namespace
}  // namespace vok::sim::testing
