// Fuzzes the INI profile reader: any file is read without a crash, and a value written into it
// reads back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzzing.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vok;
  const std::string path = fuzzing::scratchFolder() + "/profile.ini";
  fuzzing::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string& section : profile::sectionNames(path)) {
    for (const std::string& key : profile::keyNames(path, section)) {
      (void)profile::getString(path, section, key, "");
      (void)profile::getInt(path, section, key, 0);
    }
  }
  VOK_FUZZ_CHECK(profile::writeString(path, "FuzzSection", "FuzzKey", "written"));
  VOK_FUZZ_CHECK(profile::getString(path, "FuzzSection", "FuzzKey", "") == "written");
  return 0;
}
