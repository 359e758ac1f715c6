/*
 * Checks how fields are cut from a command line and how their text is read as dates and keyword
 * codes. The date cases run through one table, each compared with the date built from the expected
 * parts, or with nullopt when the text must be refused.
 */
#include "server/exec/builders/field_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vok::builders {
namespace {

TEST(CommandLine, FieldsAreTakenByTheCommandFileLibrary) {
  // Six separators make seven fields: field 4 is present but empty, while field 8 lies past the
  // end.
  const CommandLine line("PAYMENT;100;Contati;;;;");
  EXPECT_EQ(line.field(1), "PAYMENT");
  EXPECT_EQ(line.field(3), "Contati");
  EXPECT_EQ(line.field(4), "");
  EXPECT_EQ(line.field(8), "");  // a field the line does not have reads as empty
  const CommandLine other("SHOW|1|TESTO", '|');
  EXPECT_EQ(other.field(3), "TESTO");
}

TEST(CommandLine, ALongFieldIsCutToTheCapacity) {
  const CommandLine line("SALE;" + std::string(600, 'a') + ";B");
  // The 600 characters are cut to 511 here and to 255 below; field 3 is still found, so the cut
  // does not shift later fields.
  EXPECT_EQ(line.field(2).size(), kFieldCapacity - 1u);
  EXPECT_EQ(line.field(2, kTopUpFieldCapacity).size(), kTopUpFieldCapacity - 1u);
  EXPECT_EQ(line.field(3), "B");
}

struct DateCase {
  std::string field;
  std::optional<com::DateParts> date;
};

TEST(DateOfField, ReadsDayMonthAndYearDirectly) {
  // Parts are listed year, month, day. 01/02/2009 fails because six characters remain after the
  // first four, and 010220091 because five do.
  const std::vector<DateCase> cases = {
      {"01022009", com::DateParts{2009, 2, 1}},
      {"28022009", com::DateParts{2009, 2, 28}},
      {"29022008", com::DateParts{2008, 2, 29}},
      {"31122099", com::DateParts{2099, 12, 31}},
      {"01022009  ", com::DateParts{2009, 2, 1}},
      {"010209", com::DateParts{2009, 2, 1}},
      {"010299", com::DateParts{1999, 2, 1}},
      {"29022009", std::nullopt},
      {"32012009", std::nullopt},
      {"01132009", std::nullopt},
      {"0a022009", std::nullopt},
      {"01/02/2009", std::nullopt},
      {"0102", std::nullopt},
      {" ", std::nullopt},
      {"", std::nullopt},
      {"010220091", std::nullopt},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.field);
    const std::optional<com::Date> d = dateOfField(c.field);
    // A mismatch ends the whole test, so c.date is dereferenced below only when both sides hold a
    // value.
    ASSERT_EQ(d.has_value(), c.date.has_value());
    if (!d) continue;
    EXPECT_EQ(*d, *com::dateFromParts(*c.date));
  }
}

TEST(CodeOf, MapsKeywordsExactly) {
  EXPECT_EQ(codeOf("INVOICE", {{"INVOICE", "1"}, {"RECEIPT", "2"}}, "7"), "1");
  EXPECT_EQ(codeOf("RECEIPT", {{"INVOICE", "1"}, {"RECEIPT", "2"}}, "7"), "2");
  EXPECT_EQ(codeOf("invoice", {{"INVOICE", "1"}, {"RECEIPT", "2"}}, "7"), "7");
  EXPECT_EQ(codeOf(" ", {{"INVOICE", "1"}}, "7"), "7");
  EXPECT_EQ(codeOf("", {{"INVOICE", "1"}}, "7"), "");
}

}  // namespace
}  // namespace vok::builders
