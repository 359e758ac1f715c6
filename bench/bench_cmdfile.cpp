// Reading a job's command file: ReadCmdLine over 100000 command lines, against the raw cost of
// a buffered line read (fgets) of the same file in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "lib/cmdfile/vokcmd.h"

namespace {

constexpr int kCommandLines = 100000;

// The command file, written once into a private folder that is removed at exit.
class CommandFileFixture {
 public:
  // When mkdtemp fails, path_ stays empty, so the benchmarks cannot open the file and report it
  // through SkipWithError.
  CommandFileFixture() {
    // mkdtemp replaces the six X in place, so the pattern is a writable string handed over with
    // data().
    std::string pattern = (std::filesystem::temp_directory_path() / "vok-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    path_ = dir_ + "/job.cmd";
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    if (out == nullptr) return;
    const std::string rule(95, ';');
    std::fprintf(out, "%s\r\n;File di scambio generato dalla procedura VEZUD - XML Parsing\r\n",
                 rule.c_str());
    std::fprintf(out, ";File di Origine: /srv/vok/io/IN/PC01-job.xml\r\n");
    std::fprintf(out, ";Creato il      : 03-02-2026\r\n%s\r\nCONFIG;1\r\n", rule.c_str());
    // With i = 4999 the line is SALE;Articolo 04999;5099;4;;;;, since 100 + 4999 % 5000 is 5099
    // and 1 + 4999 % 4 is 4.
    for (int i = 0; i < kCommandLines; ++i) {
      std::fprintf(out, "SALE;Articolo %05d;%d;%d;;;;\r\n", i, 100 + i % 5000, 1 + i % 4);
    }
    std::fclose(out);
  }
  ~CommandFileFixture() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

const CommandFileFixture& fixture() {
  static const CommandFileFixture instance;
  return instance;
}

void ReadCmdLine100k_ours(benchmark::State& state) {
  const std::string& path = fixture().path();
  for (auto _ : state) {
    CmdFileCfg cfg{};
    if (OpenCmdFile(&cfg.file, path.c_str(), CMDFILE_READ) != 1) {
      state.SkipWithError("cannot open the command file");
      return;
    }
    cfg.commentChar = ';';
    char line[CMDFILE_LINE_MAX + 1];
    size_t lines = 0;
    size_t bytes = 0;
    for (;;) {
      // Capacity going in, line length coming out, so it has to be set again before each call.
      uint16_t length = CMDFILE_LINE_MAX;
      const int32_t result = ReadCmdLine(&cfg, line, &length);
      if (result != CMDFILE_OK) break;
      ++lines;
      bytes += length;
    }
    // Opening and closing are timed with the reading, as in the baseline.
    CloseCmdFile(&cfg.file);
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(bytes);
  }
  // The SALE lines plus CONFIG;1 make 100001 commands; the five comment lines of the header are
  // not counted.
  state.SetItemsProcessed(state.iterations() * (kCommandLines + 1));
}

// The same lines through stdio: fgets, CR LF removed, comments and empty lines skipped.
void ReadCmdLine100k_baseline(benchmark::State& state) {
  const std::string& path = fixture().path();
  for (auto _ : state) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
      state.SkipWithError("cannot open the command file");
      return;
    }
    // Room for CR, LF and the terminator after a line of CMDFILE_LINE_MAX characters.
    char line[CMDFILE_LINE_MAX + 3];
    size_t lines = 0;
    size_t bytes = 0;
    while (std::fgets(line, sizeof line, in) != nullptr) {
      size_t length = std::strlen(line);
      // The length test comes first so that the index cannot go below zero. "CONFIG;1" arrives
      // with 10 characters and keeps 8.
      if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') length -= 2;
      line[length] = '\0';
      if (length == 0 || line[0] == ';') continue;
      ++lines;
      bytes += length;
    }
    std::fclose(in);
    // Keeps the compiler from dropping the counting, and with it the loop's work.
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * (kCommandLines + 1));
}

}  // namespace

BENCHMARK(ReadCmdLine100k_ours)->Name("ReadCmdLine100k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadCmdLine100k_baseline)
    ->Name("ReadCmdLine100k/baseline")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
