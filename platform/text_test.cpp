/*
 * Checks the CP1252 conversions against glibc's iconv, byte by byte, and the other text helpers
 * against fixed expected values. The edge cases are malformed UTF-8, embedded NULs, wrapping
 * numbers and buffers that are too small.
 */
#include "platform/text.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace vok::text {
namespace {

// glibc's converter as the reference for every byte CP1252 defines.
std::string iconvCp1252ToUtf8(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  // Differs from "<undefined>", which the caller skips, so a missing converter fails the test
  // instead of passing unnoticed.
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* pin = in;
  char* pout = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  const size_t rc = iconv(cd, &pin, &inLeft, &pout, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return "<undefined>";
  // iconv lowers outLeft by the bytes it wrote: the euro sign takes 3 of the 8, leaving 5, and the
  // result has length 3.
  return std::string(out, sizeof out - outLeft);
}

TEST(Text, EveryDefinedByteMatchesIconvAndRoundTrips) {
  // Starts at 1; the NUL byte is covered by the embedded-NUL check further down.
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = cp1252ToUtf8(one);
    const std::string reference = iconvCp1252ToUtf8(static_cast<unsigned char>(b));
    if (reference != "<undefined>") {
      EXPECT_EQ(utf8, reference) << "byte " << b;
    }
    // Holds for the undefined bytes too: 0x81 becomes C2 81 and comes back as 0x81.
    EXPECT_EQ(utf8ToCp1252(utf8), one) << "byte " << b;
  }
}

TEST(Text, ItalianLettersAndEuro) {
  EXPECT_EQ(utf8ToCp1252("è"), "\xE8");
  EXPECT_EQ(utf8ToCp1252("à"), "\xE0");
  EXPECT_EQ(utf8ToCp1252("€"), "\x80");
  EXPECT_EQ(cp1252ToUtf8("Perch\xE8 \x80 10"), "Perchè € 10");
  EXPECT_EQ(ansi("Città"), "Citt\xE0");
}

TEST(Text, UnmappableAndMalformedBecomeQuestionMarks) {
  // The literal is split because a 'b' straight after \xAD would be read as part of the hex
  // escape. The three bytes form one character and give one '?'.
  EXPECT_EQ(utf8ToCp1252("a\xE4\xB8\xAD"
                         "b"),
            "a?b");                        // a CJK character
  EXPECT_EQ(utf8ToCp1252("a\xC3"), "a?");  // truncated sequence
  EXPECT_EQ(utf8ToCp1252("\xFF"
                         "x"),
            "?x");  // invalid lead byte
  // The explicit length keeps the NUL and the 'b'; a plain literal would end at the NUL.
  EXPECT_EQ(utf8ToCp1252(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Text, CaseInsensitiveComparisonFoldsAsciiOnly) {
  EXPECT_TRUE(equalsNoCase("YES", "yes"));
  EXPECT_TRUE(equalsNoCase("Controls", "CONTROLS"));
  EXPECT_FALSE(equalsNoCase("YES", "YE"));
  EXPECT_FALSE(equalsNoCase("\xE8", "\xC8"));  // è and È are different bytes
  EXPECT_LT(compareNoCase("abc", "ABD"), 0);
  EXPECT_GT(compareNoCase("b", "A"), 0);
  // Equal over the shorter length, so the length decides.
  EXPECT_LT(compareNoCase("ab", "ABC"), 0);
  EXPECT_TRUE(startsWithNoCase("crf astra jet", "CRF ASTRA"));
  EXPECT_FALSE(startsWithNoCase("CRF", "CRF ASTRA"));
  EXPECT_EQ(upperAscii("sale;Articolo"), "SALE;ARTICOLO");
}

TEST(Text, NumberReadingsFollowTheCLibrary) {
  struct Case {
    const char* in;
    int32_t out;
  } cases[] = {
      {"123", 123},
      {"  42abc", 42},
      {"-7", -7},
      {"+5", 5},
      {"", 0},
      {"abc", 0},
      {"\t\n 9", 9},
      {"12 34", 12},
      {"-", 0},
      {"--1", 0},
      {"0010", 10},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"4294967297", 1},  // wraps as 32-bit arithmetic, never undefined
  };
  // Only one sign is read, so in "--1" the second '-' ends the number before any digit and the
  // result is 0.
  for (const Case& c : cases) {
    EXPECT_EQ(atoi32(c.in), c.out) << '"' << c.in << '"';
    EXPECT_EQ(atol32(c.in), c.out) << '"' << c.in << '"';
  }
}

TEST(Text, CopyCStringCutsAndTerminates) {
  char buf[4];
  EXPECT_EQ(copyCString(buf, sizeof buf, "abcdef"), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(copyCString(buf, sizeof buf, "ab"), 2u);
  EXPECT_STREQ(buf, "ab");
  // With no room even for the NUL nothing is written, so buf keeps its content.
  EXPECT_EQ(copyCString(buf, 0, "ab"), 0u);
}

}  // namespace
}  // namespace vok::text
