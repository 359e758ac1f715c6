// The command executor driving the simulated register through the real device control
// manager: every command of the list once, the query commands' answers, and the outcome rules
// as the register produces them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "devices/sim/model/codes.h"
#include "devices/sim/model/sim_dir.h"
#include "devices/sim/sim_classes.h"
#include "devices/sim/sim_window.h"
#include "lib/cmdfile/vokcmd.h"
#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window.h"
#include "server/exec/device_manager/event_sinks.h"
#include "server/exec/executor/executor_test_support.h"

namespace vok::exec::testing {
namespace {

using codes::Slot;

// Builds the path from the build-time directory VOK_LIB_DIR. SetUp registers the simulated
// controls from this library, so it must be built before these tests run.
std::string simLibrary() { return std::string(VOK_LIB_DIR) + "/libvoksim.so"; }

// Runs the calling thread's messages (timers and the register's events) for ms milliseconds,
// or until done holds.
bool pump(uint32_t ms, const std::function<bool()>& done = {}) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    // The queue is emptied before done is asked, so a condition that a message has just made true
    // is seen in the same pass. done is also tested before the deadline: a condition met in the
    // last pass still counts as success.
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    if (done && done()) return true;
    // Without a done function this is the way out, so pump(5) returns false after its 5 ms and
    // callers ignore the result.
    if (clock::ticksSince(start) >= ms) return false;
    // Waiting here keeps the loop from spinning while the queue is empty. The wait is short
    // because the deadline is looked at again only after it returns.
    win::WaitMessage(10);
  }
}

