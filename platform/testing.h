// Test fixtures shared by the test programs: a private temporary folder and scoped
// environment variables (VOK_REGISTRY, VOK_RUNTIME_DIR, ...). Header-only; tests only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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

// Sets an environment variable for the scope and restores the previous value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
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

}  // namespace vok::testing
