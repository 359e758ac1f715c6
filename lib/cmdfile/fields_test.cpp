// Splitting and checking command lines: GetCommand, GetCmdField, CheckCmdLine.
#include "lib/cmdfile/vokcmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kGuard = '#';
// The guards stand after the NUL's place, so a write of even one byte beyond capacity + 1 changes
// them.
constexpr size_t kGuardBytes = 8;

struct Delivered {
  int32_t result;
  std::string text;
  uint16_t length;
  bool guardsIntact;
};

// Runs one extraction into a destination of capacity + 1 bytes followed by guard bytes.
template <typename Extract>
Delivered deliver(uint16_t capacity, Extract extract) {
  std::vector<char> buffer(size_t{capacity} + 1 + kGuardBytes, kGuard);
  // Goes in as the capacity and comes back as the length the function reports.
  uint16_t length = capacity;
  const int32_t result = extract(buffer.data(), &length);
  const bool guardsIntact =
      std::string(buffer.data() + capacity + 1, kGuardBytes) == std::string(kGuardBytes, kGuard);
  // The search for the NUL is bounded, so a function that forgot to write one gives a wrong text
  // here instead of a read beyond the buffer.
  const size_t textLength = ::strnlen(buffer.data(), size_t{capacity} + 1);
  return {result, std::string(buffer.data(), textLength), length, guardsIntact};
}

TEST(GetCommand, TakesTheTextBeforeTheFirstSemicolon) {
  struct Case {
    const char* line;
    uint16_t capacity;
    int32_t result;
    const char* text;
    uint16_t length;
  };
  // The capacity does not include the NUL, so ABCD fits in 4 and an empty name fits even in 0. A
  // name that is too long is refused with empty text instead of being cut. A null line behaves
  // like an empty one.
  const Case cases[] = {
      {"SALE;Pane;150", 32, CMDFILE_OK, "SALE", 4},
      {"CANCEL", 32, CMDFILE_OK, "CANCEL", 6},
      {"", 32, CMDFILE_OK, "", 0},
      {";x", 32, CMDFILE_OK, "", 0},
      {"ABCD;x", 4, CMDFILE_OK, "ABCD", 4},
      {"ABCDE;x", 4, CMDFILE_TOO_LONG, "", CMDFILE_NO_FIT},
      {"ABCDE", 4, CMDFILE_TOO_LONG, "", CMDFILE_NO_FIT},
      {"A", 0, CMDFILE_TOO_LONG, "", CMDFILE_NO_FIT},
      {"", 0, CMDFILE_OK, "", 0},
      {nullptr, 8, CMDFILE_OK, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line != nullptr ? c.line : "(null)");
    const Delivered d = deliver(c.capacity, [&](char* destination, uint16_t* length) {
      return GetCommand(c.line, destination, length);
    });
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.length, c.length);
    EXPECT_TRUE(d.guardsIntact);
  }
  uint16_t length = 4;
  // Without a destination the answer is the same as for a name that does not fit.
  EXPECT_EQ(GetCommand("SALE", nullptr, &length), CMDFILE_TOO_LONG);
  EXPECT_EQ(length, CMDFILE_NO_FIT);
}

TEST(GetCmdField, SplitsAtTheSeparator) {
  struct Case {
    const char* line;
    char separator;
    uint16_t field;
    uint16_t capacity;
    int32_t result;
    const char* text;
    uint16_t length;
  };
  // Six separators make seven fields, the last four of them empty: field 7 exists and is empty,
  // field 8 does not exist.
  const char* payment = "PAYMENT;100;Contati;;;;";
  // A field as long as the capacity is delivered whole, but one byte more costs two: ten
  // characters at capacity 10 arrive complete, at capacity 9 only eight do. The result stays
  // CMDFILE_OK, so a caller notices the cut only by comparing the returned length with the
  // capacity.
  const Case cases[] = {
      {payment, ';', 0, 32, CMDFILE_OK, "PAYMENT", 7},
      {payment, ';', 1, 32, CMDFILE_OK, "PAYMENT", 7},
      {payment, ';', 2, 32, CMDFILE_OK, "100", 3},
      {payment, ';', 3, 32, CMDFILE_OK, "Contati", 7},
      {payment, ';', 4, 32, CMDFILE_OK, "", 0},
      {payment, ';', 7, 32, CMDFILE_OK, "", 0},
      {payment, ';', 8, 32, CMDFILE_NO_FIELD, "", 0},
      {payment, ';', 65535, 32, CMDFILE_NO_FIELD, "", 0},
      {"", ';', 1, 32, CMDFILE_OK, "", 0},
      {"", ';', 2, 32, CMDFILE_NO_FIELD, "", 0},
      {"A;", ';', 2, 32, CMDFILE_OK, "", 0},
      {"A;", ';', 3, 32, CMDFILE_NO_FIELD, "", 0},
      {"a,b;c,d", ',', 2, 32, CMDFILE_OK, "b;c", 3},
      {"a,b;c,d", ';', 2, 32, CMDFILE_OK, "c,d", 3},
      // Fields at and over the capacity: cut to capacity - 1, full length returned.
      {"X;0123456789", ';', 2, 10, CMDFILE_OK, "0123456789", 10},
      {"X;0123456789", ';', 2, 9, CMDFILE_OK, "01234567", 10},
      {"X;0123456789;Y", ';', 2, 4, CMDFILE_OK, "012", 10},
      {"X;0123456789", ';', 2, 1, CMDFILE_OK, "", 10},
      {"X;0123456789", ';', 2, 0, CMDFILE_OK, "", 10},
      {"X;;Y", ';', 2, 0, CMDFILE_OK, "", 0},
      {nullptr, ';', 1, 8, CMDFILE_OK, "", 0},
      {nullptr, ';', 2, 8, CMDFILE_NO_FIELD, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line != nullptr ? c.line : "(null)") + " field " +
                 std::to_string(c.field) + " capacity " + std::to_string(c.capacity));
    const Delivered d = deliver(c.capacity, [&](char* destination, uint16_t* length) {
      return GetCmdField(c.line, c.separator, c.field, destination, length);
    });
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.length, c.length);
    EXPECT_TRUE(d.guardsIntact);
  }
  uint16_t length = 4;
  // Field 2 exists here, yet a missing destination is answered as a missing field with length 0,
  // unlike GetCommand, which answers CMDFILE_TOO_LONG.
  EXPECT_EQ(GetCmdField("A;B", ';', 2, nullptr, &length), CMDFILE_NO_FIELD);
  EXPECT_EQ(length, 0);
}

