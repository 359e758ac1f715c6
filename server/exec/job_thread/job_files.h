// The files of one job, formed "%s/%s/%s" from IORoot, a folder name and the job file name:
// the job file in IN, the output file in OUT with the extension ".out". The command file is a
// temporary file of the translator in TEMP.
//
// Thread: any (pure functions).
#pragma once

#include <string>
#include <string_view>

#include "server/base/jobs/result_file.h"

namespace vok::exec {

struct JobFiles {
  std::string job;     // <IORoot>/IN/<name>
  std::string output;  // <IORoot>/OUT/<name> with its extension replaced by ".out"
};

// name must be a bare file name (no folder part).
JobFiles jobFiles(std::string_view ioRoot, std::string_view name);

// The output file's name rule, shared with the outcome store.
using jobs::withOutExtension;

}  // namespace vok::exec
