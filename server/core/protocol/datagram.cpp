/*
 * Cuts a received datagram into keyword and argument and reads the two arguments that have an
 * inner structure. parseRequest comes first; its argument is then handed to parseJobAnswer or
 * parseCommandRequest, depending on the keyword. Malformed input is reported through default
 * values in the results, not through errors.
 */
#include "server/core/protocol/datagram.h"

#include <algorithm>
#include <cstring>

#include "lib/wire/keywords.h"
#include "platform/text.h"

namespace vok::protocol {

Request parseRequest(const char* bytes, size_t n) {
  Request request;
  if (bytes == nullptr) return request;
  const size_t kept = std::min(n, kDatagramCapacity);
  // The text is what a C reader of the buffer sees: up to the first NUL.
  const std::string_view text(bytes, strnlen(bytes, kept));
  const size_t bracket = text.find('>');
  if (text.empty() || bracket == std::string_view::npos) return request;
  request.argument = std::string(text.substr(bracket + 1));
  if (bracket == 0) return request;  // '>' in the first place: no keyword at all
  // For "<LOCK>" the bracket is at 5 and four characters from position 1 give "LOCK"; the first
  // character is skipped without being compared.
  const std::string_view keyword = text.substr(1, bracket - 1);
  // The argument is already set at this point, so an over-long keyword leaves a request with code
  // None, an empty keyword and its argument.
  if (keyword.size() > kKeywordMax) return request;
  request.keyword = std::string(keyword);
  request.code = lookupKeyword(keyword);
  return request;
}

JobAnswer parseJobAnswer(std::string_view argument) {
  JobAnswer a;
  const size_t hyphen = argument.find('-');
  // Without a hyphen the length is npos, and substr then takes the whole text.
  a.jobId = text::atol32(argument.substr(0, hyphen));
  if (hyphen != std::string_view::npos) a.answer = text::atol32(argument.substr(hyphen + 1));
  return a;
}

CommandRequest parseCommandRequest(std::string_view argument) {
  CommandRequest c;
  const size_t semicolon = argument.find(kPrefixSeparator);
  if (semicolon == std::string_view::npos) return c;
  c.hasSemicolon = true;
  c.synchronous = text::equalsNoCase(argument.substr(0, semicolon), kWaitPrefix);
  // Only the first semicolon separates: "NOWAIT;OPENDRAWER;1" keeps "OPENDRAWER;1" as the line.
  c.line = std::string(argument.substr(semicolon + 1));
  return c;
}

}  // namespace vok::protocol
