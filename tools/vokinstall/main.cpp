// vokinstall [--root DIR] [--io DIR] [--reset]: lays out the installation and its registry.
#include <cstdio>
#include <string>
#include <string_view>

#include "lib/settings/config.h"
#include "platform/registry.h"
#include "tools/vokinstall/installer.h"

namespace {

constexpr const char* kUsage =
    "usage: vokinstall [--root DIR] [--io DIR] [--reset]\n"
    "  --root DIR  installation folder (default: the registry's Root, else $XDG_DATA_HOME/vok)\n"
    "  --io DIR    exchange folders' root (default: the registry's IORoot, else Root/io)\n"
    "  --reset     rewrite the default settings, the tag dictionary and the component list\n";

// With AllowedClients empty every PC that reaches the port is served: say how to name some.
void tellAllowedClients() {
  const vok::config::ListRead allowed = vok::config::allowedClients();
  if (vok::config::network() != 1 || !allowed.readable || !allowed.words.empty()) return;
  std::printf(
      "vokinstall: AllowedClients is empty: every PC that reaches UDP port %u is served; to serve "
      "only some, name their addresses and networks:\n"
      "  vokreg set 'HKLM\\%s' AllowedClients --multi 192.168.1.0/24 10.0.0.5\n",
      vok::config::portNumber(), std::string(vok::config::key::kMessageServer).c_str());
}

int usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "vokinstall: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vok::install::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string* target = nullptr;
    std::string_view value;
    if (arg == "--reset") {
      options.reset = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    for (const auto& [flag, field] : {std::pair{std::string_view("--root"), &options.root},
                                      std::pair{std::string_view("--io"), &options.ioRoot}}) {
      if (arg == flag) {
        if (i + 1 >= argc) return usage("an option needs a folder");
        target = field;
        value = argv[++i];
      } else if (arg.size() > flag.size() && arg.substr(0, flag.size()) == flag &&
                 arg[flag.size()] == '=') {
        target = field;
        value = arg.substr(flag.size() + 1);
      }
    }
    if (target == nullptr) return usage(("unknown argument: " + std::string(arg)).c_str());
    if (value.empty()) return usage("an option needs a folder");
    *target = std::string(value);
  }

  const vok::install::Outcome outcome = vok::install::install(options);
  // Files, folders and links one line each; the registry as a count.
  size_t registryChanges = 0;
  for (const std::string& line : outcome.changes) {
    if (line.starts_with("key ") || line.starts_with("value ")) {
      ++registryChanges;
      continue;
    }
    std::printf("vokinstall: %s\n", line.c_str());
  }
  if (registryChanges > 0)
    std::printf("vokinstall: registry: %zu keys and values written\n", registryChanges);
  for (const std::string& line : outcome.errors)
    std::fprintf(stderr, "vokinstall: %s\n", line.c_str());
  if (!outcome.ok()) return 1;
  std::printf("vokinstall: Root %s, IORoot %s, registry %s: %s\n", outcome.root.c_str(),
              outcome.ioRoot.c_str(), vok::reg::storePath().c_str(),
              outcome.changes.empty()
                  ? "nothing to change"
                  : (std::to_string(outcome.changes.size()) + " changes").c_str());
  tellAllowedClients();
  return 0;
}