// Wires an executor to a real DeviceManager whose controls all come from the simulator library.
// Commands go from executor_ through devices_ to manager_. Notifications come back through sinks_
// into async_, but only while messages are being dispatched, so a test that waits for one must
// call pump.
class SimExecutorTest : public topup::testing::RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    ASSERT_TRUE(sim::registerSimClasses(simLibrary()));
    // The nth entry of kSimClasses is taken for slot n, so that table must keep the order of the
    // slots and hold at least kSlotCount entries.
    for (int n = 0; n < codes::kSlotCount; ++n) {
      ASSERT_TRUE(config::setCtrlProgId(n, sim::kSimClasses[static_cast<size_t>(n)].progId));
      ASSERT_TRUE(config::setUseCtrl(n, true));
    }
    ASSERT_TRUE(config::setBadgeComm(3));
    ASSERT_TRUE(config::setPrinterPort("COM4"));
    ASSERT_TRUE(config::setBaudeRate(9600));
    // One repeat is allowed after a first call. Tests that depend on another allowance set it
    // themselves.
    ASSERT_TRUE(config::setNumRetryCmd(1));
    // The top-up and chip-card notifications reach the service, as the server's sinks hand them.
    sinks_.setObserver([this](const devices::RecordedEvent& e) {
      auto text = [&e](size_t i) { return com::asText(e.args.at(i)).value_or(""); };
      // An argument that cannot be read as a number becomes -1 and an unreadable text becomes
      // empty, so a malformed event does not pass for the outcome 0.
      auto number = [&e](size_t i) { return com::asInt32(e.args.at(i)).value_or(-1); };
      // The event carries outcome, description and then the number that the handler takes first,
      // hence the order 2, 0, 1.
      if (e.kind == devices::SinkKind::Rct && e.id == 1)
        async_.onTopUpNotification(static_cast<int16_t>(number(2)), number(0), text(1));
      // Here the arguments are card data, outcome, description and then the number that the
      // handler takes first, so they are handed on as 3, 1, 2, 0. Swapping 0 and 2 would exchange
      // the data and the description, and both are texts, so nothing would fail to compile.
      if (e.kind == devices::SinkKind::Ccr && e.id == 2)
        async_.onChipCardNotification(static_cast<int16_t>(number(3)), number(1), text(2), text(0));
    });
    async_.setSetUpWaitMs(300);
    // The sinks and the connection set-ups are given to the manager before the controls are loaded
    // and opened, so they are in place when the first connection is made and the first event
    // arrives.
    manager_.setEventSinks(&sinks_);
    manager_.setConnectionSetups(&async_);
    ASSERT_EQ(manager_.LoadControls(statuses_), codes::kOk);
    ASSERT_EQ(manager_.OpenConnections(statuses_), 1);
    properties_.setControls(&manager_);
    // The register's properties are read through the manager, so this has to follow the opening of
    // the connections.
    properties_.QueryEcrProperties();
    // The set-ups' notifications (and the chip-card end call's) come in before the test starts.
    ASSERT_TRUE(pump(2000, [this] {
      // Both conditions are needed: no notification is left to be skipped, and the top-up side has
      // received a text of its own. A late set-up notification could otherwise be taken for the
      // outcome of a test's first operation.
      return async_.pendingSkips() == 0 && !async_.topUp().description().empty();
    }));
  }

  // Returns the whole result word: the code, plus the flag 0x10000 when the command left data. Use
  // code() where the flag does not matter.
  uint32_t run(std::string_view line) { return executor_.ExecuteCommand(line); }
  int32_t code(std::string_view line) { return codes::codeOf(run(line)); }
  // Holds the answer of the last line executed, so read it before running another command.
  std::string extra() const { return extraInfo().text(); }

  // A voksimctl command, run by the simulator's window.
  bool simCommand(const std::vector<std::string>& words) {
    // The simulator's window is looked up by its class and by the simulator directory as its
    // title, so the command reaches the instance that works on this fixture's directory.
    const win::HWND w = win::FindWindow(sim::kSimWindowClass, simDir_.path().c_str());
    if (w == 0) return false;
    std::string bytes;
    for (const std::string& word : words) {
      // The separator goes between words, not after the last one: {"fault", "paper"} becomes two
      // words with a single separator.
      if (!bytes.empty()) bytes += sim::kWordSeparator;
      bytes += word;
    }
    // The structure points into the local string without copying it. That is enough because
    // SendMessage returns only when the window has handled the message.
    win::COPYDATASTRUCT cds{sim::kSimCommandData, static_cast<uint32_t>(bytes.size()),
                            bytes.data()};
    return win::SendMessage(w, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&cds)) == 0;
  }

  // The order of these members matters. The directory exists before simEnv_ publishes its path,
  // sinks_ outlives manager_, and manager_ and statuses_ are built before async_, devices_ and
  // executor_, which refer to them. Destruction runs the other way round.
  vok::testing::TempDir simDir_;
  vok::testing::ScopedEnv simEnv_{"VOK_SIM_DIR", simDir_.path()};
  devices::RecordingSinks sinks_;
  devices::DeviceManager manager_;
  devices::ComponentStatusList statuses_;
  ecr::EcrProperties properties_;
  topup::TopUpChipCard async_{manager_};
  ManagerDevices devices_{manager_, statuses_};
  CommandExecutor executor_{commandList(), devices_, &properties_, async_};
};

