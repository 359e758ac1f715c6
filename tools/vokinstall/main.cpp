// vokinstall [--root DIR] [--io DIR] [--reset]: lays out the installation and its registry.
// Exit status: 0 done, 1 the installation failed, 2 a bad command line.
#include <cstdio>
#include <string>
#include <string_view>

#include "lib/settings/config.h"
#include "platform/i18n.h"
#include "platform/registry.h"
#include "tools/vokinstall/installer.h"

namespace {

using vok::i18n::format;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void printUsage(FILE* out) {
  std::fputs(
      _("Usage: vokinstall [--root DIR] [--io DIR] [--reset]\n"
        "\n"
        "Lays out the installation: Root (templates, dictionary, DTD, message file, test jobs,\n"
        "folder scripts, help), IORoot with IN, OUT and TEMP, and the registry (the classes of\n"
        "the device controls and of VOKMI, and every setting, with working defaults for the\n"
        "simulated register). A second run changes only what is missing.\n"
        "\n"
        "  --root DIR  installation folder (default: the registry's Root, else "
        "$XDG_DATA_HOME/vok)\n"
        "  --io DIR    exchange folders' root (default: the registry's IORoot, else Root/io)\n"
        "  --reset     rewrite the default settings, the tag dictionary and the component list\n"
        "  --help      this text\n"
        "\n"
        "The registry is $VOK_REGISTRY, else $XDG_CONFIG_HOME/vok/registry.db, else\n"
        "~/.config/vok/registry.db.\n"
        "\n"
        "Examples:\n"
        "  vokinstall --root ~/vok\n"
        "  VOK_REGISTRY=/tmp/test.db vokinstall --root /tmp/vok --reset\n"
        "\n"
        "Exit status: 0 done, 1 the installation failed, 2 a bad command line.\n"),
      out);
}

// Prints the problem and the hint to stderr and hands back kExitUsage, so the argument loop can
// leave main with "return usage(...)" before install has touched anything.
int usage(const std::string& problem) {
  std::fprintf(stderr, "vokinstall: %s\n", problem.c_str());
  std::fputs(_("Try 'vokinstall --help' for more information.\n"), stderr);
  return kExitUsage;
}

// With AllowedClients empty every PC that reaches the port is served: say how to name some.
void tellAllowedClients() {
  const vok::config::ListRead allowed = vok::config::allowedClients();
  // Silent unless Network is 1, the list could be read and it has no words: a list that could not
  // be read must not be reported as an empty one.
  if (vok::config::network() != 1 || !allowed.readable || !allowed.words.empty()) return;
  // The string made from the key lives until the end of the whole printf call, so its c_str()
  // stays valid while the text is printed.
  std::printf(
      _("vokinstall: AllowedClients is empty: every PC that reaches UDP port %u is served; to "
        "serve only some, name their addresses and networks:\n"
        "  vokreg set 'HKLM\\%s' AllowedClients --multi 192.168.1.0/24 10.0.0.5\n"),
      vok::config::portNumber(), std::string(vok::config::key::kMessageServer).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the first _() lookup, since the help text and the usage errors below are
  // translated too.
  vok::i18n::setUp();
  vok::install::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Stays null until a flag matches; after the flag loop a null target is what marks an unknown
    // argument.
    std::string* target = nullptr;
    std::string_view value;
    if (arg == "--reset") {
      options.reset = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      printUsage(stdout);
      return kExitOk;
    }
    // Takes both spellings. "--root DIR" consumes the next argument through ++i; "--root=/tmp/vok"
    // has '=' at index 6 and its value from index 7. "--rootx" fits neither and ends as unknown.
    // When an option is repeated, the last one wins.
    for (const auto& [flag, field] : {std::pair{std::string_view("--root"), &options.root},
                                      std::pair{std::string_view("--io"), &options.ioRoot}}) {
      if (arg == flag) {
        if (i + 1 >= argc) return usage(format(_("%s needs a folder"), std::string(flag).c_str()));
        target = field;
        value = argv[++i];
      } else if (arg.size() > flag.size() && arg.substr(0, flag.size()) == flag &&
                 arg[flag.size()] == '=') {
        target = field;
        value = arg.substr(flag.size() + 1);
      }
    }
    if (target == nullptr)
      return usage(format(_("unknown argument: %s"), std::string(arg).c_str()));
    // Catches "--root=" as well as an empty argument after the flag.
    if (value.empty()) return usage(_("an option needs a folder"));
    *target = std::string(value);
  }

  const vok::install::Outcome outcome = vok::install::install(options);
  // Files, folders and links one line each; the registry as a count.
  size_t registryChanges = 0;
  // The prefixes "key " and "value " are an agreement with the lines install puts into changes: if
  // the wording changes there, each registry row is printed on its own line and the count below
  // stays 0.
  for (const std::string& line : outcome.changes) {
    if (line.starts_with("key ") || line.starts_with("value ")) {
      ++registryChanges;
      continue;
    }
    std::printf("vokinstall: %s\n", line.c_str());
  }
  if (registryChanges > 0)
    std::printf(_("vokinstall: registry: %zu keys and values written\n"), registryChanges);
  // Errors come after the changes, so a failed run still shows what it had already done.
  for (const std::string& line : outcome.errors)
    std::fprintf(stderr, "vokinstall: %s\n", line.c_str());
  if (!outcome.ok()) return kExitFailed;
  // Counts files, folders, links and registry rows together: 3 files and 40 registry rows give "43
  // changes", although the rows were only summed up above.
  const std::string what = outcome.changes.empty()
                               ? std::string(_("nothing to change"))
                               : format(_("%zu changes"), outcome.changes.size());
  std::printf(_("vokinstall: Root %s, IORoot %s, registry %s: %s\n"), outcome.root.c_str(),
              outcome.ioRoot.c_str(), vok::reg::storePath().c_str(), what.c_str());
  // Last, and only after success, so that it judges the settings as the installation leaves them.
  tellAllowedClients();
  return kExitOk;
}
