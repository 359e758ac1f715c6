// Fuzzes the .reg importer's parser: any file is parsed without a crash, and every value it
// reads is written back by the exporter's value line into a line the parser reads as the same
// value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fuzzing.h"
#include "tools/vokreg/regfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vok;
  std::vector<regtool::RegChange> changes;
  regtool::RegError error;
  if (!regtool::parseRegFile(std::string_view(reinterpret_cast<const char*>(data), size), changes,
                             error)) {
    VOK_FUZZ_CHECK(!error.message.empty());
    return 0;
  }
  for (const regtool::RegChange& change : changes) {
    if (change.op != regtool::RegChange::Op::SetValue) continue;
    const std::string file = std::string(regtool::kRegFileHeader) +
                             "\r\n\r\n[HKEY_LOCAL_MACHINE\\Fuzz]\r\n" +
                             regtool::valueLine(change.value) + "\r\n";
    std::vector<regtool::RegChange> again;
    VOK_FUZZ_CHECK(regtool::parseRegFile(file, again, error));
    VOK_FUZZ_CHECK(again.size() == 2 && again[1].value.name == change.value.name &&
                   again[1].value.kind == change.value.kind &&
                   again[1].value.data == change.value.data);
  }
  return 0;
}