// One well-formed line of every command, in the order of the command list.
std::vector<std::string> everyCommand() {
  std::vector<std::string> lines;
  const CommandEntry* list = commandList();
  // Holds what follows the name and its first separator: "1;1" for FZREPORT gives the line
  // "FZREPORT;1;1". Commands that need meaningful values must have an entry here; the rest get
  // empty fields.
  const std::map<std::string, std::string> fields = {
      {"SALE", "ARTICOLO;100;1;;;;"},
      {"COUPON", "BUONO;50;1;;;;"},
      {"PAYMENT", ";Contati;;;;"},
      {"DISCOUNT", "10;SCONTO"},
      {"INCREASE", "10;MAGGIORAZIONE"},
      {"NOPAYMENT", "100;NON PAGATO;;;"},
      {"GETINFO", "40"},
      {"SHOWOPERATOR", "1;OPERATORE"},
      {"SHOWCLIENT", "1;CLIENTE;0"},
      {"PRINT", "RIGA DI PROVA;0;0"},
      {"OPENDRAWER", "1;0"},
      {"PRESETTING", "1;1;INTESTAZIONE;0;0;0;0"},
      {"SETCODE", "1;01"},
      {"SETCOUPON", "BUONO;"},
      {"SETVOID", "STORNO;"},
      {"SETFONT", "1"},
      {"FZREPORT", "1;1"},
      {"DATEREPORT", "01012009;01012009;0"},
      {"APPENDIXOPEN", "1;APPENDICE;1"},
      {"SLIPPRINT", "RIGA;1"},
      {"PRINTHEADERROLL", "1"},
      {"GETDRWSTATUS", "1;0"},
      {"GETDSOINFO", "1"},
      {"GETDSYINFO", "2"},
      {"GETDRWINFO", "1"},
      {"GETKEYINFO", "1"},
      {"GETPRNINFO", "1"},
      {"GETPIGINFO", "1"},
      {"SETDATE", "01/02/2009;10:30:00"},
      {"PHONECHARGE", "A;B;C;D"},
      {"GETCARDINFO", "7"},
      {"SETCARDAMOUNT", "2;1500;ADD"},
      {"FORMATCARD", "CARTA;0"},
      {"INITCARD", "CARTA"},
      {"EJPRINT", "1;01012009;01012009;;;;"},
      {"EJGETNZ", "1"},
      {"MEMNOFISTICKET", "1"},
      {"EJGETSTART", "1"},
      {"GETPRINTPOST", "1"},
      {"GETTOTVALUE", "1"},
      {"SETTOTDES", "1;1;TOTALE"},
      {"SETPRINTPOST", "0"},
      {"SALESPEC", "ARTICOLO;100;1;1;;;;"},
      {"COUPONSPEC", "BUONO;100;1;1;;;;"},
      {"EJREAD", "1;01012009;01012009;;;;"},
      {"SETPAPERCUT", "1"},
      {"SETKBDBUZZER", "1;1;1;1"},
      {"SETKBDMODE", "0"},
      {"SECTIONOPEN", "1;1;SEZIONE"},
      {"SECTIONRETGOODS", "RESO;100;1;;;;"},
      {"SECTIONPRINTID", "1"},
      {"SECTIONSETNOFISDES", "DESCRITTORE"},
      {"E_PRINT_X_REPORT", "0"},
      {"E_PRINT_Z_REPORT", "0"},
      {"E_CORRECTION", "1"},
      {"E_OPENDRAWER", "1"},
      {"E_PAYMENT", "1;100;;"},
      {"E_PAYMENT_CANCEL", "1;100;;"},
      {"E_FISCALCODE", "RSSMRA80A01H501U"},
      {"GETECRINFO", "5"},
      {"E_PRESET", "1;NUMVAL;362;"},
      {"GETSPECINFOEJ", "1"},
      {"SETLUCKYMSG", "1;1;MESSAGGIO;0;0;0"},
      {"SECTIONPAYRETGOODS", ";Contati;;;;"},
      {"ONOFFRESPONSE", "0"},
      {"SETSLIP", "0;0"},
      {"SLIPOPEN", "1;0"},
      {"SLIPCLOSE", "0"},
      {"SLIPSETLINE", "1;1"},
      {"SLIPSETITEM", "1;1"},
      {"SLIPDOCINFO", "0;;;;;"},
      {"SLIPNUMDOCINFO", "0;1;"},
      {"SLIPPRTTYPE", "0;"},
      {"E_MULTIPLETICKET", "1"},
      {"PROMOTION", "PROMO;10"},
      {"PRESETOPERATORID", "1"},
      {"E_OPERATOR", "1;"},
      {"KEYROTATION", "1"},
      {"PROMOTION_A", "PROMO;PROMOZIONE_A;10;;;;"},
      {"PRINTBARCODE", "123456789012;EAN13;PAPER;"},
  };
  for (int32_t i = 0; i < GetCommandNumber(); ++i) {
    const CommandEntry& e = list[i];
    std::string line = e.name;
    const auto f = fields.find(e.name);
    if (f != fields.end()) {
      line += ';' + f->second;
    } else {
      // Empty fields still need their separators. A command with three of them becomes its name
      // followed by ";;;", and one with none is the bare name.
      line += std::string(e.separators, ';');
    }
    lines.push_back(line);
  }
  return lines;
}