TEST(GetCmdField, LengthOfAHugeFieldSaysItDidNotFit) {
  // 70000 is more than the 65535 a uint16_t can hold. A plain conversion would wrap to 4464 and
  // look like a real length, so the marker is expected instead.
  const std::string line = "X;" + std::string(70000, 'v');
  const Delivered d = deliver(16, [&](char* destination, uint16_t* length) {
    return GetCmdField(line.c_str(), ';', 2, destination, length);
  });
  EXPECT_EQ(d.result, CMDFILE_OK);
  EXPECT_EQ(d.text, std::string(15, 'v'));
  EXPECT_EQ(d.length, CMDFILE_NO_FIT);
}

class CheckCmdLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitCmdFile(list_, static_cast<int32_t>(std::size(list_))), 1);
  }
  // The library keeps the address of list_, a member of this fixture, so it must forget the list
  // before the fixture is destroyed.
  void TearDown() override { ReleaseCmdFile(); }

  // A name field filled to all 36 bytes, no NUL: the library must not read past it.
  static CommandEntry unterminated() {
    CommandEntry entry{1, {}, 0};
    std::memset(entry.name, 'Z', sizeof entry.name);
    return entry;
  }

  // The first number of a record is the separator count its command must have. The order matters:
  // record 0 is the configuration command, and a test below lends only the first four records.
  CommandEntry list_[7] = {
      {2, "CONFIG", 0},
      {7, "SALE", 1},
      {6, "PAYMENT", 1},
      {0, "CANCEL", 1},
      {0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 3},   // 32 characters
      {0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", 3},  // 33: over the name capacity
      unterminated(),
  };
};

TEST_F(CheckCmdLineTest, ComparesTheSeparatorCountOfTheNamedCommand) {
  struct Case {
    const char* line;
    int32_t result;
  };
  // The count must match exactly: "Sale;Pane;150;1;;;;" has the seven separators of SALE, while
  // "CONFIG;1" has one where its record asks for two. The name is looked up first, so a line with
  // an unknown or empty name is never judged by its separators. A name of 32 characters is found;
  // one of 33 is unknown although the list holds the same text.
  const Case cases[] = {
      {"CANCEL", CMDFILE_OK},
      {"CANCEL;", CMDFILE_BAD_SEPARATORS},
      {"cancel", CMDFILE_OK},
      {"Sale;Pane;150;1;;;;", CMDFILE_OK},
      {"SALE;;", CMDFILE_BAD_SEPARATORS},
      {"SALE;;;;;;;;", CMDFILE_BAD_SEPARATORS},
      {"PAYMENT;100;Contati;;;;", CMDFILE_OK},
      {"CONFIG;1", CMDFILE_BAD_SEPARATORS},
      {"FOO;1", CMDFILE_UNKNOWN_COMMAND},
      {"CANCELX", CMDFILE_UNKNOWN_COMMAND},
      {"", CMDFILE_UNKNOWN_COMMAND},
      {";;;", CMDFILE_UNKNOWN_COMMAND},
      {nullptr, CMDFILE_UNKNOWN_COMMAND},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", CMDFILE_OK},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", CMDFILE_UNKNOWN_COMMAND},
      {"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ;", CMDFILE_UNKNOWN_COMMAND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckCmdLine(c.line, ';'), c.result) << (c.line != nullptr ? c.line : "(null)");
  }
}

TEST_F(CheckCmdLineTest, WithoutALentListNothingIsKnown) {
  EXPECT_EQ(InitCmdFile(nullptr, 4), 0);
  EXPECT_EQ(InitCmdFile(list_, 0), 0);
  EXPECT_EQ(InitCmdFile(list_, -1), 0);
  EXPECT_EQ(CheckCmdLine("CANCEL", ';'), CMDFILE_OK) << "a refused list keeps the lent one";
  EXPECT_EQ(ReleaseCmdFile(), 1);
  EXPECT_EQ(CheckCmdLine("CANCEL", ';'), CMDFILE_UNKNOWN_COMMAND);
  // With nothing lent, a refused call must not bring back the list that was released.
  EXPECT_EQ(InitCmdFile(nullptr, 4), 0);
  EXPECT_EQ(CheckCmdLine("CANCEL", ';'), CMDFILE_UNKNOWN_COMMAND);
  // Lends records 0 to 3 only. CANCEL is the last of them and is found; the name of 32 characters
  // is record 4, just past the lent count, and must be unknown.
  EXPECT_EQ(InitCmdFile(list_, 4), 1);
  EXPECT_EQ(CheckCmdLine("CANCEL", ';'), CMDFILE_OK);
  EXPECT_EQ(CheckCmdLine("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", ';'), CMDFILE_UNKNOWN_COMMAND)
      << "only the lent count of records is searched";
}

}  // namespace
