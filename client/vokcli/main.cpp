// vokcli: a command-line client of the VOK Manager server, on the client control VOKMI.
//
//   vokcli [--network HOST[:PORT]] [--wait SECONDS] COMMAND ...
//     status                                    the server's state, release and folders
//     execute FILE.xml [--continue|--abort] [--out DIR]
//                                               runs a job, prints its result file
//     command '<SALE>...</SALE>' [--async]      sends one command under the lock
//     directio TEXT                             sends a direct I/O text under the lock
//     events [--count N]                        prints the events, one per line
//     outcome ID                                the outcome the server keeps of job ID
//     shutdown                                  asks the server to close
//
// Exit status: 0 success (a job or command that ended with 0; for outcome, a job that ended
// with 0), 1 any failure (for outcome, also a job that has not ended or is unknown), 2 usage.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/control/exchange_files.h"
#include "client/vokcli/cli_session.h"
#include "lib/wire/job_outcome.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using namespace vok;
using cli::Event;
using cli::Session;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr uint32_t kDefaultWaitSeconds = 600;

constexpr const char* kUsage =
    "uso: vokcli [--network HOST[:PORTA]] [--wait SECONDI] COMANDO ...\n"
    "comandi:\n"
    "  status                                  stato, versione e cartelle del server\n"
    "  execute FILE.xml [--continue|--abort] [--out CARTELLA]\n"
    "                                          esegue un lavoro e stampa il file dei risultati\n"
    "  command '<SALE>...</SALE>' [--async]    invia un comando con l'accesso esclusivo\n"
    "  directio TESTO                          invia un testo di direct I/O con l'accesso "
    "esclusivo\n"
    "  events [--count N]                      stampa gli eventi, uno per riga\n"
    "  outcome ID                              l'esito che il server conserva del lavoro ID\n"
    "  shutdown                                chiede al server di chiudersi\n"
    "--wait: quanto attendere la fine di un lavoro o di un comando (predefinito 600 s).\n"
    "Senza --network il server è quello di questo PC.\n";

volatile sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

int usage(const std::string& problem = {}) {
  if (!problem.empty()) std::fprintf(stderr, "vokcli: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

struct Options {
  std::optional<std::string> host;
  int32_t port = 0;
  uint32_t waitMs = kDefaultWaitSeconds * 1000;
  std::string command;
  std::vector<std::string> args;
};

std::optional<long> number(const std::string& s, long min, long max) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < min || v > max) return std::nullopt;
  return v;
}

bool isSuccessCode(int32_t code) { return code == 0 || code == 1000; }

// --- Commands ----------------------------------------------------------------------------------

int runStatus(Session& s, const Options& o) {
  if (!o.args.empty()) return usage("status non vuole argomenti");
  if (!s.initialize()) return kExitFailed;
  client::VOKMI& c = s.control();
  const int32_t state = c.IsEcrConnected();
  const client::VOKMInfo server = c.GetReleaseInfo(client::ServerRelease);
  const client::VOKMInfo mine = c.GetReleaseInfo(client::ClientRelease);
  std::printf("server: %s\n",
              state == 0 ? "attivo, registratore connesso" : s.describe(state).c_str());
  std::printf("versione server: %d.%d.%d, controllo client: %d.%d.%d\n", server.relMajor,
              server.relMinor, server.verNumber, mine.relMajor, mine.relMinor, mine.verNumber);
  std::printf("modo: %s\n", c.ActivationMode() == client::NetworkActivation ? "rete" : "locale");
  std::printf("cartella IN: %s\n", text::cp1252ToUtf8(c.FolderInput()).c_str());
  std::printf("cartella OUT: %s\n", text::cp1252ToUtf8(c.FolderOutput()).c_str());
  std::printf("istanza del modulo: %d\n", client::VOKMI::ModuleReferenceNumber());
  int32_t refused = 0;
  if (c.GetRefusedCount(refused) == 0) {
    std::printf("datagrammi rifiutati (AllowedClients): %d\n", refused);
  } else {
    std::printf("datagrammi rifiutati (AllowedClients): non disponibile\n");
  }
  return state == 0 || state == client::isErrEcrNotConnected ? kExitOk : kExitFailed;
}