// With start position 0, rfind compares at the beginning only and does not search the rest of the
// string.
bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

TEST_F(SimExecutorTest, EveryCommandReachesAnExistingMethodWithItsArguments) {
  // The command list has to be installed before CheckCmdLine can judge a line. ReleaseCmdFile
  // undoes this at the end of the test.
  ASSERT_EQ(InitCmdFile(commandList(), GetCommandNumber()), 1);
  const std::vector<std::string> lines = everyCommand();
  // Pins the length of the command list. Adding or removing a command fails here until the number
  // is changed, which is the moment to see whether it needs fields or an expected answer.
  ASSERT_EQ(lines.size(), 154u);
  // What the query commands answer, beyond code 0 with data.
  std::string item20, item43;
  // Items 20 and 43 are read directly from the properties, so the answers of GETPRNINFO;1 and
  // GETECRINFO;5 can be compared with them without fixing a text in the test.
  ASSERT_TRUE(properties_.GetEcrItem(20, item20));
  ASSERT_TRUE(properties_.GetEcrItem(43, item43));
  // Keyed by command name; a command without an entry is checked for its code alone. The
  // GETFISSTATUS test accepts a form such as "41, 41": a 4 at the start, and ", 4" from the third
  // character on.
  const std::map<std::string, std::function<bool(const std::string&)>> answers = {
      {"GETFISSTATUS",
       [](const std::string& s) { return s.size() > 4 && s[0] == '4' && s.substr(2, 3) == ", 4"; }},
      {"GETDSOSTATUS", [](const std::string& s) { return startsWith(s, "0"); }},
      {"GETPRNSTATUS", [](const std::string& s) { return startsWith(s, "0"); }},
      {"GETPRNINFO", [&item20](const std::string& s) { return s == item20 && !s.empty(); }},
      {"GETECRINFO", [&item43](const std::string& s) { return s == item43 && !s.empty(); }},
      {"GETDATE", [](const std::string& s) { return com::dateFromText(s).has_value(); }},
      {"GETKEYPOS", [](const std::string& s) { return !s.empty() && text::atoi32(s) >= 0; }},
      {"READBADGE", [](const std::string& s) { return s.empty(); }},  // nothing swiped
      {"GETBRCTYPES", [](const std::string& s) { return s.find("EAN13") != std::string::npos; }},
      {"GETVATCODE", [](const std::string& s) { return s.size() == 11; }},
      {"E_GETSTATUS",
       [](const std::string& s) { return std::count(s.begin(), s.end(), ';') == 2; }},
      {"E_PRESET", [](const std::string& s) { return s == "0"; }},  // entry 362: the fiscal mode
  };
  for (const std::string& line : lines) {
    ASSERT_EQ(CheckCmdLine(line.c_str(), ';'), CMDFILE_OK) << line << " is not well formed";
    // The log is emptied for each line, so the text printed on a failure belongs to that command
    // alone.
    log_.clear();
    const uint32_t word = run(line);
    const std::string name = line.substr(0, line.find(';'));
    // The lines run in list order, not as a sensible receipt, so the register may refuse some of
    // them. What is ruled out is the code for a call that could not be made, such as a missing
    // method or a wrong argument type.
    EXPECT_NE(codes::codeOf(word), codes::kCallFailed)
        << line << "\n"
        << [this] {
             std::string all;
             for (const std::string& l : log_.lines()) all += l + "\n";
             return all;
           }();
    // Query commands are held to more: code 0 and the data flag, even if the text itself is empty,
    // as for READBADGE with nothing swiped.
    if (GetTypeOfCommand(commandList(), name.c_str()) == CT_QUERY) {
      EXPECT_EQ(word, codes::resultWord(codes::kOk, true)) << line;
    }
    if (const auto a = answers.find(name); a != answers.end()) {
      EXPECT_TRUE(a->second(extra())) << line << " answered <" << extra() << ">";
    }
    // Gives timers and events a chance to run between commands. Top-up and chip-card operations
    // would otherwise stay in progress, since their notifications arrive as messages.
    pump(5);
  }
  (void)ReleaseCmdFile();
}

