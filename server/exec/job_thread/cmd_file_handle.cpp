/*
 * Keeps one library file per object and clears the handle on closing, so a second close does
 * nothing.
 */
#include "server/exec/job_thread/cmd_file_handle.h"

#include "lib/cmdfile/vokcmd.h"

namespace vok::exec {

bool CmdFileHandle::open(const std::string& path, int mode) {
  close();
  return OpenCmdFile(&handle_, path.c_str(), mode) == 1;
}

void CmdFileHandle::close() {
  if (handle_ != nullptr) (void)CloseCmdFile(&handle_);
  handle_ = nullptr;
}

}  // namespace vok::exec
