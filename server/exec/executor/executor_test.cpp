// The command executor against scripted controls: the outcome rules, the time-outs, the
// retry rule, the returned data, the commands without a method call, the top-up and
// chip-card commands.
#include "server/exec/executor/executor.h"

#include <gtest/gtest.h>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "server/exec/executor/executor_test_support.h"
#include "server/exec/executor/returned_data.h"

namespace vok::exec::testing {
namespace {

using codes::Slot;
using com::Variant;

// The plain sale line reused by the outcome, retry and time-out tests. It reaches the fiscal
// printer's Vendita, so a test sets what the device answers by scripting that one method and then
// checks the code the executor makes of it.
constexpr std::string_view kSale = "SALE;ARTICOLO;100;1;;;;";

// The two rules differ only in their base and limit. A value already at or above the base passes
// unchanged, a smaller one has the base added, and -1 to -5 have fixed codes that both rules
// share. So 11 gives 1011 or 3011, while 1000 stays 1000 by the first rule and becomes 4000 by the
// second.
TEST(ResultRules, DeviceValuesMapByThe1000AndThe3000Rule) {
  struct Case {
    int32_t value, by1000, by3000;
  };
  // The fixed codes do not follow the order of the values: -2 gives 2004 and -3 gives 2003. From
  // -6 on the plain addition applies again, 1000 - 6 = 994 and 3000 - 6 = 2994. The rows 999,
  // 1000, 2999 and 3000 stand on both sides of each limit.
  const Case cases[] = {{0, 0, 0},          {-1, 2002, 2002},   {-2, 2004, 2004},
                        {-3, 2003, 2003},   {-4, 2005, 2005},   {-5, 2009, 2009},
                        {11, 1011, 3011},   {1, 1001, 3001},    {-6, 994, 2994},
                        {999, 1999, 3999},  {1000, 1000, 4000}, {2999, 2999, 5999},
                        {3000, 3000, 3000}, {3065, 3065, 3065}};
  for (const Case& c : cases) {
    EXPECT_EQ(codes::map1000(c.value), c.by1000) << c.value;
    EXPECT_EQ(codes::map3000(c.value), c.by3000) << c.value;
  }
  // The data flag is independent of the code: success with data is 0x10000, and an error code can
  // carry the flag as well. A caller therefore has to take the word apart with codeOf and hasData
  // and cannot compare it with 0 to detect success.
  EXPECT_EQ(codes::resultWord(1011, false), 1011u);
  EXPECT_EQ(codes::resultWord(0, true), 0x10000u);
  EXPECT_TRUE(codes::hasData(codes::resultWord(1003, true)));
  EXPECT_EQ(codes::codeOf(codes::resultWord(1003, true)), 1003);
}

// Retryable codes are a list with gaps, not a range: 1011 and 1013 are in it, 1012 and 1014 are
// not. 1001 is absent too, because the lost connection has its own repeat rule in the executor.
TEST(ResultRules, RetryableAndConfirmationCodes) {
  for (int32_t c : {1002, 1006, 1007, 1011, 1013, 1015, 1020, 1025, 1050, 1051, 1052, 1061, 1062,
                    2003, 2004, 2009})
    EXPECT_TRUE(codes::isRetryable(c)) << c;
  for (int32_t c : {0, 11, 1001, 1003, 1008, 1012, 1014, 1026, 1053, 2000, 2002, 2005, 2008})
    EXPECT_FALSE(codes::isRetryable(c)) << c;
  // The samples sit on the edges of the confirmation codes: 1005 is out and 1006 in, 1017 in and
  // 1018 out, 1060 out and 1061 in, 1999 in and 2000 out. Moving an edge by one makes one of these
  // two lines fail.
  for (int32_t c : {1006, 1011, 1017, 1061, 1062, 1999}) EXPECT_TRUE(codes::isConfirmation(c)) << c;
  for (int32_t c : {1005, 1018, 1060, 2000}) EXPECT_FALSE(codes::isConfirmation(c)) << c;
}

class ExecutorTest : public ExecutorFixture {
 protected:
  // The base fixture is set up first because add() and the log belong to it. With NumRetryCmd at 0
  // a test sees exactly one device call per line unless it raises the number itself, and TimeOut
  // must exist as a property so that the executor's writes are recorded.
  void SetUp() override {
    ExecutorFixture::SetUp();
    ASSERT_TRUE(config::setNumRetryCmd(0));
    fiscal_ = &add(Slot::FiscalPrinter);
    fiscal_->property("TimeOut");
    log::serverLog().SetLogLevel(2);  // the time-out line is a level 2 line
  }
  void TearDown() override { log::serverLog().SetLogLevel(1); }
  // The TimeOut values written into a control, in order.
  static std::vector<int32_t> timeouts(const ScriptedControl& c) {
    std::vector<int32_t> out;
    // Property writes are recorded like method calls, under the property's name. An argument that
    // cannot be read as a number is kept as -1, so a wrong write shows up in the comparison and
    // does not vanish from the list.
    for (const auto& call : c.callsOf("TimeOut"))
      out.push_back(com::asInt32(call.args.at(0)).value_or(-1));
    return out;
  }

