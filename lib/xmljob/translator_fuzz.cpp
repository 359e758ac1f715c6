// Fuzzes the XML job translator through its exported functions, as the server calls them: any
// job file ends with one of the translator's codes and a command fragment with a line or a code,
// never with a crash, a read outside the job or a line past the format's capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/catalogue/vokgen.h"
#include "lib/settings/config.h"
#include "lib/xmljob/vokxml.h"
#include "platform/fuzzing.h"
#include "platform/registry.h"

namespace {

using namespace vok;

// The dictionary a job's constants are looked up in (CP1252, CR LF).
constexpr std::string_view kDictionary =
    "[TAG]\r\nnTag=2\r\nTag1=PAYMENT\r\nTag2=OPENDRAWER\r\n"
    "[PAYMENT]\r\nField=TYPE\r\nnValue=2\r\nConst1=CONTANTI\r\nValue1=1\r\nConst2=ASSEGNO\r\n"
    "Value2=2\r\n[OPENDRAWER]\r\nField=Drawer\r\nnValue=1\r\nConst1=Primo\r\nValue1=1\r\n";

std::vector<CommandEntry>& commands() {
  static std::vector<CommandEntry> list;
  return list;
}

std::string& folder() {
  static std::string path;
  return path;
}

// One of the translator's own codes.
bool translatorCode(int32_t code) {
  return code == VOKXML_OK || (code >= VOKXML_ALREADY_INITIALISED && code <= VOKXML_NOT_ECR);
}

}  // namespace

// A private installation (registry, Root with the dictionary, IORoot with IN, OUT and TEMP) for
// the whole run, and the translator set up once with the catalogue's command list.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder() = fuzzing::scratchFolder();
  setenv("VOK_REGISTRY", (folder() + "/registry.db").c_str(), 1);
  for (std::string_view key : {config::key::kDictionary, config::key::kIoFolder}) {
    VOK_FUZZ_CHECK(reg::createKey(reg::Hive::LocalMachine, key));
  }
  VOK_FUZZ_CHECK(config::setRoot(folder()));
  VOK_FUZZ_CHECK(config::setDictionaryIniFile("Dictionary.ini"));
  VOK_FUZZ_CHECK(config::setDictionaryDicFile("Dictionary.dic"));
  VOK_FUZZ_CHECK(config::setIoRoot(folder() + "/io"));
  fuzzing::writeFile(folder() + "/Dictionary.ini", kDictionary);
  for (const char* sub : {"/io", "/io/IN", "/io/OUT", "/io/TEMP"}) {
    std::filesystem::create_directory(folder() + sub);
  }
  commands().resize(static_cast<size_t>(GetCommandNumber()));
  VOK_FUZZ_CHECK(GetCommandList(commands().data()) == 0);
  VOK_FUZZ_CHECK(InitVOKXML(commands().data(), static_cast<int32_t>(commands().size())) ==
                 VOKXML_OK);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string job = folder() + "/io/IN/fuzz.xml";
  const std::string commandFile = folder() + "/io/TEMP/fuzz.cmd";
  fuzzing::writeFile(job, input);
  const int32_t result = ParseXML(job.c_str(), commandFile.c_str());
  VOK_FUZZ_CHECK(translatorCode(result));

  // The same bytes as one command element (a C string: up to the first NUL).
  const std::string fragment(input.substr(0, input.find('\0')));
  std::string line(VOKXML_LINE_CAPACITY, '\0');
  const int32_t translated = TranslateTagToString(fragment.c_str(), line.data());
  VOK_FUZZ_CHECK(translatorCode(translated));
  VOK_FUZZ_CHECK(line.find('\0') != std::string::npos);
  return 0;
}
