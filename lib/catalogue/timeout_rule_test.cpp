// Time-outs of command lines through GetTimeOutForCommand, with the Controls settings in a
// private registry.
#include "lib/catalogue/vokgen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/testing.h"

namespace {

// Registry key under LocalMachine that the fixture creates and fills; the time-out rule is
// expected to read its settings from here.
constexpr const char* kControlsKey = "Software\\Moravel Quadrix\\VOK Manager\\Controls";
// The names clearSettings deletes between cases. A setting used in a case but missing from this
// array would stay in the registry and change the results of the cases after it.
constexpr const char* kControlNames[] = {"FiscalTimeout", "VokTimeout", "MaxDailyClose",
                                         "MaxDailyTicket", "DailyReportTimeout"};

struct Setting {
  const char* name;
  uint32_t value;
};

// One row of a table test: the settings to write first, then the line to time and the expected
// milliseconds. A setting not named in the row is absent from the registry, which is not the same
// as being set to the default.
struct Case {
  std::string line;
  std::vector<Setting> settings;
  uint32_t expected;
};

// Gives each test a registry of its own and a fresh copy of the command list. registry_ is a
// member, so it is constructed before SetUp creates the Controls key and still stands while the
// test body runs.
class CatalogueTimeOut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vok::reg::createKey(vok::reg::Hive::LocalMachine, kControlsKey));
    list_.resize(GetCommandNumber());
    ASSERT_EQ(GetCommandList(list_.data()), 0);
  }

  void setNumber(const char* name, uint32_t value) {
    ASSERT_TRUE(vok::reg::setValue(vok::reg::Hive::LocalMachine, kControlsKey,
                                   vok::reg::numberValue(name, value)));
  }

  // Writes a value of a chosen kind from raw bytes, for settings that are not stored as numbers.
  void setRaw(const char* name, uint32_t kind, std::string bytes) {
    ASSERT_TRUE(vok::reg::setValue(vok::reg::Hive::LocalMachine, kControlsKey,
                                   vok::reg::Value{name, kind, std::move(bytes)}));
  }

  void clearSettings() {
    // The result is dropped because a name that the previous case did not set has nothing to
    // delete.
    for (const char* name : kControlNames) {
      (void)vok::reg::deleteValue(vok::reg::Hive::LocalMachine, kControlsKey, name);
    }
  }

  uint32_t timeOut(const std::string& line) {
    return GetTimeOutForCommand(list_.data(), line.c_str());
  }

  // Each case starts from no settings at all.
  void check(std::initializer_list<Case> cases) {
    // The trace names the command line in a failure message, since all rows of a table share the
    // same EXPECT_EQ.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line);
      clearSettings();
      for (const Setting& s : c.settings) setNumber(s.name, s.value);
      EXPECT_EQ(timeOut(c.line), c.expected);
    }
  }

  vok::testing::ScopedRegistry registry_;
  std::vector<CommandEntry> list_;
};

// The result is the larger of VokTimeout and 3000: 2999 gives 3000 and 3001 stays 3001. The row
// with FiscalTimeout 90000 shows that the other setting has no say for these types, and getkeypos
// that the name is matched without regard to case.
TEST_F(CatalogueTimeOut, GeneralOutputQueryAndPresetCommandsUseVokTimeoutWithAFloorOf3000) {
  check({
      {"GETFISSTATUS", {{"VokTimeout", 1000}}, 3000},
      {"GETFISSTATUS", {}, 3000},
      {"GETFISSTATUS", {{"VokTimeout", 7000}, {"FiscalTimeout", 90000}}, 7000},
      {"CONFIG;1;", {{"VokTimeout", 5000}}, 5000},
      {"SHOWOPERATOR;a;b", {{"VokTimeout", 3001}}, 3001},
      {"SETDATE;01012009;1200", {{"VokTimeout", 2999}}, 3000},
      {"getkeypos", {{"VokTimeout", 4500}}, 4500},
  });
}