  // Refers to the control that add() returned and does not own it. It is null until SetUp has run.
  ScriptedControl* fiscal_ = nullptr;
};

TEST_F(ExecutorTest, AReturnValueBecomesItsCodeByThe1000Rule) {
  // The loop covers each branch of the rule through a real command: 11 is raised to 1011, -3 takes
  // its fixed code 2003, 0 stays success and 1045 passes unchanged. None of them carries data, so
  // the high half of the word stays 0.
  for (auto [value, expected] :
       {std::pair{11, 1011}, {-3, 2003}, {0, 0}, {1045, 1045}, {-5, 2009}}) {
    fiscal_->returns("Vendita", value);
    EXPECT_EQ(run(kSale), codes::resultWord(expected, false)) << value;
  }
  const auto calls = fiscal_->callsOf("Vendita");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].args.size(), 11u);
  EXPECT_EQ(calls[0].lookupLcid, com::LOCALE_USER_DEFAULT);
  EXPECT_EQ(calls[0].flags, com::DISPATCH_METHOD);
  // The time-out is written again for each line, not once per control: five sales leave five
  // writes of 6000.
  EXPECT_EQ(timeouts(*fiscal_), std::vector<int32_t>(5, 6000));
  for (std::string_view line :
       {"===== Start command execution ======", ">> ExecuteCommand : SALE;ARTICOLO;100;1;;;;",
        ">> Ocx Method     : Vendita", ">> Fisc./Gest. Command. Set timeout to 6000 ms.",
        ">> Return Code: 1011", ">> Return Code: 2003", "==================================="})
    EXPECT_TRUE(log_.has(line)) << line;
}

TEST_F(ExecutorTest, TheLogHasTheCommandBeforeTheDeviceCallAndItsResultAfterIt) {
  // The lines before the call reach the file before the device has it (a call that hangs or
  // crashes is named there); the rest when the command ends, before its caller hears of it.
  vok::testing::TempDir dir;
  const std::string path = dir.file("VOKServer.log");
  ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kLogServer));
  ASSERT_TRUE(config::setUseLog(true));
  ASSERT_TRUE(config::setFileLog(path));
  ASSERT_TRUE(log::serverLog().OpenLog());
  std::string atCall;
  // The scripted method reads the log file while the device call is still running, so atCall holds
  // just what had reached the disk by then. Text still sitting in a buffer would be missing from
  // it.
  fiscal_->method("Vendita", [&](std::span<Variant>) {
    (void)fs::readFile(path, atCall);
    return 0;
  });
  EXPECT_EQ(run(kSale), codes::resultWord(0, false));
  // The file is read before CloseLog, so the lines found in it were written out by the end of the
  // command and not by closing the log.
  std::string atEnd;
  (void)fs::readFile(path, atEnd);
  log::serverLog().CloseLog();
  EXPECT_NE(atCall.find(">> ExecuteCommand : SALE;ARTICOLO;100;1;;;;\r\n"), std::string::npos);
  EXPECT_NE(atCall.find(">> Ocx Method     : Vendita\r\n"), std::string::npos);
  EXPECT_EQ(atCall.find(">> Return Code: 0"), std::string::npos);
  // The search covers only what was added after the call began. Position 11 means that just eleven
  // characters precede the result text, so no other log line was written between the call and its
  // result.
  EXPECT_EQ(atEnd.substr(atCall.size()).find(">> Return Code: 0\r\n"), 11u) << atEnd;
  EXPECT_NE(atEnd.find("===================================\r\n", atCall.size()),
            std::string::npos);
}

TEST_F(ExecutorTest, EightOnAnApplicationCommandIsTheApplicationsStatus) {
  ScriptedControl& app = add(Slot::Application);
  app.property("TimeOut");
  app.returns("App_Vendita", 8);
  // The status method hands back its answer through by-reference arguments, which arrive in
  // reverse order as COM passes them: index 0 is the last parameter. The code is the number at the
  // start of the text, so "8 Comando non consentito" yields 8, and the 3000 rule makes it 3008.
  app.method("App_GetStatus", [](std::span<Variant> a) {
    ScriptedControl::fill(a[1], "8 Comando non consentito");
    return 0;
  });
  EXPECT_EQ(code("E_SALE;;;;;;;;;;;;;"), 3008);
  // The follow-up status query looks its name up with the system locale, whereas the sale's own
  // lookup uses the user locale. The single 6000 in the next check shows that the query writes no
  // time-out of its own.
  EXPECT_EQ(app.callsOf("App_GetStatus").at(0).lookupLcid, com::LOCALE_SYSTEM_DEFAULT);
  EXPECT_EQ(timeouts(app), std::vector<int32_t>{6000});

  // Eight on another command: the printer's status by the 1000 rule.
  ScriptedControl& printer = add(Slot::Printer);
  printer.method("GetStatus", [](std::span<Variant> a) {
    ScriptedControl::fill(a[0], "11 Manca carta");
    return 0;
  });
  fiscal_->returns("Vendita", 8);
  EXPECT_EQ(code(kSale), 1011);
  app.method("App_GetStatus", [](std::span<Variant>) { return -1; });
  EXPECT_EQ(code("E_SALE;;;;;;;;;;;;;"), 3001) << "an unanswered status is 1, by the 3000 rule";
}

