// One open file of the command file library, closed when the owner goes.
//
// Thread: the owner's.
#pragma once

#include <string>

namespace vok::exec {

class CmdFileHandle {
 public:
  CmdFileHandle() = default;
  ~CmdFileHandle() { close(); }
  CmdFileHandle(const CmdFileHandle&) = delete;
  CmdFileHandle& operator=(const CmdFileHandle&) = delete;

  // mode: CMDFILE_READ or CMDFILE_WRITE. Closes an open file first.
  [[nodiscard]] bool open(const std::string& path, int mode);
  void close();
  bool isOpen() const { return handle_ != nullptr; }
  // The handle as the library's functions take it.
  void** get() { return &handle_; }

 private:
  void* handle_ = nullptr;
};

}  // namespace vok::exec