// Here the floor is 4000 and VokTimeout is ignored. E_MULTIPLETICKET belongs in this table because
// the catalogue types it CT_FISCAL in spite of its E_ prefix.
TEST_F(CatalogueTimeOut, FiscalCommandsUseFiscalTimeoutWithAFloorOf4000) {
  check({
      {"SALE;a;100;1;;;;", {{"FiscalTimeout", 2500}}, 4000},
      {"SALE;a;100;1;;;;", {}, 4000},
      {"SALE;a;100;1;;;;", {{"FiscalTimeout", 9000}, {"VokTimeout", 20000}}, 9000},
      {"E_MULTIPLETICKET;1", {{"FiscalTimeout", 100}}, 4000},
      {"E_MULTIPLETICKET;1", {{"FiscalTimeout", 12000}}, 12000},
      {"PRINTRECOVERY", {{"FiscalTimeout", 6000}}, 6000},
  });
}

// The floor applies before the multiplication: with no setting, 0 becomes 4000 and 8 * 4000 gives
// 32000. Multiplying first would leave 0 and end at 4000.
TEST_F(CatalogueTimeOut, AbortsAndSlipCloseWaitEightFiscalTimeouts) {
  check({
      {"SLIPCLOSE;1", {{"FiscalTimeout", 5000}}, 40000},
      {"slipclose;1", {{"FiscalTimeout", 5000}}, 40000},
      {"EJREADABORT", {}, 32000},
      {"FISPRINTABORT", {{"FiscalTimeout", 6000}}, 48000},
      // 32-bit unsigned arithmetic: 8 * 2^29 wraps to 0.
      {"FISPRINTABORT", {{"FiscalTimeout", 0x20000000}}, 0},
  });
}

// These reports take a constant: 10 seconds, 60 seconds and 30 minutes. A FiscalTimeout of 99999
// neither raises nor lowers it.
TEST_F(CatalogueTimeOut, FixedReportTimeouts) {
  check({
      {"FISCALREPORT", {{"FiscalTimeout", 99999}}, 10000},
      {"TECNICALREPORT", {{"FiscalTimeout", 99999}}, 60000},
      {"E_PRINT_X_REPORT;1", {{"FiscalTimeout", 99999}}, 1800000},
      {"E_PRINT_Z_REPORT;0", {}, 1800000},
  });
}

// With n = last - first + 1, the expected values fit (n % 100 + 2n + 10) * 1000. Closes 1 to 3
// give (3 + 6 + 10) * 1000 = 19000, and 1 to 100 give (0 + 200 + 10) * 1000 = 210000. For 10 to 5,
// n is 2^32 - 4, whose remainder is 92, so the sum wraps to 92 - 8 + 10 = 94. Two empty fields
// read as 0 and 0, which makes n = 1.
TEST_F(CatalogueTimeOut, ClosesReportCountsTheClosesBetweenTwoNumbers) {
  check({
      {"FZREPORT;5;5", {}, 13000},
      {"FZREPORT;1;100", {}, 210000},
      {"FZREPORT; 1;+3", {}, 19000},
      {"FZREPORT;1x;150abc", {}, (50 + 300 + 10) * 1000},
      // n = 0, and a negative n computed in 32-bit unsigned arithmetic.
      {"FZREPORT;5;4", {}, 10000},
      {"FZREPORT;10;5", {}, 94000},
      // Missing fields fall back to FiscalTimeout, without a floor.
      {"FZREPORT;5", {{"FiscalTimeout", 7000}}, 7000},
      {"FZREPORT", {{"FiscalTimeout", 7000}}, 7000},
      {"FZREPORT;;", {}, 13000},
  });
}

// DATEREPORT with MaxDailyClose unset: 60000 per day.
TEST_F(CatalogueTimeOut, DateReportCountsCalendarDays) {
  // The days are the difference of the dates, at least 1, times MaxDailyClose, at least 30, times
  // 2000 ms. From 1 to 31 January is 30 days, so a setting of 40 gives 2400000 while 20 is raised
  // to 30. The February rows cover the leap year rules: 2000 has a 29 February, 1900 has none.
  check({
      {"DATEREPORT;01012009;01012009", {}, 60000},
      {"DATEREPORT;01012009;31012009", {{"MaxDailyClose", 40}}, 30u * 40 * 2000},
      {"DATEREPORT;01012009;31012009", {{"MaxDailyClose", 20}}, 30u * 30 * 2000},
      {"DATEREPORT;31012009;01022009", {}, 60000},
      {"DATEREPORT;28022008;01032008", {}, 2 * 60000},
      {"DATEREPORT;28022009;01032009", {}, 1 * 60000},
      {"DATEREPORT;28022000;01032000", {}, 2 * 60000},
      {"DATEREPORT;28021900;01031900", {}, 1 * 60000},
      {"DATEREPORT;01012008;01012009", {}, 366 * 60000},
      {"DATEREPORT;01012009;01012010", {}, 365 * 60000},
      {"DATEREPORT;31121999;01012000", {}, 1 * 60000},
      {"DATEREPORT;29022008;01032012", {}, (366 + 365 + 365 + 365 + 1) * 60000},
      // A second date before the first counts as one day.
      {"DATEREPORT;31012009;01012009", {}, 60000},
      {"DATEREPORT;01012010;01012009", {{"MaxDailyClose", 40}}, 80000},
      // Dates read with blanks and trailing text, as the C library reads numbers.
      {"DATEREPORT; 1 12009;03012009;x", {}, 2 * 60000},
  });
}

