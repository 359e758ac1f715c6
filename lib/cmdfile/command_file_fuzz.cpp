// Fuzzes the command file reader and the field splitter: any file is read line by line to its
// end, every line is checked against the command list and split into its fields, and nothing
// delivered is longer than the buffer it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lib/catalogue/vokgen.h"
#include "lib/cmdfile/vokcmd.h"
#include "platform/fuzzing.h"

namespace {

std::vector<CommandEntry>& commands() {
  static std::vector<CommandEntry> list;
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  commands().resize(static_cast<size_t>(GetCommandNumber()));
  VOK_FUZZ_CHECK(GetCommandList(commands().data()) == 0);
  VOK_FUZZ_CHECK(InitCmdFile(commands().data(), static_cast<int32_t>(commands().size())) == 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vok;
  const std::string path = fuzzing::scratchFolder() + "/commands.cmd";
  fuzzing::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  void* handle = nullptr;
  VOK_FUZZ_CHECK(OpenCmdFile(&handle, path.c_str(), CMDFILE_READ) == 1);
  CmdFileCfg cfg{};
  cfg.file = handle;
  (void)GetCmdFileCfg(&cfg);
  // The lengths passed are the characters a buffer takes; each buffer has one more byte for the
  // NUL that ends what is delivered.
  constexpr uint16_t kCapacity = CMDFILE_LINE_MAX;
  char line[kCapacity + 1];
  char field[kCapacity + 1];
  // Every call consumes at least one byte of the file, so the loop ends.
  for (size_t calls = 0; calls <= size + 1; ++calls) {
    uint16_t length = kCapacity;
    const int32_t read = ReadCmdLine(&cfg, line, &length);
    if (read == CMDFILE_TOO_LONG) {
      VOK_FUZZ_CHECK(length == CMDFILE_NO_FIT);
      continue;
    }
    if (read != CMDFILE_OK && read != CMDFILE_LAST_LINE) break;
    VOK_FUZZ_CHECK(length <= kCapacity && std::strlen(line) <= length);
    (void)CheckCmdLine(line, ';');
    for (uint16_t n = 0; n < 12; ++n) {
      uint16_t fieldLength = kCapacity;
      if (GetCmdField(line, ';', n, field, &fieldLength) != CMDFILE_OK) break;
      VOK_FUZZ_CHECK(std::strlen(field) < kCapacity + 1u);
    }
    uint16_t nameLength = kCapacity;
    if (GetCommand(line, field, &nameLength) == CMDFILE_OK) {
      VOK_FUZZ_CHECK(std::strlen(field) == nameLength);
    }
    if (read == CMDFILE_LAST_LINE) break;
  }
  VOK_FUZZ_CHECK(CloseCmdFile(&handle) == 1);
  return 0;
}
