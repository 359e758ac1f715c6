// The result file of a job: the job file's name with its extension replaced by ".out" (the job
// thread writes it into OUT; the outcome store keeps its name).
//
// Thread: any (pure function).
#pragma once

#include <string>
#include <string_view>

namespace vok::jobs {

// The path with the extension of its file name (from its last '.') replaced by ".out", or
// ".out" appended when the file name has no '.'. A '.' in a folder name is not an extension.
std::string withOutExtension(std::string_view path);

}  // namespace vok::jobs
