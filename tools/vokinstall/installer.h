// The installation: lays out Root and IORoot and writes the registry values whose writer is
// the installation. Idempotent: a second run changes nothing.
//
// Root is --root, else the registry's Root, else $XDG_DATA_HOME/vok (~/.local/share/vok).
// IORoot is --io, else the registry's IORoot unless it is still Root/io of the previous Root,
// else Root/io.
//
// Thread: one (a program's main).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vok::install {

struct Options {
  std::string root;  // empty: chosen as above
  std::string ioRoot;
  bool reset = false;  // rewrite the defaults and the administrator's files
};

struct Outcome {
  std::vector<std::string> changes;  // what was created or rewritten, one line each
  std::vector<std::string> errors;
  std::string root;
  std::string ioRoot;
  [[nodiscard]] bool ok() const { return errors.empty(); }
};

[[nodiscard]] Outcome install(const Options& options);

// The folder of the plugin libraries: <folder of this program>/../lib.
std::string libraryFolder();
// $XDG_DATA_HOME/vok, else $HOME/.local/share/vok; "" when neither is known.
std::string defaultRoot();

}  // namespace vok::install
