// The files of one job, formed "%s/%s/%s" from IORoot, a folder name and a file name: the job
// file in IN, the output file in OUT under the job's result file name (lib/wire/result_file.h,
// the name the client looks for). The command file is a temporary file of the translator in
// TEMP.
//
// Thread: any (pure functions).
#pragma once

#include <string>
#include <string_view>


namespace vok::exec {

struct JobFiles {
  std::string job;     // <IORoot>/IN/<name>
  std::string output;  // <IORoot>/OUT/<name> with the part from its first '.' made ".out"
};

// name must be a bare file name (no folder part).
JobFiles jobFiles(std::string_view ioRoot, std::string_view name);

}  // namespace vok::exec