// Follows the register's state through its status numbers: 41 when no receipt is open, 43 while a
// non-fiscal one is. The other tests also meet 42, for an open fiscal receipt.
TEST_F(SimExecutorTest, AReceiptFromOpeningToClosing) {
  for (std::string_view line : {"FISCALOPEN", "SALE;ARTICOLO;250;1;;;;", "DISCOUNT;50;SCONTO",
                                "SUBTOTAL", "PAYMENT;;Contati;;;;", "FISCALCLOSE"})
    EXPECT_EQ(run(line), codes::resultWord(codes::kOk, false)) << line;
  // The receipt commands above end without data, while the status query sets the data flag for the
  // same code 0.
  EXPECT_EQ(run("GETFISSTATUS"), codes::resultWord(codes::kOk, true));
  EXPECT_TRUE(startsWith(extra(), "41, 41")) << extra();
  EXPECT_EQ(code("NOFISCALOPEN"), 0);
  (void)run("GETFISSTATUS");
  EXPECT_TRUE(startsWith(extra(), "43, 43")) << extra();
  EXPECT_EQ(code("NOFISCALCLOSE"), 0);
}

TEST_F(SimExecutorTest, RegisterFaultsBecomeTheirCodes) {
  ASSERT_EQ(code("FISCALOPEN"), 0);
  ASSERT_TRUE(simCommand({"fault", "paper"}));
  // The receipt stays open through all of these failures, which is why the sale at the end of the
  // test can succeed without opening another one.
  EXPECT_EQ(code("SALE;ARTICOLO;100;1;;;;"), 1011);
  ASSERT_TRUE(simCommand({"clear", "paper"}));
  ASSERT_TRUE(simCommand({"fault", "receive"}));
  // 2003 is the device value -3 after mapping. It is a communication result and does not follow
  // the plain addition of 1000.
  EXPECT_EQ(code("SALE;ARTICOLO;100;1;;;;"), 2003);
  ASSERT_TRUE(simCommand({"clear", "receive"}));
  // Makes the register return a chosen value: 11 is mapped to 11 + 1000 = 1011, the same code as
  // the paper condition gives.
  ASSERT_TRUE(simCommand({"fault", "error", "11"}));
  EXPECT_EQ(code("SALE;ARTICOLO;100;1;;;;"), 1011);

  // A register that does not answer is no success, whatever the allowance; a status command
  // takes it as its answer.
  ASSERT_TRUE(simCommand({"fault", "noanswer"}));
  for (uint32_t retries : {0u, 1u, 2u}) {
    ASSERT_TRUE(config::setNumRetryCmd(retries));
    EXPECT_EQ(code("SALE;ARTICOLO;100;1;;;;"), 1001) << "NumRetryCmd " << retries;
    EXPECT_EQ(code("PAYMENT;;Contati;;;;"), 1001) << "NumRetryCmd " << retries;
    // The status query ends with code 0 but without the data flag, so a caller can still tell that
    // the register gave no status text.
    EXPECT_EQ(run("GETFISSTATUS"), codes::resultWord(codes::kOk, false))
        << "a status command has one retry allowed";
  }
  ASSERT_TRUE(simCommand({"clear", "all"}));
  EXPECT_EQ(code("SALE;ARTICOLO;100;1;;;;"), 0);
}

