// voksimctl: drives the simulated register from outside. Inputs (scan, swipe, key, keyboard,
// drawer) and faults reach a running process through the simulator's window; faults can also
// be set on the stored register when no process hosts it. "roll" prints the paper roll and
// "status" the register's state.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/sim/model/control_commands.h"
#include "devices/sim/model/register.h"
#include "devices/sim/model/sim_dir.h"
#include "devices/sim/sim_window.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

using namespace vok;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void usage(FILE* out) {
  std::fprintf(out,
               "uso: voksimctl [--dir CARTELLA] COMANDO [ARGOMENTI]\n"
               "comandi:\n"
               "  roll [N]                    stampa il rotolo (le ultime N righe)\n"
               "  status                      lo stato del registratore\n"
               "%s"
               "La cartella del registratore è VOK_SIM_DIR, oppure <Root>/sim.\n",
               text::cp1252ToUtf8(sim::controlCommandsUsage()).c_str());
}

int fail(const std::string& message, int status = kExitFailed) {
  std::fprintf(stderr, "voksimctl: %s\n", message.c_str());
  return status;
}

std::optional<long> positive(const std::string& s) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v <= 0 || v > 1000000) return std::nullopt;
  return v;
}

int showRoll(const std::string& dir, const std::vector<std::string>& args) {
  if (args.size() > 1) return fail("roll vuole al più un numero di righe", kExitUsage);
  std::optional<long> last;
  if (args.size() == 1 && !(last = positive(args[0])))
    return fail("numero di righe non valido: " + args[0], kExitUsage);
  std::string roll;
  if (!fs::readFile(fs::join(dir, sim::kRollFile), roll) || roll.empty()) {
    std::printf("(il rotolo è vuoto)\n");
    return kExitOk;
  }
  // The start of the last N lines.
  size_t start = 0;
  if (last) {
    long lines = 0;
    size_t pos = roll.size() - (roll.back() == '\n' ? 1 : 0);
    while (pos > 0) {
      if (roll[pos - 1] == '\n' && ++lines == *last) break;
      --pos;
    }
    start = pos;
  }
  std::fputs(text::cp1252ToUtf8(std::string_view(roll).substr(start)).c_str(), stdout);
  return kExitOk;
}

win::HWND findSimulator(const std::string& dir) {
  return win::FindWindow(sim::kSimWindowClass, dir.c_str());
}

int showStatus(const std::string& dir, const std::vector<std::string>& args) {
  if (!args.empty()) return fail("status non vuole argomenti", kExitUsage);
  if (!fs::isDirectory(dir)) return fail("nessun registratore simulato in " + dir);
  sim::Register r(dir);
  std::printf("Cartella: %s\n", dir.c_str());
  std::printf("Processo con i controlli: %s\n", findSimulator(dir) ? "attivo" : "nessuno");
  std::fputs(text::cp1252ToUtf8(r.summary()).c_str(), stdout);
  return kExitOk;
}

int control(const std::string& dir, const std::vector<std::string>& words) {
  if (const std::string problem = sim::checkControlCommand(words); !problem.empty())
    return fail(text::cp1252ToUtf8(problem), kExitUsage);
  if (const win::HWND hwnd = findSimulator(dir)) {
    std::string bytes;
    for (size_t i = 0; i < words.size(); ++i) {
      if (i) bytes += sim::kWordSeparator;
      bytes += words[i];
    }
    win::COPYDATASTRUCT cds{sim::kSimCommandData, static_cast<uint32_t>(bytes.size()),
                            bytes.data()};
    win::LRESULT result = 0;
    if (!win::SendMessageTimeout(hwnd, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&cds),
                                 win::SMTO_NORMAL, 10000, &result))
      return fail("il processo del registratore simulato non risponde");
    if (result != sim::kControlOk) return fail("comando rifiutato dal registratore simulato");
    return kExitOk;
  }
  if (sim::needsRunningProcess(words))
    return fail("nessun processo ospita i controlli del registratore simulato in " + dir);
  sim::Register r(dir);
  if (sim::runControlCommand(r, words) != sim::kControlOk) return fail("comando non eseguito");
  std::printf("nessun processo attivo: modificato lo stato salvato in %s\n", dir.c_str());
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dir") {
      if (i + 1 >= argc) return fail("--dir vuole una cartella", kExitUsage);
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
  if (!dir.empty()) setenv("VOK_SIM_DIR", dir.c_str(), 1);
  dir = sim::simDirectory();
  const std::vector<std::string> args(words.begin() + 1, words.end());
  if (words[0] == "roll") return showRoll(dir, args);
  if (words[0] == "status") return showStatus(dir, args);
  return control(dir, words);
}
