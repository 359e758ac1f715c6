// Fuzzes the decoder of the local clients' copy-data records: the first byte picks the record's
// dwData (one of the five requests, or another number), the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "lib/wire/messages.h"
#include "platform/fuzzing.h"
#include "server/core/protocol/local_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vok;
  if (size == 0) return 0;
  constexpr uintptr_t kForms[] = {core::VOK_STARTEXECUTE, core::VOK_LOCK, core::VOK_UNLOCK,
                                  core::VOK_SENDCOMMAND, core::VOK_DIRECTIO};
  const uintptr_t dwData = data[0] < std::size(kForms) ? kForms[data[0]] : data[0];
  const auto payload = static_cast<uint32_t>(size - 1);
  const auto r = protocol::decodeCopyData(dwData, data + 1, payload);
  if (!r) return 0;
  VOK_FUZZ_CHECK(r->text.size() <= protocol::kCopyDataTextMax);
  VOK_FUZZ_CHECK(!r->logLine.empty());
  return 0;
}