TEST_F(SimExecutorTest, TheReportTimeOutServesThePrintRecovery) {
  com::Dispatch* fiscal = manager_.control(Slot::FiscalPrinter);
  ASSERT_NE(fiscal, nullptr);
  // Reads the TimeOut property back from the control itself, so the test sees the value that was
  // really written. An unreadable property gives -1 and cannot match an expected time.
  auto timeout = [fiscal] {
    return com::asInt32(dispatch::getProperty(*fiscal, "TimeOut").value).value_or(-1);
  };
  ASSERT_EQ(code("FZREPORT;1;3"), 0);
  EXPECT_EQ(timeout(), 19000);  // n = 3: (3 + 6 + 10) s
  EXPECT_EQ(code("PRINTRECOVERY"), 0);
  // The first recovery still runs with the report's long time-out and, having succeeded, drops it.
  // The second one therefore gets the ordinary fiscal time-out.
  EXPECT_EQ(timeout(), 19000);
  EXPECT_EQ(code("PRINTRECOVERY"), 0);
  EXPECT_EQ(timeout(), static_cast<int32_t>(manager_.fiscalTimeout()));
}

// How long a line takes to execute, in milliseconds, and its code.
struct Timed {
  int32_t code;
  uint32_t ms;
};

// The time-out the executor writes before each fiscal command is what the register waits: a
// command slower than its own time-out is no answer, while a report with a longer time-out
// waits for the same delay.
TEST_F(SimExecutorTest, AFiscalCommandSlowerThanItsTimeOutIsNoAnswer) {
  // With no repeat allowed, the measured time is that of a single call and the upper bound below
  // can hold.
  ASSERT_TRUE(config::setNumRetryCmd(0));
  auto timed = [this](std::string_view line) {
    const uint32_t start = clock::tickCount();
    const int32_t c = code(line);
    return Timed{c, clock::ticksSince(start)};
  };
  const uint32_t fiscal = manager_.fiscalTimeout();
  // The delay must be longer than the fiscal time-out and shorter than the report's 10000 ms. The
  // test therefore needs a fiscal time-out below 9500 ms.
  const std::string slow = std::to_string(fiscal + 500);
  ASSERT_TRUE(simCommand({"latency", slow, "Fisc_Apertura"}));
  ASSERT_TRUE(simCommand({"latency", slow, "Fisc_Rapporto"}));

  const Timed open = timed("FISCALOPEN");
  EXPECT_EQ(open.code, codes::kNoAnswer);
  // The two bounds belong together: the call lasted as long as the time-out, and it ended before
  // the simulated delay was over.
  EXPECT_GE(open.ms, fiscal);
  EXPECT_LT(open.ms, fiscal + 500) << "the register gave up at the time-out";
  (void)run("GETFISSTATUS");
  // Status 41 shows that the abandoned command had no effect on the register afterwards.
  EXPECT_TRUE(startsWith(extra(), "41, 41")) << "nothing was opened: " << extra();

  const Timed report = timed("FISCALREPORT");  // its catalogue time-out: 10000 ms
  EXPECT_EQ(report.code, codes::kOk);
  // The lower bound proves that the report met the same delay and waited it out, rather than being
  // answered at once.
  EXPECT_GE(report.ms, fiscal + 500);

  ASSERT_TRUE(simCommand({"latency", "300", "Fisc_Apertura"}));
  const Timed quick = timed("FISCALOPEN");
  EXPECT_EQ(quick.code, codes::kOk);
  EXPECT_GE(quick.ms, 300u);
  (void)run("GETFISSTATUS");
  // 42 is the open fiscal receipt: this time the opening took effect.
  EXPECT_TRUE(startsWith(extra(), "42, 42")) << extra();
}

