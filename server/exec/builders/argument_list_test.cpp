/*
 * Checks ArgList through describe() and describeArgs(), which turn values into short words such as
 * "i2:5" or "missing", the latter in call order. Single forms come first, then the ownership of
 * cells across moves, the reversed automation order and release().
 */
#include "server/exec/builders/argument_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "server/exec/builders/builders_testing.h"

namespace vok::builders {
namespace {

using testing::describe;
using testing::describeArgs;

TEST(ArgList, FormsOfAnEmptyField) {
  ArgList args(6);
  args.text(1, "");
  args.optionalText(2, "");
  args.shortField(3, "");
  args.flagField(4, "");
  // Takes positions 5 and 6, which is why the list has six arguments for five calls.
  args.linePair(5, "");
  EXPECT_EQ(describeArgs(args),
            (std::vector<std::string>{"empty", "missing", "empty", "empty", "missing", "missing"}));
  EXPECT_TRUE(args.at(2).isMissing());
}

// Parsing skips leading blanks and stops at the first character that cannot belong to the number.
// A value outside 16 bits keeps its low 16: 70000 - 65536 = 4464, and -32769 + 65536 = 32767.
TEST(ArgList, NumbersAreReadAsTheCLibraryReadsThem) {
  const std::vector<std::pair<std::string, std::string>> shorts = {
      {" 12", "i2:12"}, {"-5x", "i2:-5"},     {"+7", "i2:7"},         {"abc", "i2:0"},
      {" ", "i2:0"},    {"70000", "i2:4464"}, {"-32769", "i2:32767"},
  };
  for (const auto& [field, expected] : shorts) {
    ArgList args(1);
    args.shortField(1, field);
    EXPECT_EQ(describe(args.at(1)), expected) << field;
  }
  ArgList args(2);
  args.longField(1, "");
  args.longField(2, " -123456789z");
  EXPECT_EQ(describeArgs(args), (std::vector<std::string>{"i4:0", "i4:-123456789"}));
}

TEST(ArgList, FlagIsTrueOnlyForALeadingOne) {
  const std::vector<std::pair<std::string, std::string>> flags = {
      {"1", "true"}, {"10", "true"}, {"0", "false"}, {"2", "false"}, {" 1", "false"}};
  for (const auto& [field, expected] : flags) {
    ArgList args(1);
    args.flagField(1, field);
    EXPECT_EQ(describe(args.at(1)), expected) << field;
  }
}

TEST(ArgList, LinePairIsTheTextAndAZero) {
  ArgList args(4);
  args.linePair(1, "RIGA");
  // A blank is not an empty field, so the pair is set instead of missing.
  args.linePair(3, " ");
  EXPECT_EQ(describeArgs(args), (std::vector<std::string>{"text:RIGA", "i2:0", "text: ", "i2:0"}));
}

TEST(ArgList, CellsStayWithTheListWhenItMoves) {
  ArgList args(3);
  args.text(1, "PRIMO");
  args.outputShort(2, 5);
  args.outputZeroedText(3, kZeroedText);
  ArgList moved = std::move(args);
  ArgList assigned;
  // Move construction and move assignment are both used, so the references must survive each.
  assigned = std::move(moved);
  // The device replaces the string and fills the cells through the references.
  *assigned.at(1).bstrRef() = com::Bstr("SOSTITUITO");
  *assigned.at(2).i2Ref() = 9;
  // Overwrites two of the 256 NUL bytes in place, so the size stays 256 while cText() ends at the
  // next NUL.
  assigned.at(3).bstrRef()->ansi().replace(0, 2, "OK");
  EXPECT_EQ(describe(assigned.at(1)), "text:SOSTITUITO");
  EXPECT_EQ(describe(assigned.at(2)), "out-i2:9");
  EXPECT_EQ(assigned.at(3).bstrRef()->size(), kZeroedText);
  EXPECT_EQ(assigned.at(3).bstrRef()->cText(), "OK");
}

TEST(ArgList, AutomationOrderPutsTheLastParameterFirst) {
  ArgList args(3);
  args.shortValue(1, 1);
  args.shortValue(2, 2);
  args.shortValue(3, 3);
  const auto order = args.automationOrder();
  EXPECT_EQ(describe(order[0]), "i2:3");
  EXPECT_EQ(describe(order[2]), "i2:1");
}

TEST(ArgList, ReleaseDropsEveryValueAndCell) {
  ArgList args(2);
  args.text(1, "A");
  args.outputDate(2);
  args.release();
  EXPECT_TRUE(args.empty());
  EXPECT_TRUE(args.automationOrder().empty());
}

}  // namespace
}  // namespace vok::builders
