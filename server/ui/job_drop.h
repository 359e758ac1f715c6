// The job-file routines of files dropped on the main window: the standalone test and the header
// writer.
//
// Thread: any.
#pragma once

#include <string>

namespace vok::ui {

// True when the first 64 bytes of the file do not hold standalone="yes"; false when they do or
// when the file cannot be read.
bool needsJobHeader(const std::string& path);
// Writes destination (which must not exist yet) as the job header with the DTD path followed by
// the source's bytes. False, with no destination left behind, when either file fails.
bool writeWithJobHeader(const std::string& source, const std::string& destination,
                        const std::string& dtdPath);

}  // namespace vok::ui
