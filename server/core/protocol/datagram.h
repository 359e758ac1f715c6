// One request datagram as the listener reads it: at most 256 bytes are kept (the rest of a
// longer datagram is dropped), the text ends at its first NUL, the keyword is what stands
// between the first character and the first '>' (at most 24 characters, else it is not
// recognised), the argument everything after that '>'.
//
// Thread: any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/wire/keywords.h"

namespace vok::protocol {

inline constexpr size_t kDatagramCapacity = 256;  // bytes of a request that are read
inline constexpr size_t kKeywordMax = 24;         // characters of a keyword that are recognised

struct Request {
  Keyword code = Keyword::None;
  std::string keyword;   // as received (empty when there is no '>' or it is too long)
  std::string argument;  // the text after the first '>'
};

// Parses the bytes received (n may exceed the capacity: the text is cut). Never fails: a
// datagram without '>' or with an over-long keyword gives code None.
Request parseRequest(const char* bytes, size_t n);

// "<SENDSRV>" argument: job id and answer, the text before the first '-' and the text after
// it, each read as atol reads ("1234-0" -> 1234, 0; no '-' -> the number, 0).
struct JobAnswer {
  int32_t jobId = 0;
  int32_t answer = 0;
};
JobAnswer parseJobAnswer(std::string_view argument);

// "<SENDCOMMAND>" argument: the prefix before the first ';' and the command line after it.
// hasSemicolon false when the argument has none (the request is refused).
struct CommandRequest {
  bool hasSemicolon = false;
  bool synchronous = false;  // the prefix equals "WAIT" ignoring case
  std::string line;
};
CommandRequest parseCommandRequest(std::string_view argument);

}  // namespace vok::protocol
