// Fuzzes the datagram parser and the argument readers of SENDSRV and SENDCOMMAND: any bytes a
// network client sends are parsed without a crash, and what is kept stays within the capacity.
#include <cstddef>
#include <cstdint>

#include "platform/fuzzing.h"
#include "server/core/protocol/datagram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vok::protocol;
  const Request r = parseRequest(reinterpret_cast<const char*>(data), size);
  VOK_FUZZ_CHECK(r.keyword.size() <= kKeywordMax);
  VOK_FUZZ_CHECK(r.keyword.size() + r.argument.size() <= kDatagramCapacity);
  VOK_FUZZ_CHECK(r.code == Keyword::None || !r.keyword.empty());
  (void)parseJobAnswer(r.argument);
  const CommandRequest command = parseCommandRequest(r.argument);
  VOK_FUZZ_CHECK(command.line.size() <= r.argument.size());
  return 0;
}