// A 7 is replaced by the printer's paper status, and each way of not getting one has its own code:
// no printer control gives 2008, a status call that returns -1 counts as 1 and gives 1001, and a
// call that fails in the dispatch gives 2000. A readable "13" becomes 1013.
TEST_F(ExecutorTest, SevenIsThePrintersStatus) {
  fiscal_->returns("Vendita", 7);
  EXPECT_EQ(code(kSale), 2008) << "no printer control";
  ScriptedControl& printer = add(Slot::Printer);
  printer.method("GetStatus", [](std::span<Variant> a) {
    ScriptedControl::fill(a[0], "13");
    return 0;
  });
  EXPECT_EQ(code(kSale), 1013);
  printer.returns("GetStatus", -1);
  EXPECT_EQ(code(kSale), 1001);
  printer.failing("GetStatus", com::DISP_E_EXCEPTION);
  EXPECT_EQ(code(kSale), 2000) << "a status nobody could read is no success";
}

// The number of calls is NumRetryCmd plus one, since the setting counts repeats and not attempts.
// Both -1 and 1 end as 1001, although the 1000 rule alone would turn -1 into 2002, so the
// no-answer check has to come before the mapping.
TEST_F(ExecutorTest, NoAnswerIsCalledAgainAndEndsAsTheConnectionLoss) {
  struct Case {
    uint32_t numRetryCmd;
    int32_t value;
    size_t calls;
  };
  for (const Case& c :
       {Case{0, -1, 1}, Case{0, 1, 1}, Case{1, -1, 2}, Case{2, -1, 3}, Case{2, 1, 3}}) {
    ASSERT_TRUE(config::setNumRetryCmd(c.numRetryCmd));
    // The recorded calls are cleared for each case, because otherwise the count would include the
    // calls of the cases before it.
    fiscal_->clearCalls();
    fiscal_->returns("Vendita", c.value);
    EXPECT_EQ(code(kSale), 1001) << c.numRetryCmd << " " << c.value;
    const auto calls = fiscal_->callsOf("Vendita");
    ASSERT_EQ(calls.size(), c.calls) << c.numRetryCmd << " " << c.value;
    // Each repeat must carry the arguments of the first call. A call that consumed or altered its
    // arguments would send the register a different sale the second time.
    for (const auto& call : calls) {
      ASSERT_EQ(call.args.size(), calls[0].args.size());
      for (size_t i = 0; i < call.args.size(); ++i)
        EXPECT_EQ(com::asText(call.args[i]), com::asText(calls[0].args[i])) << "same arguments";
    }
  }
  // This log line carries the device's own value, -1, and not the 1001 the caller receives.
  EXPECT_TRUE(log_.has(">> Command: SALE, Return Code: -1"));

  // The register answers again within the allowance: the line succeeds.
  fiscal_->clearCalls();
  // The counter makes the first call return -1 and the next ones 0. NumRetryCmd is still 2 from
  // the last case, so three calls would be allowed; the two counted below show that the first real
  // answer ends the repeating.
  int answers = 0;
  fiscal_->method("Vendita", [&answers](std::span<Variant>) { return answers++ == 0 ? -1 : 0; });
  EXPECT_EQ(code(kSale), 0);
  EXPECT_EQ(fiscal_->callsOf("Vendita").size(), 2u);
}

TEST_F(ExecutorTest, StatusCommandsAndTheBadgeReadTakeNoAnswerAsTheirAnswer) {
  ScriptedControl& printer = add(Slot::Printer);
  ScriptedControl& clock = add(Slot::Clock);
  ScriptedControl& keySwitch = add(Slot::KeySwitch);
  ScriptedControl& customer = add(Slot::CustomerDisplay);
  ScriptedControl& operatorDisplay = add(Slot::OperatorDisplay);
  ScriptedControl& piggy = add(Slot::Piggy);
  struct Case {
    const char* line;
    ScriptedControl* control;
  };
  // Each status command is paired with the control it must reach. GETFISSTATUS asks the fiscal
  // printer and GETPRNSTATUS the printer, two different controls with a method of the same name.
  const Case cases[] = {{"GETFISSTATUS", fiscal_},   {"GETDSOSTATUS", &operatorDisplay},
                        {"GETDSYSTATUS", &customer}, {"GETKEYSTATUS", &keySwitch},
                        {"GETPRNSTATUS", &printer},  {"GETPIGSTATUS", &piggy},
                        {"GETCLKSTATUS", &clock}};
  // Both settings are tried because the exemption must hold in either: with 0 the line must not
  // fail with 1001, and with 2 the method must still be called just once.
  for (uint32_t retries : {0u, 2u}) {
    ASSERT_TRUE(config::setNumRetryCmd(retries));
    for (const Case& c : cases) {
      for (int32_t value : {-1, 1}) {
        c.control->clearCalls();
        c.control->returns("GetStatus", value);
        EXPECT_EQ(code(c.line), 0) << c.line << " " << value << " NumRetryCmd " << retries;
        EXPECT_EQ(c.control->callsOf("GetStatus").size(), 1u) << c.line;
      }
    }
  }
  // The badge reader: three empty tracks are its answer (with NumRetryCmd 0 the documented
  // rule gives 1001).
  ScriptedControl& badge = add(Slot::Badge);
  badge.returns("ReadBadge", 1);
  ASSERT_TRUE(config::setNumRetryCmd(2));
  EXPECT_EQ(run("READBADGE"), codes::resultWord(0, true));
  EXPECT_EQ(badge.callsOf("ReadBadge").size(), 1u);
  ASSERT_TRUE(config::setNumRetryCmd(0));
  EXPECT_EQ(code("READBADGE"), 1001);
}