// With the retry allowance of the fixture (NumRetryCmd 1) a fiscal command that times out
// every time must not count as done: it is called again and then gives 1001.
TEST_F(SimExecutorTest, ATimedOutFiscalCommandIsNeverReportedAsSuccess) {
  ASSERT_TRUE(
      simCommand({"latency", std::to_string(manager_.fiscalTimeout() + 500), "Fisc_Apertura"}));
  EXPECT_EQ(code("FISCALOPEN"), codes::kNoAnswer);
  (void)run("GETFISSTATUS");
  EXPECT_TRUE(startsWith(extra(), "41, 41")) << extra();
}

// SETPRINTPOST 1: the register answers the close with 7 while it prints, the executor waits
// before asking the printer, and the receipt ends complete. A print that outlasts the wait is
// the printer's busy condition, never success.
TEST_F(SimExecutorTest, APostponedPrintIsAwaitedBeforeThePrinterIsAsked) {
  ASSERT_EQ(run("SETPRINTPOST;1"), codes::resultWord(codes::kOk, false));
  struct Case {
    const char* printMs;
    int32_t code;
  };
  int receipts = 0;
  // The first print ends within the executor's wait and the second one outlasts it.
  // kPrintPostponedWaitMs must therefore stay between 1000 and 3000 ms for both cases to mean what
  // they say.
  for (const Case c :
       {Case{"1000", codes::kOk}, Case{"3000", codes::map1000(sim::printer::kPrinting)}}) {
    SCOPED_TRACE(c.printMs);
    ASSERT_TRUE(simCommand({"printtime", c.printMs}));
    for (std::string_view line : {"FISCALOPEN", "SALE;ARTICOLO;250;1;;;;", "PAYMENT;;Contati;;;;"})
      ASSERT_EQ(code(line), codes::kOk) << line;
    // Both rounds look for the same log lines, so the first round's must be gone before the second
    // close.
    log_.clear();
    const uint32_t start = clock::tickCount();
    EXPECT_EQ(code("FISCALCLOSE"), c.code);
    EXPECT_GE(clock::ticksSince(start), CommandExecutor::kPrintPostponedWaitMs);
    EXPECT_TRUE(log_.inOrder({">> Ocx Method     : Fisc_Chiusura",
                              ">> Print postponed, wait a little before check the paper status"}));
    // Counted in both rounds: even when the close reports a busy printer, the receipt itself has
    // been completed.
    ++receipts;
    // Asks the printer again on each pass until its status text starts with 0. The next round, or
    // the reading of the journal, then starts with an idle printer.
    ASSERT_TRUE(pump(5000, [this] {
      return code("GETPRNSTATUS") == codes::kOk && startsWith(extra(), "0 ");
    })) << "the printer ends its print";
    (void)run("GETFISSTATUS");
    EXPECT_TRUE(startsWith(extra(), "41, 41")) << extra();
    (void)run("GETINFO;13");  // register 3: the receipts of the day
    EXPECT_EQ(extra(), std::to_string(receipts)) << "the receipt is the day's";
  }
  std::string journal;
  ASSERT_TRUE(fs::readFile(fs::join(simDir_.path(), sim::kJournalFile), journal));
  // Number 0002 is the receipt of the second round, the one whose close did not return success.
  EXPECT_NE(journal.find("SCONTRINO N. 0002"), std::string::npos) << journal;
}

TEST_F(SimExecutorTest, BadgeTracksAsTheReaderGivesThem) {
  EXPECT_EQ(run("READBADGE"), codes::resultWord(codes::kOk, true))
      << "nothing swiped: three empty tracks";
  EXPECT_EQ(extra(), "");
  // The card stays available for the next reading, so the swipe can come before the command.
  ASSERT_TRUE(simCommand({"swipe", "TRACCIA1", "TRACCIA2", "TRACCIA3"}));
  EXPECT_EQ(run("READBADGE"), codes::resultWord(codes::kOk, true));
  EXPECT_EQ(extra(), "TRACCIA1-TRACCIA2-TRACCIA3");
}

