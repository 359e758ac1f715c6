// The handles given out for open files. A handle is a slot number and the slot's generation,
// so a closed or made-up handle finds nothing instead of reaching freed memory, and a file
// closed by one thread stays alive until another thread's call on it has finished.
#pragma once

#include <memory>

#include "lib/cmdfile/cmd_file.h"

namespace vok::cmdfile {

// Thread: any.
[[nodiscard]] void* addFile(std::unique_ptr<CmdFile> file);
// The open file of handle; nullptr when there is none.
[[nodiscard]] std::shared_ptr<CmdFile> findFile(void* handle);
// Forgets handle; false when it was not open. The file closes when its last user lets go.
[[nodiscard]] bool removeFile(void* handle);

}  // namespace vok::cmdfile
