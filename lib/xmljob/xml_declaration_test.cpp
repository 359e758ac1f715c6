// How a job file states its encoding: the XML declaration that opens it, byte order marks and
// signatures, and well-formed UTF-8.
#include "lib/xmljob/xml_declaration.h"

#include <gtest/gtest.h>

#include <string>

namespace vok::xmljob {
namespace {

using namespace std::string_literals;

// Each document is put together from its parts, so the expected offsets come from the part sizes
// and need no hand counting.
TEST(XmlDeclaration, FoundOnlyWhereItOpensTheDocument) {
  // The document is mark + declaration + rest; found or not.
  struct Case {
    const char* name;
    std::string mark;
    std::string declaration;
    bool found;
    std::string encoding;
  };
  // The refused rows each break one rule: a blank before the declaration, a longer target that
  // merely begins with "<?xml", or a malformed value, name or gap.
  const Case cases[] = {
      {"WithEncoding", "", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>", true,
       "windows-1252"},
      {"SingleQuotesAndSpaces", "", "<?xml  version = '1.0'\r\n encoding = 'ISO-8859-15' ?>", true,
       "ISO-8859-15"},
      {"WithoutEncoding", "", "<?xml version=\"1.0\" standalone=\"no\"?>", true, ""},
      {"AfterAUtf8Mark", "\xEF\xBB\xBF", "<?xml version='1.0' encoding='UTF-8'?>", true, "UTF-8"},
      {"NoDeclaration", "", "", false, ""},
      {"AfterWhiteSpace", " ", "<?xml version='1.0'?>", false, ""},
      {"StylesheetInstruction", "", "<?xml-stylesheet type=\"text/xsl\"?>", false, ""},
      {"NotClosed", "", "<?xml version=\"1.0\" ", false, ""},
      {"UnquotedValue", "", "<?xml version=1.0?>", false, ""},
      {"NoSpaceBetween", "", "<?xml version='1.0'encoding='UTF-8'?>", false, ""},
      {"BadEncodingName", "", "<?xml version='1.0' encoding='UTF 8'?>", false, ""},
      {"QuoteInEncodingName", "", "<?xml version='1.0' encoding='a\"b'?>", false, ""},
  };
  for (const Case& c : cases) {
    // The "?>" inside the element is a trap for NotClosed: a plain search for the closing mark
    // would find it there and accept a declaration that never ends.
    const std::string document = c.mark + c.declaration + "\r\n<ECR>?></ECR>";
    const std::optional<XmlDeclaration> d = findXmlDeclaration(document);
    ASSERT_EQ(d.has_value(), c.found) << c.name;
    if (!d) continue;
    // Offsets count from the start of the whole document, mark included. For AfterAUtf8Mark the
    // 3-byte mark and the 38-byte declaration give begin 3 and end 41, one past "?>".
    EXPECT_EQ(d->begin, c.mark.size()) << c.name;
    EXPECT_EQ(d->end, c.mark.size() + c.declaration.size()) << c.name;
    EXPECT_EQ(d->encoding, c.encoding) << c.name;
  }
}

TEST(XmlDeclaration, EncodingIsStatedByTheDeclarationOrTheFirstBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    bool declares;
  };
  // Rows with NUL bytes need the s suffix: without it "<\0?\0x\0" would end at its first NUL and
  // leave one byte of six.
  const Case cases[] = {
      {"Declaration", "<?xml version='1.0' encoding='UTF-8'?><ECR/>", true},
      {"DeclarationWithoutEncoding", "<?xml version='1.0'?><ECR/>", false},
      {"Nothing", "<ECR>CAFF\xC8</ECR>", false},
      {"Utf8Mark", "\xEF\xBB\xBF<ECR/>", true},
      {"Utf16BigEndianMark", "\xFE\xFF\0<"s, true},
      {"Utf16LittleEndianMark", "\xFF\xFE<\0"s, true},
      {"Utf16WithoutMark", "<\0?\0x\0"s, true},
      {"Utf32WithoutMark", "\0\0\0<"s, true},
  };
  for (const Case& c : cases) EXPECT_EQ(declaresEncoding(c.bytes), c.declares) << c.name;
}

// SafeParser::parseJob relies on this answer when no encoding is stated: true leaves the bytes as
// they are, false has them converted from CP1252.
TEST(XmlDeclaration, WellFormedUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    bool wellFormed;
  };
  // C8 opens a two-byte sequence, so the end of the text or a space after it is an error. C0 80
  // and E0 80 AF spell NUL and 2F in too many bytes, ED A0 80 is U+D800, and F4 90 80 80 is
  // U+110000, one past the last code point.
  const Case cases[] = {
      {"Ascii", "CAFFE", true},
      {"TwoThreeAndFourBytes", "caff\xC3\xA8 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"Nul", "a\0b"s, true},
      {"Cp1252Letter", "CAFF\xC8", false},
      {"Cp1252LetterAndSpace", "CAFF\xC8 LUNGO", false},
      {"StrayContinuation", "\x80", false},
      {"Truncated", "\xE2\x82", false},
      {"Overlong", "\xC0\x80", false},
      {"OverlongThreeBytes", "\xE0\x80\xAF", false},
      {"Surrogate", "\xED\xA0\x80", false},
      {"AboveTheLastCodePoint", "\xF4\x90\x80\x80", false},
      {"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isWellFormedUtf8(c.bytes), c.wellFormed) << c.name;
}

}  // namespace
}  // namespace vok::xmljob
