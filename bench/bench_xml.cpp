// Translating a job: ParseXML of jobs with 10, 1000 and 100000 commands, against the raw cost of
// libxml2 reading the same file into a tree and walking it (every node visited, every text
// read), in the same run.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/catalogue/vokgen.h"
#include "lib/settings/config.h"
#include "lib/xmljob/vokxml.h"
#include "platform/registry.h"

namespace {

constexpr const char* kDictionaryKey = "Software\\Moravel Quadrix\\VOK Manager\\Dictionary";
constexpr const char* kIoFolderKey = "Software\\Moravel Quadrix\\VOK Manager\\IOFolder";
constexpr const char* kMainKey = "Software\\Moravel Quadrix\\VOK Manager";

// A private installation (registry, dictionary, exchange folders) and the translator set up on
// it; removed at exit.
class Installation {
 public:
  Installation() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vok-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    ::setenv("VOK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
    for (const char* folder : {"/IN", "/OUT", "/TEMP"})
      std::filesystem::create_directory(dir_ + folder);
    write(dir_ + "/Dictionary.ini",
          "[TAG]\r\nnTag=1\r\nTag1=PAYMENT\r\n[PAYMENT]\r\nField=TYPE\r\nnValue=2\r\n"
          "Const1=CONTANTI\r\nValue1=1\r\nConst2=ASSEGNO\r\nValue2=2\r\n");
    vok::reg::createKey(vok::reg::Hive::LocalMachine, kDictionaryKey);
    vok::reg::createKey(vok::reg::Hive::LocalMachine, kIoFolderKey);
    vok::reg::writeText(kMainKey, "Root", dir_);
    vok::reg::writeText(kDictionaryKey, "IniFile", "Dictionary.ini");
    vok::reg::writeText(kDictionaryKey, "DicFile", "Dictionary.dic");
    vok::reg::writeText(kIoFolderKey, "IORoot", dir_);
    // The largest job (about 10 MB) is past the server's default job size cap.
    vok::reg::createKey(vok::reg::Hive::LocalMachine, vok::config::key::kMessageServer);
    vok::config::setMaxJobSizeKb(64 * 1024);
    commands_.resize(GetCommandNumber());
    GetCommandList(commands_.data());
    ready_ = InitVOKXML(commands_.data(), static_cast<int32_t>(commands_.size())) == VOKXML_OK;
  }
  ~Installation() {
    ReleaseVOKXML();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  bool ready() const { return ready_; }

  // A receipt job of n commands: sales with their descriptions, a discount, a payment whose
  // type the dictionary translates, and the closing, repeated.
  const std::string& job(int n) {
    // Each size is written once and its path remembered, so repeated runs, and both sides of a
    // pair, read the same file. What is returned is the path, not the XML.
    auto found = jobs_.find(n);
    if (found != jobs_.end()) return found->second;
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE ECR SYSTEM \"vok.dtd\">\n<ECR>\n";
    for (int i = 0; i < n; ++i) {
      // A cycle of five: two sales, a discount, a payment, a closing. A job of 10 commands thus
      // has 4 sales and 2 of each of the others.
      switch (i % 5) {
        case 0:
        case 1:
          // For i = 6 the sale is "Articolo 6" with amount 106 and department 3 (1 + 6 % 4). The
          // two escaped bytes are an accented e in UTF-8, the encoding the header declares.
          text += "  <CMD><SALE><DESCRIPTION>Articolo " + std::to_string(i) +
                  " caff\xC3\xA8</DESCRIPTION><AMOUNT>" + std::to_string(100 + i % 900) +
                  "</AMOUNT><DEPARTMENT>" + std::to_string(1 + i % 4) +
                  "</DEPARTMENT><LINE1>'Offerta'</LINE1><LINE2></LINE2></SALE></CMD>\n";
          break;
        case 2:
          text +=
              "  <CMD><DISCOUNT><AMOUNT>10</AMOUNT><DESCRIPTION>Sconto</DESCRIPTION>"
              "</DISCOUNT></CMD>\n";
          break;
        case 3:
          text += "  <CMD><PAYMENT><AMOUNT>500</AMOUNT><TYPE>CONTANTI</TYPE></PAYMENT></CMD>\n";
          break;
        default:
          text += "  <CMD><FISCALCLOSE/></CMD>\n";
          break;
      }
    }
    text += "</ECR>\n";
    const std::string path = dir_ + "/IN/job" + std::to_string(n) + ".xml";
    write(path, text);
    // References to the elements of a std::map survive later insertions, so the returned path
    // stays valid when other sizes are added.
    return jobs_.emplace(n, path).first->second;
  }

 private:
  static void write(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }

  std::string dir_;
  bool ready_ = false;
  std::vector<CommandEntry> commands_;
  std::map<int, std::string> jobs_;
};

Installation& installation() {
  static Installation instance;
  return instance;
}

// The commands of the command files made per pause of the timer: pausing and resuming it costs
// about 1 us (a clock read on each side, one a system call), which a pause around every call of a
// small job would charge to ParseXML itself. Large jobs keep one file at a time (their output is
// megabytes).
constexpr int kCommandsPerBatch = 640;

void translateJob(benchmark::State& state, int commands) {
  Installation& install = installation();
  if (!install.ready()) {
    state.SkipWithError("the translator could not be set up");
    return;
  }
  const std::string job = install.job(commands);
  // As the job thread does: a new empty command file from GetFileOut for every job, discarded
  // afterwards; made and removed outside the timed part, a batch at a time.
  const int filesPerBatch = std::max(1, kCommandsPerBatch / commands);
  std::vector<std::array<char, VOKXML_PATH_CAPACITY>> commandFiles(filesPerBatch);
  while (state.KeepRunningBatch(filesPerBatch)) {
    state.PauseTiming();
    for (auto& commandFile : commandFiles) {
      if (GetFileOut(nullptr, commandFile.data()) != 1) {
        state.SkipWithError("GetFileOut failed");
        return;
      }
    }
    state.ResumeTiming();
    int32_t result = VOKXML_OK;
    for (const auto& commandFile : commandFiles) {
      result = ParseXML(job.c_str(), commandFile.data());
      if (result != VOKXML_OK) break;
    }
    state.PauseTiming();
    for (const auto& commandFile : commandFiles) std::remove(commandFile.data());
    state.ResumeTiming();
    if (result != VOKXML_OK) {
      state.SkipWithError("ParseXML failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * commands);
}

// Visits every node below node, reading the text of text nodes.
size_t walk(const xmlNode* node) {
  size_t seen = 0;
  // Starts at node itself and goes on through its following siblings; null gives 0. Recursion is
  // used for children alone, so the stack grows with the nesting and not with the number of
  // commands, even at 100000.
  for (const xmlNode* child = node; child != nullptr; child = child->next) {
    ++seen;
    if (child->type == XML_TEXT_NODE && child->content != nullptr) {
      const char* text = reinterpret_cast<const char*>(child->content);
      benchmark::DoNotOptimize(text);
      // Measuring the length forces each character to be read. An AMOUNT element holding "10" adds
      // 4: the element, its text node and two characters.
      seen += std::char_traits<char>::length(text);
    }
    if (child->children != nullptr) seen += walk(child->children);
  }
  return seen;
}

void readAndWalk(benchmark::State& state, int commands) {
  // No test of ready() here: libxml2 needs the job file but not the translator.
  const std::string job = installation().job(commands);
  for (auto _ : state) {
    // XML_PARSE_NONET forbids network access. The DTD named in the job is not loaded, as no option
    // asks for it.
    xmlDocPtr doc = xmlReadFile(job.c_str(), nullptr, XML_PARSE_NONET);
    if (doc == nullptr) {
      state.SkipWithError("xmlReadFile failed");
      return;
    }
    benchmark::DoNotOptimize(walk(xmlDocGetRootElement(doc)));
    // The tree is built and freed in each iteration, and both are part of the measured time.
    xmlFreeDoc(doc);
  }
  state.SetItemsProcessed(state.iterations() * commands);
}

void registerPair(int commands) {
  // For 10 commands the names are ParseXML10/ours and ParseXML10/baseline.
  const std::string name = "ParseXML" + std::to_string(commands);
  benchmark::RegisterBenchmark((name + "/ours").c_str(), translateJob, commands)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/baseline").c_str(), readAndWalk, commands)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Registration has to come before RunSpecifiedBenchmarks. It creates no files: the installation
  // is set up when the first benchmark runs.
  for (int commands : {10, 1000, 100000}) registerPair(commands);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