// An impossible date counts like a missing one: day 32, month 13, 29 February 2009 and day 0 all
// end at the plain FiscalTimeout. The last row has no setting, so its fallback is 0.
TEST_F(CatalogueTimeOut, DateReportWithoutTwoDatesFallsBackToFiscalTimeout) {
  check({
      {"DATEREPORT;01012009", {{"FiscalTimeout", 7000}}, 7000},
      {"DATEREPORT", {{"FiscalTimeout", 7000}}, 7000},
      {"DATEREPORT;;;", {{"FiscalTimeout", 7000}}, 7000},
      {"DATEREPORT;32012009;01022009", {{"FiscalTimeout", 7000}}, 7000},
      {"DATEREPORT;01132009;01022009", {{"FiscalTimeout", 7000}}, 7000},
      {"DATEREPORT;29022009;01032009", {{"FiscalTimeout", 7000}}, 7000},
      {"DATEREPORT;01012009;00022009", {}, 0},
  });
}

TEST_F(CatalogueTimeOut, JournalPrintCountsTheDaysOfFields3And4) {
  // One day at the floor of 500 for MaxDailyTicket, 2000 ms each: 1000000. A setting of 600
  // exceeds the floor and 100 does not. An empty or blank second date counts as one day, whereas a
  // missing field or 31 February falls back to FiscalTimeout.
  constexpr uint32_t kOneDay = 500 * 2000;
  check({
      {"EJPRINT;3;01022009; ;10;20;0;0", {}, kOneDay},
      {"EJPRINT;3;01022009;;10;20;0;0", {}, kOneDay},
      {"EJPRINT;3;01022009; ;10;20;0;0", {{"DailyReportTimeout", 1200000}}, 1200000},
      {"EJPRINT;3;01022009; ;10;20;0;0", {{"DailyReportTimeout", 500000}}, kOneDay},
      // A negative lower bound never raises the time-out.
      {"EJPRINT;3;01022009; ;10;20;0;0", {{"DailyReportTimeout", 0xFFFFFFFF}}, kOneDay},
      {"EJPRINT;3;01022009;05022009;10;20;0;0", {{"MaxDailyTicket", 600}}, 4u * 600 * 2000},
      {"EJPRINT;3;01022009;05022009;10;20;0;0", {{"MaxDailyTicket", 100}}, 4 * kOneDay},
      {"EJPRINT;3;05022009;01022009;10;20;0;0", {}, kOneDay},
      {"EJPRINT;3;01022009", {{"FiscalTimeout", 7000}}, 7000},
      {"EJPRINT;3;01022009;31022009;;;;", {{"FiscalTimeout", 7000}}, 7000},
  });
}

// E_PAYMENT and E_PAYMENTCLIENTACCOUNT wait ten times FiscalTimeout, but E_PAYMENT_CANCEL does
// not, so the names are compared whole. "SALE " with a trailing blank is an unknown name and loses
// the floor of 4000 that SALE has.
TEST_F(CatalogueTimeOut, ECommandsOtherReportsAndUnknownNamesUseFiscalTimeoutWithoutFloor) {
  check({
      {"E_PAYMENT;1;2;a;b", {{"FiscalTimeout", 2500}}, 25000},
      {"E_PAYMENTCLIENTACCOUNT;1;2;a;b;3", {{"FiscalTimeout", 2500}}, 25000},
      {"E_PAYMENT;1;2;a;b", {}, 0},
      {"E_SALE;;;;;;;;;;;;;", {{"FiscalTimeout", 2500}}, 2500},
      {"E_PAYMENT_CANCEL;1;2;a;b", {{"FiscalTimeout", 2500}}, 2500},
      {"E_PRINTRECOVERY", {}, 0},
      {"RESETREPORT", {{"FiscalTimeout", 2500}, {"VokTimeout", 9000}}, 2500},
      {"NOSUCHCOMMAND;1", {{"FiscalTimeout", 2500}}, 2500},
      {"SALE ;1", {{"FiscalTimeout", 2500}}, 2500},
      {"", {{"FiscalTimeout", 2500}}, 2500},
  });
}