TEST_F(ExecutorTest, ARetryableValueIsCalledAgainUpToNumRetryCmd) {
  ASSERT_TRUE(config::setNumRetryCmd(2));
  // The value returned is itself a retryable code, so the call is made once and repeated twice,
  // three in all. The last code is then handed to the caller, with no special code for exhausted
  // repeats.
  fiscal_->returns("Vendita", 1011);
  EXPECT_EQ(code(kSale), 1011);
  EXPECT_EQ(fiscal_->callsOf("Vendita").size(), 3u);
  fiscal_->clearCalls();
  fiscal_->returns("Vendita", 11);  // mapped to 1011, but the value itself is no retryable code
  EXPECT_EQ(code(kSale), 1011);
  EXPECT_EQ(fiscal_->callsOf("Vendita").size(), 1u);
  fiscal_->clearCalls();
  int answers = 0;
  // Codes of the 2000 range are repeated as well: 2009 on the first call, success on the second,
  // and the caller sees only the 0.
  fiscal_->method("Vendita", [&answers](std::span<Variant>) { return answers++ == 0 ? 2009 : 0; });
  EXPECT_EQ(code(kSale), 0);
  EXPECT_EQ(fiscal_->callsOf("Vendita").size(), 2u);
}

TEST_F(ExecutorTest, FailedCallsAndMissingControls) {
  // This line has to run before Vendita is scripted, since it relies on the control not knowing
  // the method. The lookup failure and the failing call below both end as 2000 and differ only in
  // the log text.
  EXPECT_EQ(code(kSale), 2000) << "no method Vendita";
  EXPECT_TRUE(log_.has("Invoke() error: Unknow error code"));
  fiscal_->failing("Vendita", com::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(code(kSale), 2000);
  EXPECT_TRUE(log_.has("Invoke() error: DISP_E_TYPEMISMATCH: 0"));
  EXPECT_EQ(code("NOSUCHCOMMAND;1"), 2000);
  EXPECT_EQ(code("SHOWOPERATOR;1;testo"), 2000) << "no operator display";
  EXPECT_EQ(code("CONFIG;1;2"), 0) << "nothing to execute";

  // The selector's control is missing: 2008; the customer display's own call works.
  ScriptedControl& display = add(Slot::CustomerDisplay);
  // The last field of SHOWCLIENT chooses the control: 0 is the customer display itself, 1 needs
  // another control that is absent here. The single WriteText call counted below belongs to the
  // second line, so the refused one never reached the display.
  display.returns("WriteText", 0);
  EXPECT_EQ(code("SHOWCLIENT;1;testo;1"), 2008);
  EXPECT_EQ(code("SHOWCLIENT;1;testo;0"), 0);
  EXPECT_EQ(display.callsOf("WriteText").size(), 1u);
}

TEST_F(ExecutorTest, AControlThatIsNotReadyIsNotedWhenThereAreNoRetries) {
  fiscal_->returns("Vendita", 0);
  devices_.statuses[3] = devices::kStatusConnectFailed;
  // The stored connection status only produces a log line and does not stop the call. With
  // NumRetryCmd at 1 the same state logs nothing, which is why the count stays at 1 after the
  // second sale.
  EXPECT_EQ(code(kSale), 0) << "the execution goes on";
  EXPECT_EQ(log_.count("--> OCX Control is not ready! Try to reconnect..."), 1u);
  ASSERT_TRUE(config::setNumRetryCmd(1));
  EXPECT_EQ(code(kSale), 0);
  EXPECT_EQ(log_.count("--> OCX Control is not ready! Try to reconnect..."), 1u);
}

TEST_F(ExecutorTest, ReportTimeOutIsRememberedForThePrintRecovery) {
  fiscal_->returns("Fisc_TrendNZ", 0);
  int recovery = 11;
  // The variable is captured by reference, so the test changes the recovery's answer between lines
  // without scripting the method again.
  fiscal_->method("RestartAnomaliaCarta", [&recovery](std::span<Variant>) { return recovery; });
  EXPECT_EQ(code("FZREPORT;5;5"), 0);
  EXPECT_EQ(executor_.rememberedLongTimeout(), 13000u);
  EXPECT_EQ(code("PRINTRECOVERY"), 1011);
  EXPECT_EQ(executor_.rememberedLongTimeout(), 13000u) << "kept while the recovery fails";
  recovery = 0;
  EXPECT_EQ(code("PRINTRECOVERY"), 0);
  EXPECT_EQ(executor_.rememberedLongTimeout(), 0u);
  EXPECT_EQ(code("PRINTRECOVERY"), 0);
  // The writes in order: 13000 for the report, 13000 for the failed recovery, 13000 for the
  // successful one, which takes the remembered value before clearing it, and the ordinary 6000 for
  // the last, when nothing is remembered any more.
  EXPECT_EQ(timeouts(*fiscal_), (std::vector<int32_t>{13000, 13000, 13000, 6000}));
  EXPECT_TRUE(log_.has(">> Fisc./Gest. Command. Set timeout to 13000 ms."));

  // Other catalogue commands take their catalogue time-out without it being remembered.
  fiscal_->returns("PrintUserInfo", 0);
  EXPECT_EQ(code("TECNICALREPORT"), 0);
  EXPECT_EQ(timeouts(*fiscal_).back(), 60000);
  EXPECT_EQ(executor_.rememberedLongTimeout(), 0u);
}

TEST_F(ExecutorTest, FiscalStatusBecomesItsText) {
  std::string text;
  // The return value 43 is the status itself and is not treated as an error: the result code is 0
  // and the number opens the text. Without a device text it stands alone, otherwise a comma and a
  // space separate the two.
  fiscal_->method("GetStatus", [&text](std::span<Variant> a) {
    ScriptedControl::fill(a[0], text);
    return 43;
  });
  EXPECT_EQ(run("GETFISSTATUS"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "43");
  text = "Scontrino non fiscale aperto";
  EXPECT_EQ(run("GETFISSTATUS"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "43, Scontrino non fiscale aperto");
  EXPECT_TRUE(log_.has(">> ExtraInfo : 43, Scontrino non fiscale aperto"));
  text = std::string(100, 'x');
  (void)run("GETFISSTATUS");
  // The limit applies to the whole text put into ExtraInfo, the number and its separator included,
  // and not to the device's part alone.
  EXPECT_EQ(extra().size(), 63u) << "the status text is a string of 64 bytes";
  // A status command whose text the device fills and whose return value is 0.
  ScriptedControl& display = add(Slot::OperatorDisplay);
  display.returns("GetStatus", 0);
  EXPECT_EQ(run("GETDSOSTATUS"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "0") << "an empty status text reads 0";
}

TEST_F(ExecutorTest, BadgeTracksAndTheirEmptyForm) {
  ASSERT_TRUE(config::setNumRetryCmd(1));
  ScriptedControl& badge = add(Slot::Badge);
  // With one retry configured, a return of 1 counts as a valid reading of nothing. The data flag
  // is set although the text is empty, and the separators are left out when no track has content.
  badge.returns("ReadBadge", 1);
  EXPECT_EQ(run("READBADGE"), codes::resultWord(0, true)) << "three empty tracks";
  EXPECT_EQ(extra(), "");
  badge.method("ReadBadge", [](std::span<Variant> a) {
    // Index 2 is the first parameter and index 0 the last, so the text T3-T2-T1 lists the tracks
    // from the last parameter back to the first.
    ScriptedControl::fill(a[2], "T1");
    ScriptedControl::fill(a[1], "T2");
    ScriptedControl::fill(a[0], "T3");
    return 0;
  });
  EXPECT_EQ(run("READBADGE"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "T3-T2-T1");
}

TEST_F(ExecutorTest, ReturnedDataOfTheOtherShapes) {
  ScriptedControl& clock = add(Slot::Clock);
  // The day and the month differ on purpose, so the expected 01/02/2009 proves that the day comes
  // first.
  clock.method("GetDate", [](std::span<Variant> a) {
    *a[0].dateRef() = *com::dateFromParts({2009, 2, 1});
    return 0;
  });
  EXPECT_EQ(run("GETDATE"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "01/02/2009");

  ScriptedControl& drawer = add(Slot::Drawer);
  drawer.method("GetDRWStatus", [](std::span<Variant> a) {
    *a[0].i2Ref() = 1;
    return 0;
  });
  EXPECT_EQ(run("GETDRWSTATUS;1;0"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "1");

  ScriptedControl& app = add(Slot::Application);
  app.method("App_GetStatus", [](std::span<Variant> a) {
    ScriptedControl::fill(a[2], "1");
    ScriptedControl::fill(a[1], "41");
    ScriptedControl::fill(a[0], "Pronto");
    return 0;
  });
  // E_GETSTATUS makes this second method call besides the status itself, so it needs a scripted
  // answer too.
  app.returns("Preset_Read_ValoriNumerici", 0);
  EXPECT_EQ(run("E_GETSTATUS"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "1;41;Pronto");
  // The recorded name is in capitals while the method was scripted in mixed case, so the scripted
  // control matches names without regard to case.
  EXPECT_EQ(app.calls().front().name, "PRESET_READ_VALORINUMERICI")
      << "the working mode is read first";

  // The checks of totalizers and numeric values answer two texts after their number.
  app.method("Preset_Check_Totalizzatori", [](std::span<Variant> a) {
    ScriptedControl::fill(a[1], "TOT1");
    ScriptedControl::fill(a[0], "1500");
    return 0;
  });
  EXPECT_EQ(run("E_PRESET;0;TOT;1;"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "TOT1;1500");

  fiscal_->method("SlipPrinter_ReadWriteInfo", [](std::span<Variant> a) {
    // The loop numbers the parameters in their declared order by undoing the reversal: p1 goes to
    // index 7 and p8 to index 0. The answer then shows that only parameters 2 to 6 are returned,
    // without the first and the last two.
    for (size_t p = 1; p <= 8; ++p) ScriptedControl::fill(a[8 - p], "p" + std::to_string(p));
    return 0;
  });
  EXPECT_EQ(run("SLIPDOCINFO;1;a;b;c;d;e"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "p2;p3;p4;p5;p6");

  // A method without returned data leaves ExtraInfo empty and the flag off.
  fiscal_->returns("Fisc_Apertura", 0);
  EXPECT_EQ(run("FISCALOPEN"), codes::resultWord(0, false));
  EXPECT_EQ(extra(), "");
}

TEST_F(ExecutorTest, ExtraInfoKeepsAtMost511Characters) {
  fiscal_->method("GetRegister", [](std::span<Variant> a) {
    // The device gives 600 characters. The excess is cut off without an error: the code stays 0
    // and the data flag stays set.
    ScriptedControl::fill(a[0], std::string(600, 'r'));
    return 0;
  });
  EXPECT_EQ(run("GETINFO;10"), codes::resultWord(0, true));
  EXPECT_EQ(extra().size(), ExtraInfo::kMaxChars);
}

TEST_F(ExecutorTest, LogoAlignmentIsWrittenBeforeTheCall) {
  fiscal_->property("printAlignLogo");
  fiscal_->returns("Intestazione", 0);
  // The last two fields work together: the first says whether there is a logo, the second gives
  // its alignment. Alignment 2 is written as it is, 7 is replaced by 0, and with the logo field at
  // 0 even a valid 2 causes no write.
  EXPECT_EQ(code("PRESETTING;1;1;RIGA;0;0;1;2"), 0);
  ASSERT_EQ(fiscal_->callsOf("printAlignLogo").size(), 1u);
  EXPECT_EQ(fiscal_->value("printAlignLogo").vt(), com::VT_I2);
  EXPECT_EQ(com::asInt32(fiscal_->value("printAlignLogo")), 2);
  EXPECT_EQ(code("PRESETTING;1;1;RIGA;0;0;1;7"), 0);
  EXPECT_EQ(com::asInt32(fiscal_->value("printAlignLogo")), 0)
      << "values other than 1 to 3 become 0";
  EXPECT_EQ(code("PRESETTING;1;1;RIGA;0;0;0;2"), 0);
  EXPECT_EQ(fiscal_->callsOf("printAlignLogo").size(), 2u) << "no logo: nothing written";
}

TEST_F(ExecutorTest, JournalReadFlagFollowsTheLastLine) {
  fiscal_->returns("Fisc_EJ_Read", 0);
  fiscal_->returns("Fisc_Apertura", 0);
  EXPECT_EQ(code("EJREAD;1;01012009;01012009;;;;"), 0);
  // The flag describes the last line only: any other command clears it, as FISCALOPEN does below.
  // Whoever needs it must read it before the next line is executed.
  EXPECT_TRUE(executor_.journalReadLast());
  EXPECT_EQ(code("FISCALOPEN"), 0);
  EXPECT_FALSE(executor_.journalReadLast());
}

TEST_F(ExecutorTest, PropertyCommandsAndSetSlip) {
  fiscal_->property("StampaDifferita");
  EXPECT_EQ(run("SETPRINTPOST;1"), codes::resultWord(0, false));
  // The variant type is part of the contract with the control: this property gets a boolean, while
  // OnOffRispostaImmediata below gets a 16-bit integer, although both commands send the same text
  // "1".
  EXPECT_EQ(fiscal_->value("StampaDifferita").vt(), com::VT_BOOL);
  EXPECT_EQ(com::asBool(fiscal_->value("StampaDifferita")), true);
  EXPECT_TRUE(executor_.printPostponed());
  EXPECT_EQ(code("ONOFFRESPONSE;1"), 1002) << "no such property";
  fiscal_->property("OnOffRispostaImmediata");
  EXPECT_EQ(code("ONOFFRESPONSE;1"), 0);
  EXPECT_EQ(fiscal_->value("OnOffRispostaImmediata").vt(), com::VT_I2);
  EXPECT_EQ(com::asInt32(fiscal_->value("OnOffRispostaImmediata")), 1);
  EXPECT_EQ(code("ONOFFRESPONSE;0"), 0);
  EXPECT_EQ(com::asInt32(fiscal_->value("OnOffRispostaImmediata")), 0);

  fiscal_->clearCalls();
  EXPECT_EQ(run("SETSLIP;1;2"), codes::resultWord(0, false));
  // Property writes are recorded as calls too, so the empty list shows that SETSLIP writes neither
  // a setting nor a time-out.
  EXPECT_TRUE(fiscal_->calls().empty());

  ScriptedControl& barcode = add(Slot::Barcode);
  EXPECT_EQ(run("GETBRCTYPES"), codes::resultWord(0, true)) << "no property: empty text";
  EXPECT_EQ(extra(), "");
  barcode.property("BarcodeTypes", Variant::text("EAN13,EAN8,CODE39"));
  EXPECT_EQ(run("GETBRCTYPES"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "EAN13,EAN8,CODE39");
}

TEST_F(ExecutorTest, APostponedPrintWaitsBeforeThePaperStatus) {
  fiscal_->property("StampaDifferita");
  ScriptedControl& printer = add(Slot::Printer);
  printer.method("GetStatus", [](std::span<Variant> a) {
    ScriptedControl::fill(a[0], "0");
    return 0;
  });
  fiscal_->returns("Fisc_Chiusura", 7);
  // The sale is closed once before SETPRINTPOST is sent, because the postponed state cannot be
  // cleared again in the same executor. The 7 from the device leads to the paper status, which
  // reads 0 and makes the line succeed without a wait.
  EXPECT_EQ(code("FISCALCLOSE"), 0);
  EXPECT_FALSE(log_.has(">> Print postponed, wait a little before check the paper status"));
  // The command's value does not matter here: even 0 marks printing as postponed, and the next
  // close has to wait.
  ASSERT_EQ(code("SETPRINTPOST;0"), 0);
  const uint32_t start = clock::tickCount();
  EXPECT_EQ(code("FISCALCLOSE"), 0);
  EXPECT_GE(clock::ticksSince(start), CommandExecutor::kPrintPostponedWaitMs);
  EXPECT_TRUE(log_.has(">> Print postponed, wait a little before check the paper status"));
}

TEST_F(ExecutorTest, RegisterInformationCommands) {
  ScriptedControl& display = add(Slot::OperatorDisplay);
  display.property("DisplayType", Variant::i2(2));
  // The properties are read from the controls in one go, and the information commands answer from
  // that reading. A control added later stays unknown until the query is repeated, as is done
  // below for the ECR information.
  properties_.QueryEcrProperties();
  EXPECT_EQ(run("GETDSOINFO;1"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "2");
  // An unknown item is an error and also empties ExtraInfo, so the "2" of the previous command
  // does not linger. A known item without text, as in GETECRINFO;6 below, is a success with empty
  // data.
  EXPECT_EQ(code("GETDRWINFO;2"), 1003) << "no such item";
  EXPECT_EQ(extra(), "");
  EXPECT_EQ(code("GETECRINFO;1"), 2000) << "no ECR information control";
  add(Slot::EcrInfo).property("VOKVersion", Variant::text("1.2.3"));
  properties_.QueryEcrProperties();
  EXPECT_EQ(run("GETECRINFO;1"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "1.2.3");
  EXPECT_EQ(run("GETECRINFO;6"), codes::resultWord(0, true)) << "an empty text still answers data";
  EXPECT_EQ(extra(), "");
}

TEST_F(ExecutorTest, ValuesThatAllowNoCallAreRefusedWithoutADeviceCall) {
  ScriptedControl& app = add(Slot::Application);
  app.property("TimeOut");
  app.returns("Preset_Read_Data", 0);
  EXPECT_EQ(code("E_PRESET;3;DATE;1;"), 1003);
  // No call at all means that TimeOut was not written either, so the value is refused before the
  // control is touched. The accepted line that follows differs only in its first field.
  EXPECT_TRUE(app.calls().empty());
  EXPECT_EQ(code("E_PRESET;1;DATE;1;"), 0);

  ScriptedControl& reader = add(Slot::ChipCard);
  reader.returns("InviaComando", 0);
  EXPECT_EQ(code("SETCARDAMOUNT;2;1500;togli"), 1003);
  // The refusal also comes before the call that opens a chip-card session, so no session is left
  // open and no notification is awaited.
  EXPECT_TRUE(reader.calls().empty());
  EXPECT_EQ(async_.chipCard().state(), 0) << "no operation was started";
}

class AsyncCommandTest : public ExecutorTest {
 protected:
  // The tests of this group work with devices that accept a command at once by returning 0. The
  // real outcome comes later through a notification, which each test delivers itself by calling
  // async_, so the order of events is fixed and no thread is involved.
  void SetUp() override {
    ExecutorTest::SetUp();
    fiscal_->method("GetRegister", [](std::span<Variant> a) {
      ScriptedControl::fill(a[0], "123");
      return 0;
    });
    topUp_ = &add(Slot::PhoneTopUp);
    topUp_->returns("InviaComando", 0);
    reader_ = &add(Slot::ChipCard);
    reader_->returns("InviaComando", 0);
  }
  ScriptedControl* topUp_ = nullptr;
  ScriptedControl* reader_ = nullptr;
};

TEST_F(AsyncCommandTest, PhoneChargeIsRefusedWhileInProgressAndItsOutcomeReadOnce) {
  // Acceptance puts the operation in progress, and from then on both a second charge and the
  // status query answer 2. That number is the operation's own state and does not pass through the
  // 1000 rule, which would make it 1002.
  EXPECT_EQ(run("PHONECHARGE;A;B;C;D"), codes::resultWord(0, false));
  EXPECT_EQ(run("PHONECHARGE;A;B;C;D"), codes::resultWord(2, false));
  EXPECT_EQ(topUp_->callsOf("InviaComando").size(), 1u) << "the second makes no call";
  EXPECT_EQ(run("GETPCSTATUS"), codes::resultWord(2, false));
  EXPECT_TRUE(log_.has("Comando GETPCSTATUS. Return code: PHONECHARGE_INPROGRESS"));

  async_.onTopUpNotification(3, 0, "Ricarica effettuata");
  EXPECT_EQ(run("GETPCSTATUS"), codes::resultWord(0, false));
  EXPECT_TRUE(log_.has("Comando GETPCSTATUS. Return code: 0"));
  // Reading the outcome uses it up, so the second query gives 1. The description is kept apart
  // from it and can still be read afterwards.
  EXPECT_EQ(run("GETPCSTATUS"), codes::resultWord(1, false));
  EXPECT_EQ(run("GETPCDES"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "Ricarica effettuata");
  EXPECT_TRUE(log_.has("Comando GETPCDES. Return: <Ricarica effettuata>"));

  // A refused or failed command stores its error; no notification is awaited.
  topUp_->returns("InviaComando", 3);
  EXPECT_EQ(code("PHONECHARGE;A;B;C;D"), 1003);
  EXPECT_EQ(run("GETPCSTATUS"), codes::resultWord(1003, false));
  topUp_->failing("InviaComando", com::DISP_E_EXCEPTION);
  EXPECT_EQ(code("PCABORT"), 2000);
  EXPECT_EQ(run("GETPCSTATUS"), codes::resultWord(2000, false));
  EXPECT_EQ(run("GETPCSTATUS"), codes::resultWord(1, false));
}

// Only a charge waits for a notification. Printing and aborting leave the state at 0, and they
// differ in the operation number in the first of the three parameters, found at index 2: 10 for
// the print, 9 for the abort.
TEST_F(AsyncCommandTest, PrintAndAbortDoNotStartAnOperation) {
  EXPECT_EQ(code("PRINTPCINFO"), 0);
  EXPECT_EQ(code("PCABORT"), 0);
  EXPECT_EQ(async_.topUp().state(), 0);
  const auto calls = topUp_->callsOf("InviaComando");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(com::asInt32(calls[0].args.at(2)), 10);
  EXPECT_EQ(com::asInt32(calls[1].args.at(2)), 9);
}

TEST_F(AsyncCommandTest, AChipCardCommandIsBracketedByTheBeginAndEndCalls) {
  EXPECT_EQ(code("GETCARDINFO;7"), 0);
  const auto calls = reader_->callsOf("InviaComando");
  ASSERT_EQ(calls.size(), 3u);
  // The begin and end calls share operation 0 and are told apart by the last parameter, 0 to begin
  // and 1 to end. The command itself goes between them as operation 1 with the 7 from the line.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {0, 0}, {1, 7}, {0, 1}};  // operation, number
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(com::asInt32(calls[i].args.at(2)), expected[i].first) << i;
    EXPECT_EQ(com::asInt32(calls[i].args.at(0)), expected[i].second) << i;
    EXPECT_EQ(calls[i].lookupLcid, com::LOCALE_USER_DEFAULT);
  }
  // The begin and end calls each cause a notification that says nothing about the command, so two
  // are marked to be skipped. With a wrong count the session's own message would be taken for the
  // card's outcome.
  EXPECT_EQ(async_.pendingSkips(), 2u);
  EXPECT_EQ(code("FORMATCARD;ID;0"), 2) << "in progress";
  EXPECT_EQ(reader_->callsOf("InviaComando").size(), 3u);

  // The begin and end notifications are skipped, the command's own is stored.
  async_.onChipCardNotification(0, 0, "Lettore pronto", "");
  async_.onChipCardNotification(0, 0, "Fine sessione", "");
  // After both skipped notifications the operation is still in progress. Only the third one sets
  // the outcome, the description and the card data.
  EXPECT_EQ(run("GETCARDSTATUS"), codes::resultWord(2, false));
  EXPECT_TRUE(log_.has("Comando GETCARDSTATUS. Return code: CHIPCARD_INPROGRESS"));
  async_.onChipCardNotification(1, 0, "Lettura effettuata", "CARTA;1500;0");
  EXPECT_EQ(run("GETCARDSTATUS"), codes::resultWord(0, false));
  EXPECT_EQ(run("GETCARDSTATUS"), codes::resultWord(1, false));
  EXPECT_EQ(run("GETCARDDES"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "Lettura effettuata");
  EXPECT_EQ(run("GETCARDDATA"), codes::resultWord(0, true));
  EXPECT_EQ(extra(), "CARTA;1500;0");
  EXPECT_TRUE(log_.has("Comando GETCARDATA. Return: <CARTA;1500;0>"));
}

TEST_F(AsyncCommandTest, AFailedChipCardCommandStoresItsErrorAndStillEnds) {
  reader_->method("InviaComando", [](std::span<Variant> a) {
    // Only the command's own operation 5 fails; the begin and end calls use operation 0 and
    // succeed. The -4 becomes 2005 and is stored at once, so the status can be read without a
    // notification.
    return com::asInt32(a[2]).value_or(0) == 5 ? -4 : 0;  // INITCARD refused with wrong parameters
  });
  EXPECT_EQ(code("INITCARD;NUOVA"), 2005);
  EXPECT_EQ(reader_->callsOf("InviaComando").size(), 3u) << "the end call is made";
  EXPECT_EQ(run("GETCARDSTATUS"), codes::resultWord(2005, false));
}

}  // namespace
}  // namespace vok::exec::testing