TEST_F(SimExecutorTest, APhoneTopUpFinishesWithItsNotification) {
  ASSERT_EQ(code("PHONECHARGE;3331234567;10;TIM;0"), 0);
  // The code 2 comes from the operation that is still running; no message has been dispatched in
  // between, so its notification cannot have arrived yet.
  EXPECT_EQ(code("PHONECHARGE;3331234567;10;TIM;0"), 2) << "in progress";
  EXPECT_EQ(code("GETPCSTATUS"), 2);
  ASSERT_TRUE(
      pump(3000, [this] { return async_.topUp().state() != topup::AsyncOperation::kInProgress; }));
  // The outcome can be read once. The second reading gives 1, meaning there is nothing new, while
  // the description can still be read.
  EXPECT_EQ(code("GETPCSTATUS"), 0);
  EXPECT_EQ(code("GETPCSTATUS"), 1);
  EXPECT_EQ(run("GETPCDES"), codes::resultWord(codes::kOk, true));
  EXPECT_EQ(extra(), "Ricarica effettuata");

  ASSERT_TRUE(simCommand({"outcome", "topup", "12"}));
  // The command itself is accepted with 0 although the outcome will be 12: that value arrives
  // later with the notification, and GETPCSTATUS passes it on unmapped.
  ASSERT_EQ(code("PHONECHARGE;3331234567;10;TIM;0"), 0);
  ASSERT_TRUE(
      pump(3000, [this] { return async_.topUp().state() != topup::AsyncOperation::kInProgress; }));
  EXPECT_EQ(code("GETPCSTATUS"), 12);
}

TEST_F(SimExecutorTest, AChipCardReadIsNotTakenForItsBeginOrEndNotification) {
  ASSERT_TRUE(simCommand({"card", "insert", "CARTA01", "1500"}));
  ASSERT_EQ(code("GETCARDINFO;1"), 0);
  // Two notifications are to be skipped: those of the begin and end calls that surround the card
  // command.
  EXPECT_EQ(async_.pendingSkips(), 2u);
  // When the begin and end notifications have been consumed, the state still waits for the
  // read's own outcome (or already holds it).
  ASSERT_TRUE(pump(3000, [this] { return async_.pendingSkips() == 0; }));
  const int32_t meanwhile = async_.chipCard().state();
  // Either value is correct, because the read's own outcome may arrive before or after the last
  // skipped notification. What must not appear is the text of the end call, checked next.
  EXPECT_TRUE(meanwhile == topup::AsyncOperation::kInProgress || meanwhile == 0) << meanwhile;
  EXPECT_NE(async_.chipCard().description(), "Fine sessione");
  ASSERT_TRUE(pump(
      3000, [this] { return async_.chipCard().state() != topup::AsyncOperation::kInProgress; }));
  EXPECT_EQ(code("GETCARDSTATUS"), 0);
  EXPECT_EQ(code("GETCARDSTATUS"), 1);
  EXPECT_EQ(run("GETCARDDES"), codes::resultWord(codes::kOk, true));
  EXPECT_EQ(extra(), "Lettura effettuata");
  EXPECT_EQ(run("GETCARDDATA"), codes::resultWord(codes::kOk, true));
  EXPECT_TRUE(startsWith(extra(), "CARTA01;1500")) << extra();

  ASSERT_TRUE(simCommand({"card", "remove"}));
  ASSERT_EQ(code("SETCARDAMOUNT;2;500;REMOVE"), 0);
  // Waiting for the outcome alone is not enough here: the notification of the end call may still
  // be on its way.
  ASSERT_TRUE(pump(3000, [this] {
    return async_.chipCard().state() != topup::AsyncOperation::kInProgress &&
           async_.pendingSkips() == 0;
  }));
  // As with the top-up, the command was accepted with 0 and the missing card shows up only in the
  // notified outcome.
  EXPECT_EQ(code("GETCARDSTATUS"), 45) << "no card in the reader";
}

}  // namespace
}  // namespace vok::exec::testing
