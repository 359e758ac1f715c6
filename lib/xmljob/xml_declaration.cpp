/*
 * Scans raw bytes in place through string views and decides whether a text opens with a usable XML
 * declaration, whether it states its encoding, and whether it is valid UTF-8. The declaration
 * finder cuts out the text between the opening and closing marks and hands it to the
 * pseudo-attribute reader, whose failure rejects the whole declaration. The encoding check tries
 * the byte signatures first and then relies on that finder. The UTF-8 check is separate and steps
 * through the bytes one sequence at a time. No state is kept between calls.
 */
#include "lib/xmljob/xml_declaration.h"

#include <array>
#include <cstdint>

namespace vok::xmljob {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kDeclarationOpen = "<?xml";
constexpr std::string_view kDeclarationClose = "?>";
constexpr std::string_view kEncodingName = "encoding";

// The first bytes of a text whose encoding they tell: byte order marks, and the "<?" of a
// UTF-16 or UTF-32 text without one.
constexpr std::array<std::string_view, 8> kSignatures = {
    kUtf8Bom,       "\xFE\xFF"sv,   "\xFF\xFE"sv,      "\x00\x00\xFE\xFF"sv,
    "<\x00?\x00"sv, "\x00<\x00?"sv, "<\x00\x00\x00"sv, "\x00\x00\x00<"sv,
};

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// EncName: [A-Za-z] ([A-Za-z0-9._] | '-')*
bool isEncodingName(std::string_view name) {
  if (name.empty() || !isLetter(name.front())) return false;
  for (char c : name) {
    if (!isLetter(c) && !isDigit(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

void skipSpaces(std::string_view s, size_t& i) {
  while (i < s.size() && isXmlSpace(s[i])) ++i;
}

// Reads the pseudo-attributes between "<?xml" and "?>"; false when they are not well-formed.
bool readPseudoAttributes(std::string_view body, std::string& encoding) {
  size_t i = 0;
  for (;;) {
    const size_t before = i;
    skipSpaces(body, i);
    if (i == body.size()) return true;
    // The first pass meets this too, since the caller has checked that white space follows
    // "<?xml".
    if (i == before) return false;  // attributes are separated by white space
    const size_t nameStart = i;
    while (i < body.size() && isLetter(body[i])) ++i;
    const std::string_view name = body.substr(nameStart, i - nameStart);
    if (name.empty()) return false;
    skipSpaces(body, i);
    if (i == body.size() || body[i] != '=') return false;
    ++i;
    skipSpaces(body, i);
    if (i == body.size() || (body[i] != '"' && body[i] != '\'')) return false;
    // Searching for the same quote that opened the value lets the other kind appear inside it.
    const size_t close = body.find(body[i], i + 1);
    if (close == std::string_view::npos) return false;
    // For body ' encoding="UTF-8"', i is 10 and close is 16, so the value is the 5 characters from
    // 11 and scanning resumes at 17.
    const std::string_view value = body.substr(i + 1, close - i - 1);
    i = close + 1;
    if (name != kEncodingName) continue;
    // An empty value fails here, so an empty result can only mean that no encoding was given.
    if (!isEncodingName(value)) return false;
    encoding = std::string(value);
  }
}

// Decodes one well-formed UTF-8 sequence at s[i]; its length, or 0 when it is malformed.
size_t wellFormedSequenceAt(std::string_view s, size_t i) {
  // Where char is signed, bytes from 0x80 up would be negative and pass the ASCII test below.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  size_t length = 0;
  uint32_t codePoint = 0;
  uint32_t smallest = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    codePoint = b0 & 0x1Fu;
    smallest = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    codePoint = b0 & 0x0Fu;
    smallest = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    codePoint = b0 & 0x07u;
    smallest = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a sequence.
    return 0;
  }
  if (s.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    codePoint = (codePoint << 6) | (b & 0x3Fu);
  }
  constexpr uint32_t kSurrogateFirst = 0xD800;
  constexpr uint32_t kSurrogateLast = 0xDFFF;
  constexpr uint32_t kLastCodePoint = 0x10FFFF;
  // C0 AF decodes to 0x2F, below the two-byte minimum of 0x80, so it is rejected as overlong.
  if (codePoint < smallest || codePoint > kLastCodePoint) return 0;
  if (codePoint >= kSurrogateFirst && codePoint <= kSurrogateLast) return 0;
  return length;
}

}  // namespace

std::optional<XmlDeclaration> findXmlDeclaration(std::string_view bytes) {
  const size_t begin = bytes.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  const std::string_view s = bytes.substr(begin);
  // "<?xml" and white space: "<?xml-stylesheet" is another processing instruction.
  if (!s.starts_with(kDeclarationOpen) || s.size() == kDeclarationOpen.size() ||
      !isXmlSpace(s[kDeclarationOpen.size()])) {
    return std::nullopt;
  }
  const size_t close = s.find(kDeclarationClose, kDeclarationOpen.size());
  if (close == std::string_view::npos) return std::nullopt;
  XmlDeclaration declaration;
  declaration.begin = begin;
  // close counts from after the mark: with one, '<?xml version="1.0"?>' gives 3 + 19 + 2 = 24.
  declaration.end = begin + close + kDeclarationClose.size();
  const std::string_view body = s.substr(kDeclarationOpen.size(), close - kDeclarationOpen.size());
  if (!readPseudoAttributes(body, declaration.encoding)) return std::nullopt;
  return declaration;
}

bool declaresEncoding(std::string_view bytes) {
  for (const std::string_view signature : kSignatures) {
    if (bytes.starts_with(signature)) return true;
  }
  const std::optional<XmlDeclaration> declaration = findXmlDeclaration(bytes);
  return declaration && !declaration->encoding.empty();
}

bool isWellFormedUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = wellFormedSequenceAt(bytes, i);
    if (length == 0) return false;
    // length is at least 1 and never runs past the end, so the loop finishes exactly at size;
    // empty input is well-formed.
    i += length;
  }
  return true;
}

}  // namespace vok::xmljob
