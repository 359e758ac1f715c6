// Test fixtures shared by the test programs: a private temporary folder and scoped
// environment variables (VOK_REGISTRY, VOK_RUNTIME_DIR, ...). Header-only; tests only.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/registry.h"

namespace vok::testing {

// A fresh folder under TMPDIR, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vok-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable for the scope and restores the previous value; the registry
// looks at its store path again on its next call.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
    reg::environmentChanged();
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
    reg::environmentChanged();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A private registry database for the scope.
class ScopedRegistry {
 public:
  ScopedRegistry() : env_("VOK_REGISTRY", dir_.file("registry.db")) {}
  const std::string& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// Sets the process's umask for the scope and restores the previous one.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// The permission bits of a file or folder; -1 when it does not exist.
inline int modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A small file system of its own (tmpfs) for the scope, to fill up: only root may mount one, so
// elsewhere mounted() is false and whyNot() says why (for GTEST_SKIP). Unmounted at the end.
class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(const std::string& mountPoint, size_t bytes) : path_(mountPoint) {
    if (::geteuid() != 0) {
      whyNot_ = "a tmpfs can be mounted only as root";
      return;
    }
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      whyNot_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~ScopedTmpfs() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& whyNot() const { return whyNot_; }
  const std::string& path() const { return path_; }

  // Fills the file system with one file until nothing more fits; true when it is full.
  bool fill() {
    const int fd = ::open(fillerPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'F');
    bool full = false;
    for (int i = 0; i < (1 << 20) && !full; ++i) {
      full = ::write(fd, block.data(), block.size()) < 0 && errno == ENOSPC;
    }
    // The last pages, a byte at a time.
    while (full && ::write(fd, "F", 1) == 1) {
    }
    ::close(fd);
    return full;
  }
  // Gives the space back.
  void release() { ::unlink(fillerPath().c_str()); }
  // Mounts it again read-only: what it holds is read, nothing is written or made.
  bool makeReadOnly() {
    return mounted_ &&
           ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string fillerPath() const { return path_ + "/filler"; }

  std::string path_;
  bool mounted_ = false;
  std::string whyNot_;
};

}  // namespace vok::testing
