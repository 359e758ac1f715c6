// Helpers of the libFuzzer targets (built by the fuzz preset): a check that stops the run with a
// message when an invariant of the code under test breaks, and a private folder for the inputs
// a target must pass as files.
//
// Thread: the fuzzer's thread.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vok::fuzzing {

// Reports a broken invariant and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

// A folder of its own for the whole run (removed at exit), for targets whose code reads files.
const std::string& scratchFolder();

// Writes bytes to path whole; aborts when it cannot (the target could not test anything).
void writeFile(const std::string& path, std::string_view bytes);

}  // namespace vok::fuzzing

#define VOK_FUZZ_CHECK(cond) \
  ((cond) ? static_cast<void>(0) : ::vok::fuzzing::fail(#cond, __FILE__, __LINE__))
