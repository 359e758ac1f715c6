// voksimctl: drives the simulated register from outside. Inputs (scan, swipe, key, keyboard,
// drawer) and faults reach a running process through the simulator's window; faults can also
// be set on the stored register when no process hosts it. "roll" prints the paper roll and
// "status" the register's state. Exit status: 0 done, 1 the command could not be carried out,
// 2 a bad command line.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "devices/sim/model/control_commands.h"
#include "devices/sim/model/register.h"
#include "devices/sim/model/sim_dir.h"
#include "devices/sim/sim_window.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

using namespace vok;
using i18n::format;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// How long control() waits for the simulator's window to answer.
constexpr uint32_t kSendTimeoutMs = 10000;

// The stream is a parameter because requested help goes to stdout, while a missing command prints
// the same text to stderr.
void usage(FILE* out) {
  std::fprintf(out,
               _("Usage: voksimctl [--dir FOLDER] COMMAND [ARGUMENTS]\n"
                 "\n"
                 "Commands:\n"
                 "  roll [N]                    prints the paper roll (its last N lines)\n"
                 "  status                      the register's state\n"
                 "%s"
                 "\n"
                 "The register's folder is VOK_SIM_DIR, else <Root>/sim. Inputs reach a running\n"
                 "server's controls; faults and the rest also change the stored register when no\n"
                 "process hosts it.\n"
                 "\n"
                 "Examples:\n"
                 "  voksimctl key 2\n"
                 "  voksimctl scan 8001234567890\n"
                 "  voksimctl fault paper\n"
                 "  voksimctl roll 20\n"
                 "\n"
                 "Exit status: 0 done, 1 the command could not be carried out, 2 a bad command "
                 "line.\n"),
               sim::controlCommandsUsage().c_str());
}

// Returns the status it was given, so callers can report and leave in one statement. The hint
// about --help appears only for usage errors.
int fail(const std::string& message, int status = kExitFailed) {
  std::fprintf(stderr, "voksimctl: %s\n", message.c_str());
  if (status == kExitUsage) std::fputs(_("Try 'voksimctl --help' for more information.\n"), stderr);
  return status;
}

// Accepts 1 to 1000000 with nothing after the digits, so "20x" is refused. The empty string needs
// its own test because strtol stops at its terminator, as it does after a complete number. A
// number too big for long comes back as LONG_MAX or LONG_MIN and fails the range test.
std::optional<long> positive(const std::string& s) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v <= 0 || v > 1000000) return std::nullopt;
  return v;
}

int showRoll(const std::string& dir, const std::vector<std::string>& args) {
  if (args.size() > 1) return fail(_("roll takes at most a number of lines"), kExitUsage);
  std::optional<long> last;
  // The assignment inside the condition stores the parsed count; without an argument, last stays
  // empty and the whole roll is printed.
  if (args.size() == 1 && !(last = positive(args[0])))
    return fail(format(_("not a number of lines: %s"), text::cp1252ToUtf8(args[0]).c_str()),
                kExitUsage);
  std::string roll;
  // A roll file that cannot be read is treated like an empty one, and this is not an error for the
  // exit status.
  if (!fs::readFile(fs::join(dir, sim::kRollFile), roll) || roll.empty()) {
    std::fputs(_("(the roll is empty)\n"), stdout);
    return kExitOk;
  }
  // The start of the last N lines.
  size_t start = 0;
  if (last) {
    long lines = 0;
    // Scans backwards, leaving out a final newline so that it does not count as a line. For
    // "a\nb\nc\n" and N = 2, pos starts at 5, meets the first newline at pos 4 and the second at
    // pos 2, and printing starts at "b". With fewer than N lines, pos reaches 0 and everything is
    // printed.
    size_t pos = roll.size() - (roll.back() == '\n' ? 1 : 0);
    while (pos > 0) {
      if (roll[pos - 1] == '\n' && ++lines == *last) break;
      --pos;
    }
    start = pos;
  }
  // The cut is made on the stored single-byte text, and only the part to be printed is converted
  // to UTF-8.
  std::fputs(text::cp1252ToUtf8(std::string_view(roll).substr(start)).c_str(), stdout);
  return kExitOk;
}

win::HWND findSimulator(const std::string& dir) {
  return win::FindWindow(sim::kSimWindowClass, dir.c_str());
}

int showStatus(const std::string& dir, const std::vector<std::string>& args) {
  if (!args.empty()) return fail(_("status takes no arguments"), kExitUsage);
  // Checked before a Register is opened, so a mistyped folder gives an error instead of a state.
  if (!fs::isDirectory(dir)) return fail(format(_("no simulated register in %s"), dir.c_str()));
  sim::Register r(dir);
  std::printf(_("Folder: %s\n"), dir.c_str());
  std::printf(_("Process with the controls: %s\n"), findSimulator(dir) ? _("running") : _("none"));
  std::fputs(r.summary().c_str(), stdout);
  return kExitOk;
}

int control(const std::string& dir, const std::vector<std::string>& words) {
  // Checked before looking for a process, so a malformed command gives status 2 whether or not one
  // is running.
  if (const std::string problem = sim::checkControlCommand(words); !problem.empty())
    return fail(problem, kExitUsage);
  if (const win::HWND hwnd = findSimulator(dir)) {
    std::string bytes;
    for (size_t i = 0; i < words.size(); ++i) {
      if (i) bytes += sim::kWordSeparator;
      bytes += words[i];
    }
    win::COPYDATASTRUCT cds{sim::kSimCommandData, static_cast<uint32_t>(bytes.size()),
                            bytes.data()};
    win::LRESULT result = 0;
    // A zero return means no answer within the timeout; a refusal arrives as an answer other than
    // kControlOk. The two get separate messages.
    if (!win::SendMessageTimeout(hwnd, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&cds),
                                 win::SMTO_NORMAL, kSendTimeoutMs, &result))
      return fail(_("the simulated register's process does not answer"));
    if (result != sim::kControlOk) return fail(_("the simulated register refused the command"));
    return kExitOk;
  }
  // Without a window, only commands that can act on stored state go on; they are run here on a
  // Register opened from the folder.
  if (sim::needsRunningProcess(words))
    return fail(
        format(_("no process hosts the controls of the simulated register in %s"), dir.c_str()));
  sim::Register r(dir);
  if (sim::runControlCommand(r, words) != sim::kControlOk)
    return fail(_("the command was not carried out"));
  std::printf(_("no process running: the stored state in %s was changed\n"), dir.c_str());
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  i18n::setUp();
  std::vector<std::string> words;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Accepted at any position, even after the command; the last one given wins. The folder keeps
    // its original bytes, while the other words are converted to the code page the roll uses.
    if (arg == "--dir") {
      if (i + 1 >= argc) return fail(_("--dir needs a folder"), kExitUsage);
      dir = argv[++i];
      continue;
    }
    words.push_back(text::utf8ToCp1252(arg));
  }
  if (words.empty()) {
    usage(stderr);
    return kExitUsage;
  }
  if (words[0] == "help" || words[0] == "--help" || words[0] == "-h") {
    usage(stdout);
    return kExitOk;
  }
  // Set before simDirectory() is called, replacing any inherited value, so the option takes
  // precedence over the environment.
  if (!dir.empty()) setenv("VOK_SIM_DIR", dir.c_str(), 1);
  dir = sim::simDirectory();
  const std::vector<std::string> args(words.begin() + 1, words.end());
  if (words[0] == "roll") return showRoll(dir, args);
  if (words[0] == "status") return showStatus(dir, args);
  return control(dir, words);
}
