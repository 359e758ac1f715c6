// How a job file tells its encoding, as the translator reads it and as the client control
// copies it behind its own header: the XML declaration that opens the document
// (<?xml version="1.0" encoding="..." standalone="..."?>), a byte order mark, the signature of
// a UTF-16 or UTF-32 text, and whether the bytes are well-formed UTF-8.
//
// Thread: any.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vok::xmljob {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct XmlDeclaration {
  size_t begin = 0;      // where it starts: after a UTF-8 byte order mark, else 0
  size_t end = 0;        // one past its closing "?>"
  std::string encoding;  // the value of its encoding pseudo-attribute; empty when it has none
};

// The XML declaration that opens bytes (after a UTF-8 byte order mark, when there is one).
// nullopt when the document does not start with one, when it is not closed, or when its
// pseudo-attributes are not well-formed (name = 'value' or "value", an encoding name of
// letters, digits, '.', '_' and '-' beginning with a letter).
std::optional<XmlDeclaration> findXmlDeclaration(std::string_view bytes);

// True when the document states its encoding: an encoding in its XML declaration, a byte order
// mark, or the first characters of a UTF-16 or UTF-32 text ("<?" without a mark).
bool declaresEncoding(std::string_view bytes);

// True when bytes are well-formed UTF-8: no stray or missing continuation byte, no overlong
// form, no surrogate, nothing above U+10FFFF.
bool isWellFormedUtf8(std::string_view bytes);

}  // namespace vok::xmljob