// The application's answer to a job's question: from the options, else from the terminal.
bool answerContinue(Session& s, std::optional<bool> told, int32_t job, int32_t code) {
  std::fprintf(stderr, "vokcli: il lavoro %d chiede come proseguire dopo l'errore: %s\n", job,
               s.describe(code).c_str());
  if (told) {
    std::fprintf(stderr, "vokcli: risposta: %s\n", *told ? "continua" : "annulla");
    return *told;
  }
  if (!::isatty(STDIN_FILENO)) {
    std::fprintf(stderr,
                 "vokcli: nessun terminale per chiedere: il lavoro viene annullato (--continue per "
                 "proseguire)\n");
    return false;
  }
  std::fprintf(stderr, "Continuare? [s/N] ");
  char line[64] = {};
  if (std::fgets(line, sizeof line, stdin) == nullptr) return false;
  return line[0] == 's' || line[0] == 'S' || line[0] == 'y' || line[0] == 'Y';
}

int runExecute(Session& s, const Options& o) {
  std::optional<bool> told;
  std::string outDir = ".";
  std::string file;
  for (size_t i = 0; i < o.args.size(); ++i) {
    const std::string& a = o.args[i];
    if (a == "--continue" || a == "--abort") {
      if (told) return usage("--continue e --abort si escludono");
      told = a == "--continue";
    } else if (a == "--out") {
      if (++i >= o.args.size()) return usage("--out vuole una cartella");
      outDir = o.args[i];
    } else if (file.empty() && !a.starts_with("--")) {
      file = a;
    } else {
      return usage("argomento non previsto: " + a);
    }
  }
  if (file.empty()) return usage("execute vuole il file del lavoro");
  if (!fs::isDirectory(outDir)) {
    std::fprintf(stderr, "vokcli: la cartella dei risultati non esiste: %s\n", outDir.c_str());
    return kExitFailed;
  }
  if (!s.initialize()) return kExitFailed;
  client::VOKMI& c = s.control();
  const std::string ansiFile = text::utf8ToCp1252(file);
  const std::string name(fs::baseName(ansiFile));
  if (const int32_t rc = c.SendFileToINFolder(ansiFile); rc != 0) {
    s.fail("invio del file " + file + " al server", rc);
    return kExitFailed;
  }
  const int32_t job = c.Execute(name);
  if (job <= 0) {
    if (job == 0) {
      std::fprintf(stderr, "vokcli: il server ha rifiutato il lavoro %s\n", file.c_str());
    } else {
      s.fail("esecuzione del lavoro " + file, job);
    }
    return kExitFailed;
  }
  std::fprintf(stderr, "vokcli: lavoro %d avviato\n", job);
  for (;;) {
    const std::optional<Event> e = s.waitFor(
        [job](const Event& ev) {
          return (ev.kind == Event::Job || ev.kind == Event::Error) && ev.a == job;
        },
        o.waitMs, [&s] { return gStop != 0 || s.serverClosed(); });
    if (!e) {
      if (s.serverClosed()) {
        std::fprintf(stderr, "vokcli: il server si è chiuso prima della fine del lavoro %d\n", job);
      } else if (gStop) {
        std::fprintf(stderr, "vokcli: interrotto: il lavoro %d prosegue sul server\n", job);
      } else {
        std::fprintf(stderr, "vokcli: il lavoro %d non è terminato entro %u secondi\n", job,
                     o.waitMs / 1000);
      }
      return kExitFailed;
    }
    if (e->kind == Event::Error) {
      const bool go = answerContinue(s, told, job, e->b);
      if (const int32_t rc = c.ResumeJob(job, go ? 1 : 0); rc != 0)
        s.fail("risposta al server", rc);
      continue;
    }
    const int32_t code = e->b;
    const int32_t moved = c.GetFileFromOUTFolder(name, outDir);
    if (moved != 0) {
      s.fail("ritiro del file dei risultati", moved);
      return kExitFailed;
    }
    std::string result;
    const std::string path = fs::join(outDir, client::resultFileName(name));
    if (!fs::readFile(path, result)) {
      std::fprintf(stderr, "vokcli: impossibile leggere %s\n", path.c_str());
      return kExitFailed;
    }
    std::fputs(text::cp1252ToUtf8(result).c_str(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "vokcli: lavoro %d terminato con codice %d: %s (risultati in %s)\n", job,
                 code, code == 0 ? "eseguito" : s.describe(code).c_str(), path.c_str());
    return code == 0 ? kExitOk : kExitFailed;
  }
}

// Waits for the end of an asynchronous command or direct I/O request and prints it.
int finishAsync(Session& s, const Options& o, int32_t id) {
  const std::optional<Event> e =
      s.waitFor([id](const Event& ev) { return ev.kind == Event::Command && ev.a == id; }, o.waitMs,
                [&s] { return gStop != 0 || s.serverClosed(); });
  if (!e) {
    std::fprintf(stderr, "vokcli: la richiesta %d non è terminata entro il tempo previsto\n", id);
    return kExitFailed;
  }
  std::printf("risultato: %d\n", e->b);
  if (!e->text.empty()) std::printf("informazioni: %s\n", e->text.c_str());
  if (!isSuccessCode(e->b)) std::fprintf(stderr, "vokcli: %s\n", s.describe(e->b).c_str());
  return isSuccessCode(e->b) ? kExitOk : kExitFailed;
}

int runCommand(Session& s, const Options& o) {
  bool async = false;
  std::string xml;
  for (const std::string& a : o.args) {
    if (a == "--async") {
      async = true;
    } else if (xml.empty()) {
      xml = a;
    } else {
      return usage("argomento non previsto: " + a);
    }
  }
  if (xml.empty())
    return usage("command vuole il comando in XML, per esempio '<GETFISSTATUS></GETFISSTATUS>'");
  if (!s.initialize() || !s.lock()) return kExitFailed;
  client::VOKMI& c = s.control();
  c.SetSendType(async ? client::SendAsync : client::SendSync);
  std::string extra;
  const int32_t rc = c.SendCommand(text::utf8ToCp1252(xml), extra);
  if (async) {
    if (rc <= 0) {
      if (rc == 0)
        std::fprintf(stderr, "vokcli: il server ha rifiutato il comando\n");
      else
        s.fail("invio del comando", rc);
      return kExitFailed;
    }
    std::fprintf(stderr, "vokcli: comando %d avviato\n", rc);
    return finishAsync(s, o, rc);
  }
  std::printf("risultato: %d\n", rc);
  if (!extra.empty()) std::printf("informazioni: %s\n", text::cp1252ToUtf8(extra).c_str());
  if (!isSuccessCode(rc)) std::fprintf(stderr, "vokcli: %s\n", s.describe(rc).c_str());
  return isSuccessCode(rc) ? kExitOk : kExitFailed;
}

int runDirectIo(Session& s, const Options& o) {
  if (o.args.size() != 1) return usage("directio vuole un testo");
  if (!s.initialize() || !s.lock()) return kExitFailed;
  const int32_t id = s.control().DirectIO(text::utf8ToCp1252(o.args[0]));
  if (id <= 0) {
    if (id == 0)
      std::fprintf(stderr, "vokcli: il server ha rifiutato la richiesta\n");
    else
      s.fail("invio del testo", id);
    return kExitFailed;
  }
  return finishAsync(s, o, id);
}

int runEvents(Session& s, const Options& o) {
  std::optional<long> count;
  for (size_t i = 0; i < o.args.size(); ++i) {
    if (o.args[i] == "--count" && i + 1 < o.args.size() &&
        (count = number(o.args[i + 1], 1, 1000000))) {
      ++i;
      continue;
    }
    return usage("events accetta solo --count N");
  }
  if (!s.initialize()) return kExitFailed;
  std::fprintf(stderr, "vokcli: in ascolto degli eventi (Ctrl-C per finire)\n");
  long printed = 0;
  while (!count || printed < *count) {
    const std::optional<Event> e =
        s.waitFor([](const Event&) { return true; }, 0xFFFFFFF0u, [] { return gStop != 0; });
    if (!e) break;
    std::printf("%s\n", cli::eventLine(*e).c_str());
    std::fflush(stdout);
    ++printed;
    if (s.serverClosed()) break;
  }
  return kExitOk;
}

// The outcome states as vokcli names them.
struct OutcomeStateText {
  int32_t state;
  const char* text;
};
constexpr std::array<OutcomeStateText, 6> kOutcomeStates{{
    {protocol::kOutcomeUnknown, "sconosciuto (mai ricevuto, o dimenticato)"},
    {protocol::kOutcomeQueued, "in attesa per esecuzione"},
    {protocol::kOutcomeWaitingClient, "in attesa risposta client"},
    {protocol::kOutcomeRunning, "in esecuzione"},
    {protocol::kOutcomeEnded, "terminato"},
    {protocol::kOutcomeInterrupted, "interrotto: il server si \xC3\xA8 fermato durante il lavoro"},
}};

const char* outcomeStateText(int32_t state) {
  for (const OutcomeStateText& t : kOutcomeStates) {
    if (t.state == state) return t.text;
  }
  return "?";
}

int runOutcome(Session& s, const Options& o) {
  if (o.args.size() != 1) return usage("outcome vuole il numero del lavoro");
  const std::optional<long> id = number(o.args[0], 1, INT32_MAX);
  if (!id) return usage("numero di lavoro non valido: " + o.args[0]);
  if (!s.initialize()) return kExitFailed;
  const auto job = static_cast<int32_t>(*id);
  int32_t state = 0;
  int32_t code = 0;
  if (const int32_t rc = s.control().GetJobOutcome(job, state, code); rc != 0) {
    s.fail("richiesta dell'esito del lavoro " + std::to_string(job), rc);
    return kExitFailed;
  }
  std::printf("lavoro: %d\n", job);
  std::printf("stato: %d %s\n", state, outcomeStateText(state));
  if (!protocol::outcomeIsFinal(state)) return kExitFailed;
  std::printf("codice: %d %s\n", code, isSuccessCode(code) ? "eseguito" : s.describe(code).c_str());
  return state == protocol::kOutcomeEnded && isSuccessCode(code) ? kExitOk : kExitFailed;
}

int runShutdown(Session& s, const Options& o) {
  if (!o.args.empty()) return usage("shutdown non vuole argomenti");
  if (!s.initialize()) return kExitFailed;
  const int32_t rc = s.control().Release(-1);
  if (rc == 0) {
    std::printf("il server si sta chiudendo\n");
    return kExitOk;
  }
  s.fail("chiusura del server", rc);
  return kExitFailed;
}

struct CommandRow {
  std::string_view name;
  int (*run)(Session&, const Options&);
};
constexpr std::array<CommandRow, 7> kCommands{{
    {"status", runStatus},
    {"execute", runExecute},
    {"command", runCommand},
    {"directio", runDirectIo},
    {"events", runEvents},
    {"outcome", runOutcome},
    {"shutdown", runShutdown},
}};

std::optional<Options> parse(int argc, char** argv, std::string& problem) {
  Options o;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--network") {
      if (++i >= argc) return problem = "--network vuole HOST[:PORTA]", std::nullopt;
      const std::string hp = argv[i];
      const size_t colon = hp.rfind(':');
      o.host = hp.substr(0, colon);
      if (colon != std::string::npos) {
        const std::optional<long> p = number(hp.substr(colon + 1), 1, 65535);
        if (!p) return problem = "porta non valida: " + hp.substr(colon + 1), std::nullopt;
        o.port = static_cast<int32_t>(*p);
      }
      if (o.host->empty()) return problem = "--network vuole un nome di host", std::nullopt;
    } else if (a == "--wait") {
      const std::optional<long> w = ++i < argc ? number(argv[i], 1, 86400) : std::nullopt;
      if (!w) return problem = "--wait vuole un numero di secondi", std::nullopt;
      o.waitMs = static_cast<uint32_t>(*w) * 1000;
    } else {
      break;
    }
  }
  if (i >= argc) return problem = "manca il comando", std::nullopt;
  o.command = argv[i++];
  for (; i < argc; ++i) o.args.emplace_back(argv[i]);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  std::string problem;
  const std::optional<Options> o = parse(argc, argv, problem);
  if (!o) return usage(problem);
  const CommandRow* row = nullptr;
  for (const CommandRow& r : kCommands) {
    if (r.name == o->command) row = &r;
  }
  if (row == nullptr) return usage("comando sconosciuto: " + o->command);

  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  Session session;
  if (o->host) session.useNetwork(*o->host, o->port);
  return row->run(session, *o);
}