TEST_F(CatalogueTimeOut, NullArgumentsCountAsANameNotInTheList) {
  // 2500 lies below the fiscal floor, so getting it back unchanged proves that SALE was not
  // recognised through the null list.
  setNumber("FiscalTimeout", 2500);
  EXPECT_EQ(GetTimeOutForCommand(list_.data(), nullptr), 2500u);
  EXPECT_EQ(GetTimeOutForCommand(nullptr, "SALE;1"), 2500u);
}

TEST_F(CatalogueTimeOut, ReadsAtMost511CharactersOfTheLine) {
  // The head has 10 characters. With 499 blanks the separator is character 510 and the digit 511,
  // so n = 5 and the result is 25000. Each further blank pushes one more character past the limit.
  setNumber("FiscalTimeout", 7000);
  const std::string head = "FZREPORT;1";
  // Field 3 ends with the 511th character: read whole.
  EXPECT_EQ(timeOut(head + std::string(499, ' ') + ";5"), 25000u);
  // Its digit is the 512th character: field 3 is read as empty, n = 0.
  EXPECT_EQ(timeOut(head + std::string(500, ' ') + ";5"), 10000u);
  // Its separator is the 512th character: field 3 is missing.
  EXPECT_EQ(timeOut(head + std::string(501, ' ') + ";5"), 7000u);
}

TEST_F(CatalogueTimeOut, TextAndBinaryValuesContributeTheirFirstFourBytes) {
  // The explicit length keeps the zero bytes inside the string. The first four bytes are read
  // lowest first, 0x00001388 = 5000, and the fifth is ignored.
  setRaw("FiscalTimeout", vok::reg::kBinary, std::string("\x88\x13\x00\x00\x01", 5));
  EXPECT_EQ(timeOut("SALE"), 5000u);
  // E_SALE has no floor or factor, so the four bytes of "ABCD" come back as they are.
  setRaw("FiscalTimeout", vok::reg::kSz, "ABCDEF");
  EXPECT_EQ(timeOut("E_SALE"), 0x44434241u);
  setRaw("VokTimeout", vok::reg::kSz, std::string("\x70\x17\x00\x00", 4));
  EXPECT_EQ(timeOut("GETDATE"), 6000u);
}

TEST_F(CatalogueTimeOut, SettingsAreReadAfreshOnEveryCall) {
  setNumber("FiscalTimeout", 5000);
  EXPECT_EQ(timeOut("SALE"), 5000u);
  setNumber("FiscalTimeout", 6000);
  EXPECT_EQ(timeOut("SALE"), 6000u);
  // With the value gone the setting counts as 0 again and the floor of 4000 shows, not the 6000
  // read before.
  clearSettings();
  EXPECT_EQ(timeOut("SALE"), 4000u);
}

// Stands outside the fixture because SetUp would create the key. Each rule then works from zeros:
// the floors of 4000 and 3000, a bare 0 for E_SALE, and 2 days * 30 * 2000 = 120000 for the
// report.
TEST(CatalogueTimeOutWithoutKey, AMissingControlsKeyCountsAsZero) {
  vok::testing::ScopedRegistry registry;
  std::vector<CommandEntry> list(GetCommandNumber());
  ASSERT_EQ(GetCommandList(list.data()), 0);
  EXPECT_EQ(GetTimeOutForCommand(list.data(), "SALE"), 4000u);
  EXPECT_EQ(GetTimeOutForCommand(list.data(), "GETDATE"), 3000u);
  EXPECT_EQ(GetTimeOutForCommand(list.data(), "E_SALE"), 0u);
  EXPECT_EQ(GetTimeOutForCommand(list.data(), "DATEREPORT;01012009;03012009"), 120000u);
}

}  // namespace
