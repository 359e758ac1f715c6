// The call table against the catalogue, and the executor's view of it: roles, selectors,
// time-out sources, logo alignment, and which builders ask the context.
#include "server/exec/builders/call_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/catalogue/vokgen.h"
#include "lib/codes/command_list.h"
#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "server/exec/builders/builders_testing.h"

namespace vok::builders {
namespace {

using codes::Cmd;
using codes::indexOf;
using codes::kCommandCount;
using codes::Slot;
using testing::describe;
using testing::describeArgs;
using testing::FakeContext;

// The vector is sized from GetCommandNumber before GetCommandList writes through the raw pointer,
// so the two must agree on the number of entries. A non-zero result only records a failure; the
// list is still returned and the calling test runs on.
std::vector<CommandEntry> catalogue() {
  std::vector<CommandEntry> list(static_cast<size_t>(GetCommandNumber()));
  EXPECT_EQ(GetCommandList(list.data()), 0);
  return list;
}

// A well-formed line of the command with every parameter field set to value.
std::string paddedLine(const CommandEntry& entry, const std::string& value) {
  std::string line = entry.name;
  // An entry with two separators and the value 1 gives NAME;1;1, and with an empty value NAME;;.
  // The field count stays right as long as the value itself holds no semicolon.
  for (uint32_t i = 0; i < entry.separators; ++i) line += ";" + value;
  return line;
}

// The parameter is a plain function pointer, so only lambdas without captures can be passed.
// Collecting into a set makes the comparisons below independent of table order.
std::set<std::string> namesWhere(bool (*predicate)(const CommandRow&)) {
  std::set<std::string> names;
  for (const CommandRow& s : commandTable())
    if (predicate(s)) names.insert(std::string(s.name));
  return names;
}

TEST(CallTable, FollowsTheCatalogueIndexByIndex) {
  const std::vector<CommandEntry> list = catalogue();
  // The loop uses one index for both the list and the table, so a size mismatch has to stop the
  // test first.
  ASSERT_EQ(commandTable().size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const CommandRow* row = findCommandRow(static_cast<int32_t>(i));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, list[i].name) << i;
    EXPECT_EQ(indexOf(row->command), static_cast<int32_t>(i));
  }
  for (const CommandRow& s : commandTable()) {
    // A method with arguments has its builder; a command without a method has none.
    const bool takesArguments = s.handling == Handling::MethodCall && s.argCount != 0;
    // Rows that call a method with an argCount of 0 fall outside both checks because they may go
    // either way: CANCEL has no builder, while GETMCRSTATUS has one.
    if (takesArguments) {
      EXPECT_NE(s.build, nullptr) << s.name;
    }
    if (s.handling != Handling::MethodCall) {
      EXPECT_EQ(s.build, nullptr) << s.name;
    }
  }
  // The nearest index on each side of the table must give null rather than a row.
  EXPECT_EQ(findCommandRow(-1), nullptr);
  EXPECT_EQ(findCommandRow(kCommandCount), nullptr);
  EXPECT_EQ(commandRow(Cmd::E_PRESET).name, "E_PRESET");
}

TEST(CallTable, EveryCallBuildsItsArgumentCountFromAnyLine) {
  const std::vector<CommandEntry> list = catalogue();
  for (const CommandRow& row : commandTable()) {
    if (row.handling != Handling::MethodCall) continue;
    // Looking the entry up by indexOf relies on the shared order that
    // FollowsTheCatalogueIndexByIndex checks.
    const CommandEntry& entry = list[static_cast<size_t>(indexOf(row.command))];
    // Padded with empty fields (the translator's form), blanks, numbers, keywords, and a
    // line without its fields at all.
    for (const std::string& line :
         {paddedLine(entry, ""), paddedLine(entry, " "), paddedLine(entry, "1"),
          paddedLine(entry, "READ"), std::string(entry.name)}) {
      SCOPED_TRACE(line);
      FakeContext context;
      BuildOutcome outcome = prepareCall(row, CommandLine(line), context);
      // Only the padded READ line ends with ;READ. The bare name has no separator, so it goes on
      // to the normal checks. A refused line has no arguments to count, hence the skip.
      if (row.command == Cmd::SETCARDAMOUNT && line.ends_with(";READ")) {
        EXPECT_EQ(outcome.code, codes::kWrongValues);  // READ names no direction
        continue;
      }
      ASSERT_TRUE(outcome.ready());
      // This matters for E_PRESET, whose row has an empty method name: its builder has to supply
      // one.
      EXPECT_FALSE(outcome.call.method.empty());
      const size_t prepared = outcome.call.args.size();
      if (row.command == Cmd::E_PRESET) {
        EXPECT_TRUE(prepared == 2 || prepared == 3);
      } else if (row.command == Cmd::GETMCRSTATUS) {
        // The row declares 0 arguments, yet its builder prepares one. The checks below then expect
        // a passedCount of 0, so the prepared argument stays in args but is left out of
        // passedArgs.
        EXPECT_EQ(prepared, 1u);
      } else {
        EXPECT_EQ(prepared, static_cast<size_t>(row.argCount));
      }
      // With a fixed count the expected number comes from the row, not from the vector. Only where
      // the builder chooses the count must everything it prepared be passed as well.
      const uint32_t passed = row.argCount == kArgsChosenByBuilder
                                  ? static_cast<uint32_t>(prepared)
                                  : static_cast<uint32_t>(row.argCount);
      EXPECT_EQ(outcome.call.passedCount, passed);
      EXPECT_EQ(outcome.call.passedArgs().size(), passed);
      // Searching from position 0 can match only at the start, so this rejects a description that
      // begins with vt: and ignores the same characters further in.
      for (const std::string& arg : describeArgs(outcome.call.args))
        EXPECT_EQ(arg.rfind("vt:", 0), std::string::npos) << arg;
    }
  }
}

TEST(CallTable, TheVectorIsInAutomationOrder) {
  FakeContext context;
  BuildOutcome outcome =
      prepareCall(commandRow(Cmd::SALE), CommandLine("SALE;A;B;C;D;E;F;G"), context);
  ASSERT_TRUE(outcome.ready());
  const auto args = outcome.call.passedArgs();
  // The checks below read up to index 10, so a shorter vector must end the test here.
  ASSERT_EQ(args.size(), 11u);
  EXPECT_EQ(describe(args[0]), "i2:0");  // the last parameter: line G's 0
  EXPECT_EQ(describe(args[1]), "text:G");
  EXPECT_EQ(describe(args[10]), "text:A");  // the first parameter
}

TEST(CallTable, CommandsWithoutMethodHaveNoBuilder) {
  const std::set<std::string> expected = {
      "GETDSOINFO",    "GETDSYINFO",   "GETDRWINFO",    "GETKEYINFO",  "GETPRNINFO",  "GETPIGINFO",
      "GETECRINFO",    "SETPRINTPOST", "ONOFFRESPONSE", "GETBRCTYPES", "GETPCSTATUS", "GETPCDES",
      "GETCARDSTATUS", "GETCARDDES",   "GETCARDDATA",   "SETSLIP"};
  EXPECT_EQ(namesWhere([](const CommandRow& s) { return s.handling == Handling::WithoutMethod; }),
            expected);
  EXPECT_EQ(namesWhere([](const CommandRow& s) { return s.handling == Handling::NotExecuted; }),
            std::set<std::string>{"CONFIG"});
  FakeContext context;
  // An outcome can be ready with nothing to call: for a row without a method the call stays empty,
  // whatever fields the line has. Ready alone does not promise a method name.
  BuildOutcome outcome = prepareCall(commandRow(Cmd::SETSLIP), CommandLine("SETSLIP;1;2"), context);
  EXPECT_TRUE(outcome.ready());
  EXPECT_TRUE(outcome.call.method.empty());
  EXPECT_TRUE(outcome.call.args.empty());
  EXPECT_EQ(commandRow(Cmd::GETECRINFO).role, Slot::EcrInfo);
  EXPECT_EQ(commandRow(Cmd::GETBRCTYPES).role, Slot::Barcode);
  EXPECT_EQ(commandRow(Cmd::GETCARDDATA).role, Slot::ChipCard);
}

TEST(CallTable, CatalogueTimeOutsAreTheReportsAndLongCommands) {
  const std::set<std::string> expected = {
      "FISCALREPORT", "FZREPORT",      "DATEREPORT", "TECNICALREPORT",        "EJPRINT",
      "EJREAD",       "EJREADABORT",   "GETVATCODE", "E_PRINT_X_REPORT",      "E_PRINT_Z_REPORT",
      "E_PAYMENT",    "FISPRINTABORT", "SLIPCLOSE",  "E_PAYMENTCLIENTACCOUNT"};
  // The comparison is exact in both directions, so moving a row to or from the catalogue time-out
  // fails here. E_PAYMENT is in the set, while E_PAYMENT_CANCEL is not.
  EXPECT_EQ(namesWhere([](const CommandRow& s) { return s.timeout == TimeoutSource::Catalogue; }),
            expected);
}

TEST(CallTable, OnlyTopUpKeyPositionAndIntegrationAskTheContext) {
  const std::vector<CommandEntry> list = catalogue();
  std::set<std::string> asking;
  for (const CommandRow& row : commandTable()) {
    // A fresh context per row ties the count to that row's builder, since prepareCall itself asks
    // the context nothing. The value 1 is used because all rows must come out ready, which READ
    // would prevent for SETCARDAMOUNT.
    FakeContext context;
    const CommandEntry& entry = list[static_cast<size_t>(indexOf(row.command))];
    BuildOutcome outcome = prepareCall(row, CommandLine(paddedLine(entry, "1")), context);
    EXPECT_TRUE(outcome.ready()) << row.name;
    if (context.calls() > 0) asking.insert(std::string(row.name));
  }
  EXPECT_EQ(asking, (std::set<std::string>{"PHONECHARGE", "GETKEYPOS", "SENDINTEGRATIONID"}));
}

// beforeSelector is the role expected from the row and context alone, selected the one expected
// once the line's fields are known as well.
struct RoleCase {
  std::string line;
  codes::Slot beforeSelector;
  codes::Slot selected;
};

TEST(CallTable, SelectorsChooseThePiggyBackUnit) {
  // Fields count from one and the command name is field 1, so SHOWCLIENT;1;TXT;1 has its selector
  // in field 4 and OPENDRAWER;1;2 in field 3. Any non-zero number selects Piggy, including -1; an
  // empty field, 0 or x leaves the row's own role.
  const std::vector<RoleCase> cases = {
      {"SHOWCLIENT;1;TXT;1", Slot::CustomerDisplay, Slot::Piggy},
      {"SHOWCLIENT;1;TXT;0", Slot::CustomerDisplay, Slot::CustomerDisplay},
      {"SHOWCLIENT;1;TXT;", Slot::CustomerDisplay, Slot::CustomerDisplay},
      {"SHOWCLIENT;1;TXT;x", Slot::CustomerDisplay, Slot::CustomerDisplay},
      {"OPENDRAWER;1;2", Slot::Drawer, Slot::Piggy},
      {"OPENDRAWER;1;0", Slot::Drawer, Slot::Drawer},
      {"GETDRWSTATUS;1;-1", Slot::Drawer, Slot::Piggy},
      {"GETDRWSTATUS;1;", Slot::Drawer, Slot::Drawer},
      {"SHOWOPERATOR;1;TXT", Slot::OperatorDisplay, Slot::OperatorDisplay},
      {"PRINT;X;1;1", Slot::Printer, Slot::Printer},
      {"GETINFOEJ", Slot::Printer, Slot::Printer},
      {"PRINTBARCODE;1;;;", Slot::Printer, Slot::Printer},
      {"KEYROTATION;1", Slot::KeySwitch, Slot::KeySwitch},
      {"E_MULTIPLETICKET;1", Slot::Application, Slot::Application},
      {"SETDATE;01/01/2009;10:00", Slot::Clock, Slot::Clock},
      {"READBADGE", Slot::Badge, Slot::Badge},
      {"GETKBDKEY", Slot::Keyboard, Slot::Keyboard},
      {"PHONECHARGE;1;2;3;4", Slot::PhoneTopUp, Slot::PhoneTopUp},
      {"INITCARD;1", Slot::ChipCard, Slot::ChipCard},
  };
  const std::vector<CommandEntry> list = catalogue();
  for (const RoleCase& c : cases) {
    SCOPED_TRACE(c.line);
    // For a line without a separator, such as GETINFOEJ, find returns npos and substr then yields
    // the whole line.
    const std::string name = c.line.substr(0, c.line.find(';'));
    const CommandRow* row = findCommandRow(GetIndexOfCommand(list.data(), name.c_str()));
    ASSERT_NE(row, nullptr);
    FakeContext context;
    EXPECT_EQ(controlRole(*row, context), c.beforeSelector);
    EXPECT_EQ(controlRole(*row, CommandLine(c.line), context), c.selected);
  }
}

// An alignment of nullopt means that none is wanted, which differs from 0, a real alignment value.
struct LogoCase {
  Cmd command;
  std::string line;
  std::optional<int16_t> alignment;
};

TEST(CallTable, LogoAlignmentComesBeforeThePresettingCalls) {
  // Field 7 decides whether there is an alignment and field 8 gives it. In
  // PRESETTING;1;1;A;0;0;1;2 these are 1 and 2, giving 2. SETLUCKYMSG;1;A;0;0;0;2 has 2 in field 7
  // and no field 8, giving 0. SALE has usable numbers in both places but its row is not marked, so
  // it gives nothing.
  const std::vector<LogoCase> cases = {
      {Cmd::PRESETTING, "PRESETTING;1;1;A;0;0;1;2", 2},
      {Cmd::PRESETTING, "PRESETTING;1;1;A;0;0;3;3", 3},
      {Cmd::PRESETTING, "PRESETTING;1;1;A;0;0;1;7", 0},
      {Cmd::PRESETTING, "PRESETTING;1;1;A;0;0;1;", 0},
      {Cmd::PRESETTING, "PRESETTING;1;1;A;0;0;0;2", std::nullopt},
      {Cmd::PRESETTING, "PRESETTING;1;1;A;0;0;-2;2", std::nullopt},
      {Cmd::SETLUCKYMSG, "SETLUCKYMSG;1;A;0;0;0;2", 0},
      {Cmd::SECTIONPAYRETGOODS, "SECTIONPAYRETGOODS;1;X;;;;1", 0},
      {Cmd::SALE, "SALE;A;1;0;;;2;1", std::nullopt},
  };
  for (const LogoCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(logoAlignment(commandRow(c.command), CommandLine(c.line)), c.alignment);
  }
  EXPECT_EQ(namesWhere([](const CommandRow& s) { return s.logoAlignmentFirst; }),
            (std::set<std::string>{"PRESETTING", "SETLUCKYMSG", "SECTIONPAYRETGOODS"}));
}

}  // namespace
}  // namespace vok::builders
