/*
 * Converts Bstr's CP1252 bytes from and to UTF-8, and gives a view of them cut at the first NUL.
 */
#include "platform/automation_bstr.h"

#include "platform/text.h"

namespace vok::com {

Bstr Bstr::fromUtf8(std::string_view utf8) { return Bstr(text::utf8ToCp1252(utf8)); }

std::string Bstr::utf8() const { return text::cp1252ToUtf8(bytes_); }

// The view points into bytes_, so it must not outlive the string or a change to it.
std::string_view Bstr::cText() const {
  std::string_view v(bytes_);
  size_t nul = v.find('\0');
  return nul == std::string_view::npos ? v : v.substr(0, nul);
}

}  // namespace vok::com
