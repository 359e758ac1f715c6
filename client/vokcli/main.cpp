// vokcli: a command-line client of the VOK Manager server, on the client control VOKMI. Its own
// messages speak the user's language; the system's texts (error descriptions, result files)
// are shown as the system has them. Exit status: 0 done, 1 the operation failed (a job or
// command that ended with an error included; for outcome, a job that has not ended with 0),
// 2 a bad command line.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/vokcli/cli_session.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/messages.h"
#include "lib/wire/result_file.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/text.h"
#include "platform/udp_ports.h"
#include "platform/window.h"

namespace {

using namespace vok;
using cli::Event;
using cli::Session;
using i18n::format;

// Scripts depend on these three values and the help text states them. The run functions return
// them and main passes them on as the process's status.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr uint32_t kDefaultWaitSeconds = 600;
// One day. In milliseconds that is 86400 * 1000 = 86,400,000, so the conversion in parse() stays
// well within 32 bits.
constexpr uint32_t kMaxWaitSeconds = 86400;
constexpr long kMaxEventCount = 1000000;
constexpr int kMaxPromptAttempts = 5;
// 4,294,967,280 ms, about 49.7 days: the timeout for one event in runEvents, which has no time
// limit of its own. The value must fit the uint32_t that waitFor takes.
constexpr uint32_t kForeverMs = 0xFFFFFFF0u;

// Written with fputs, so the text is not read as a printf format and a percent sign in a
// translation does no harm.
void printUsage(FILE* out) {
  std::fputs(_("Usage: vokcli [--network HOST[:PORT]] [--wait SECONDS] COMMAND [ARGUMENTS]\n"
               "\n"
               "Commands:\n"
               "  status                         the server's state and release, its folders,\n"
               "                                 log file and UDP port\n"
               "  execute FILE.xml [--out FOLDER] [--force] [--continue|--abort]\n"
               "                                 runs a job and prints its result file; the\n"
               "                                 result goes to FOLDER (default: here) beside\n"
               "                                 the ones there, or over one with --force\n"
               "  command XML [--async]          sends one command under the exclusive lock\n"
               "  directio TEXT                  sends a direct I/O text under the exclusive lock\n"
               "  events [--count N] [--raw]     prints the events as they come, by name (--raw:\n"
               "                                 as the server sends them)\n"
               "  outcome ID                     the outcome the server keeps of job ID (exit\n"
               "                                 status 0 only for a job that ended with 0)\n"
               "  shutdown                       asks the server to close\n"
               "\n"
               "Options:\n"
               "  --network HOST[:PORT]  a server on another PC, over UDP (PORT: the setting\n"
               "                         RemotePortNumber); its shares VOKIN and VOKOUT are\n"
               "                         looked for under the setting ShareMount\n"
               "  --wait SECONDS         how long to wait for a job or command (default 600)\n"
               "  --help                 this text\n"
               "\n"
               "Examples:\n"
               "  vokcli status\n"
               "  vokcli execute ~/vok/Template/Test-gen.xml --out /tmp\n"
               "  vokcli command '<GETFISSTATUS/>'\n"
               "  vokcli --network 192.168.1.20:2001 events --count 5\n"
               "\n"
               "Exit status: 0 done, 1 the operation failed, 2 a bad command line.\n"),
             out);
}

// The type a signal handler may portably write. volatile makes the waiting loops read it afresh
// each time.
volatile sig_atomic_t gStop = 0;
// Does nothing but set the flag, since little else is allowed in a signal handler. waitFor asks
// its stop function between message slices of at most 200 ms, and the wait ends there in normal
// code, with the destructors run.
void onSignal(int) { gStop = 1; }

// Returns the exit status, so that a caller can report the problem and leave in one statement. The
// problem must already be translated.
int usage(const std::string& problem) {
  std::fprintf(stderr, "vokcli: %s\n", problem.c_str());
  std::fputs(_("Try 'vokcli --help' for more information.\n"), stderr);
  return kExitUsage;
}

struct Options {
  std::optional<std::string> host;
  // 0 means that no port was given on the command line; useNetwork then keeps the one from the
  // settings.
  int32_t port = 0;
  uint32_t waitMs = kDefaultWaitSeconds * 1000;
  std::string command;
  // What follows the command's name, untouched. Each run function checks its own arguments.
  std::vector<std::string> args;
};

// Accepts s only if the whole of it is a decimal number from min to max: "12x", an empty text and
// a value too large for long all give nullopt.
std::optional<long> number(const std::string& s, long min, long max) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left from an
  // earlier call would make a good number look bad.
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  // The empty text needs its own test: strtol gives 0 for it with end at the terminator, which
  // would pass as a number wherever min allows 0.
  if (s.empty() || *end != '\0' || errno != 0 || v < min || v > max) return std::nullopt;
  return v;
}

// Two codes count as success. Both the printed text and the exit status of jobs, commands and
// outcomes go by this function, so they agree.
bool isSuccessCode(int32_t code) { return code == codes::kOk || code == codes::kJobDone; }

// "done" for a success code, else the code's text.
std::string outcome(Session& s, int32_t code) {
  // describe() adds "(code N)" itself, so both branches show the number once.
  return isSuccessCode(code) ? format(_("done (code %d)"), code) : s.describe(code);
}

// What ends a wait early: Ctrl-C, the server's end, the server found gone (asked within
// bounds, so it may be called on every turn of a wait).
bool interrupted(Session& s) { return gStop != 0 || s.serverClosed() || s.serverGone(); }

// The reason a wait ended without its event, told on standard error.
void tellUnfinished(Session& s, const std::string& what, uint32_t waitMs) {
  // Several of these conditions can hold at once and only the first is told, so the order is the
  // priority: the server's end explains more than a Ctrl-C pressed afterwards.
  if (s.serverClosed()) {
    std::fprintf(stderr, _("vokcli: the server closed before %s ended\n"), what.c_str());
  } else if (s.serverGone()) {
    // No call returned a status here, so the control's own "server not running" status is passed
    // in to get its text.
    s.fail(format(_("waiting for %s to end"), what.c_str()), client::isErrServerNoRun);
  } else if (s.sessionKilled()) {
    std::fprintf(stderr,
                 _("vokcli: the server ended this client's lock and work session (KILL-SESSION) "
                   "before %s ended\n"),
                 what.c_str());
  } else if (gStop) {
    // Ctrl-C ends only the wait. Nothing is sent to the server to cancel the work, and the message
    // tells the user so.
    std::fprintf(stderr, _("vokcli: interrupted: %s goes on in the server\n"), what.c_str());
  } else {
    std::fprintf(stderr, _("vokcli: %s did not end within %u seconds\n"), what.c_str(),
                 waitMs / 1000);
  }
}

// --- status -------------------------------------------------------------------------------------

// The network side of the server on this PC, from its settings and from the port its process
// holds.
void printLocalNetwork() {
  const std::string log = config::fileLog();
  if (!config::useLog() || log.empty()) {
    std::printf(_("log file: none (LOG\\Server UseLOG is not YES)\n"));
  } else {
    std::printf(_("log file: %s\n"), text::cp1252ToUtf8(log).c_str());
  }
  // With the network off there is no port to look for, so the process is not examined at all.
  if (config::network() != 1) {
    std::printf(_("UDP port: none, the network is off (Message\\Server Network is not 1)\n"));
    return;
  }
  const auto port = static_cast<uint16_t>(config::portNumber());
  // Stays 0 if no window of the server's class leads to a process. The ports are then not asked
  // for, and the state is told as one that cannot be seen, not as down.
  uint32_t pid = 0;
  (void)win::GetWindowThreadProcessId(win::FindWindow(core::kCheckWindowClass, nullptr), &pid);
  const std::optional<std::set<uint16_t>> held =
      pid != 0 ? net::boundUdpPorts(static_cast<pid_t>(pid)) : std::nullopt;
  // Three answers are kept apart: the ports could not be read, the configured port is among those
  // the process holds, or it is not among them.
  if (!held) {
    std::printf(_("UDP port: %u, the network listener's state cannot be seen\n"), port);
  } else if (held->contains(port)) {
    std::printf(_("UDP port: %u, the network listener is up\n"), port);
  } else {
    std::printf(_("UDP port: %u, the network listener is NOT up: the port is in use by another "
                  "program; only clients on this PC are served\n"),
                port);
  }
}

// Arguments are checked before initialize(), so a bad command line gives status 2 without contact
// with the server. The other run functions keep the same order.
int runStatus(Session& s, const Options& o) {
  if (!o.args.empty()) return usage(_("status takes no arguments"));
  if (!s.initialize()) return kExitFailed;
  client::VOKMI& c = s.control();
  // 0 means that the register is connected; other values are statuses, printed through describe().
  // The value is kept because the exit status at the end depends on it as well.
  const int32_t state = c.IsEcrConnected();
  const client::VOKMInfo server = c.GetReleaseInfo(client::ServerRelease);
  const client::VOKMInfo mine = c.GetReleaseInfo(client::ClientRelease);
  if (state == 0) {
    std::printf(_("server: running, register connected\n"));
  } else {
    std::printf(_("server: %s\n"), s.describe(state).c_str());
  }
  std::printf(_("server release: %d.%d.%d; client control release: %d.%d.%d\n"), server.relMajor,
              server.relMinor, server.verNumber, mine.relMajor, mine.relMinor, mine.verNumber);
  if (s.network()) {
    std::printf(_("mode: network, server %s\n"), s.host().c_str());
  } else {
    std::printf(_("mode: local\n"));
  }
  std::printf(_("IN folder: %s\n"), text::cp1252ToUtf8(c.FolderInput()).c_str());
  std::printf(_("OUT folder: %s\n"), text::cp1252ToUtf8(c.FolderOutput()).c_str());
  if (s.network()) {
    // A port given with --network wins over the setting, as it does in useNetwork. By now
    // initialize() has succeeded over the network, which is why the listener can be called up
    // without looking at a process.
    const int32_t port = o.port != 0 ? o.port : c.RemotePortNumber();
    std::printf(_("UDP port: %d, the network listener is up (it answered)\n"), port);
  } else {
    printLocalNetwork();
  }
  std::printf(_("module instance: %d\n"), client::VOKMI::ModuleReferenceNumber());
  int32_t refused = 0;
  // The count comes back through the reference and is used only when the call returns 0. A failure
  // here changes one line of output, not the exit status.
  if (c.GetRefusedCount(refused) == 0) {
    std::printf(_("refused datagrams (AllowedClients): %d\n"), refused);
  } else {
    std::printf(_("refused datagrams (AllowedClients): not available\n"));
  }
  // A register that is not connected still gives 0: the command asks for the server's state, and
  // the server has told it.
  return state == 0 || state == client::isErrEcrNotConnected ? kExitOk : kExitFailed;
}

// --- execute ------------------------------------------------------------------------------------

// The application's answer to a job's question: from the options, else from the terminal.
bool answerContinue(Session& s, std::optional<bool> told, int32_t job, int32_t code) {
  std::fprintf(stderr, _("vokcli: job %d asks how to go on after the error %s\n"), job,
               s.describe(code).c_str());
  // An answer from the command line holds for each question of the job, so the terminal is not
  // used even if there is one.
  if (told) {
    std::fprintf(stderr, "%s",
                 *told ? _("vokcli: answer: continue\n") : _("vokcli: answer: abort\n"));
    return *told;
  }
  // Input from a pipe or a file is not taken as an answer. Without a terminal the job is aborted,
  // so an unattended run neither hangs nor goes on past an error by itself.
  if (!::isatty(STDIN_FILENO)) {
    std::fputs(_("vokcli: no terminal to ask: the job is aborted (--continue goes on)\n"), stderr);
    return false;
  }
  for (int attempt = 0; attempt < kMaxPromptAttempts; ++attempt) {
    std::fputs(_("Continue? [y/n] "), stderr);
    // fgets takes at most 63 characters at a time. The rest of a longer line is read by the next
    // turn and uses up one more attempt.
    char line[64] = {};
    // End of input or a read error will not get better by asking again, so the loop is left at
    // once and the job is aborted.
    if (std::fgets(line, sizeof line, stdin) == nullptr) break;
    switch (cli::parseAnswer(line)) {
      case cli::Answer::Continue:
        return true;
      case cli::Answer::Abort:
        return false;
      case cli::Answer::None:
        std::fputs(_("vokcli: answer y (yes, s, si) to continue or n (no) to abort\n"), stderr);
        // Leaves only the switch; the for loop then asks again, up to kMaxPromptAttempts times in
        // all.
        break;
    }
  }
  std::fputs(_("vokcli: no answer: the job is aborted\n"), stderr);
  return false;
}

// A private folder inside the results folder, where a result file lands before it takes its
// name (same file system, so the last step is a rename); removed with what is left in it.
class FetchFolder {
 public:
  // mkdtemp replaces the X's in pattern itself, so the string must be a writable copy. path_ is
  // set only on success: an empty path() is how the caller learns that the folder could not be
  // made.
  explicit FetchFolder(const std::string& parent) {
    std::string pattern = fs::join(parent, ".vokcli-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~FetchFolder() {
    if (path_.empty()) return;
    // rmdir removes only an empty folder, so the files go first. A result already placed has been
    // moved out and is not touched.
    for (const std::string& name : fs::listDir(path_)) (void)fs::removeFile(fs::join(path_, name));
    ::rmdir(path_.c_str());
  }
  // The object owns the folder on disk. A copy would delete it while the other still uses it.
  FetchFolder(const FetchFolder&) = delete;
  FetchFolder& operator=(const FetchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Over the network the exchange folders are the server's shares mounted on this PC: without
// them nothing can be sent or fetched, so the user is told what to mount or set.
bool sharesReachable(Session& s) {
  client::VOKMI& c = s.control();
  // Both folders are tested before giving up, so that the user sees each one that is missing in a
  // single run.
  bool ok = true;
  for (const std::string& folder : {c.FolderInput(), c.FolderOutput()}) {
    if (fs::isDirectory(folder)) continue;
    std::fprintf(stderr, _("vokcli: the server's exchange folder is not reachable here: %s\n"),
                 text::cp1252ToUtf8(folder).c_str());
    ok = false;
  }
  if (ok) return true;
  // The folder above the IN folder is where both shares are expected, so it is the one to name in
  // the advice.
  const std::string expected(fs::dirName(text::cp1252ToUtf8(c.FolderInput())));
  std::fprintf(stderr,
               _("vokcli: the server's shares VOKIN and VOKOUT are reached through one folder of "
                 "this PC: mount them in %s, or name the folder where they are mounted in the "
                 "setting ShareMount, for instance:\n"
                 "  vokreg set 'HKLM\\%s' %s --sz /mnt/vokserver\n"),
               expected.c_str(), std::string(config::key::kMessageClient).c_str(),
               std::string(config::name::kShareMount).c_str());
  return false;
}

// Fetches the result file of a job into staging, then puts it in outDir; its path, or nullopt
// after telling why there is none.
std::optional<std::string> fetchResult(Session& s, const std::string& job,
                                       const FetchFolder& staging, const std::string& outDir,
                                       bool replace) {
  client::VOKMI& c = s.control();
  // The result's name is derived from the job file's name. GetFileFromOUTFolder takes the job's
  // name, while the file is then looked for in staging under this one.
  const std::string resultName = protocol::resultFileName(job);
  const int32_t moved = c.GetFileFromOUTFolder(job, staging.path());
  // Told apart from other failures because the transfer itself worked: the job simply left no
  // file.
  if (moved == client::isErrFileNoExsist) {
    std::fputs(_("vokcli: the job wrote no result file\n"), stderr);
    return std::nullopt;
  }
  if (moved != 0) {
    s.fail(format(_("cannot fetch the result file from the server's OUT folder %s"),
                  text::cp1252ToUtf8(c.FolderOutput()).c_str()),
           moved);
    return std::nullopt;
  }
  const std::optional<std::string> placed =
      cli::placeResult(fs::join(staging.path(), resultName), outDir, resultName, replace);
  if (!placed) {
    std::fprintf(stderr, _("vokcli: cannot put the result file into %s: %s\n"), outDir.c_str(),
                 std::strerror(errno));
  }
  return placed;
}

int runExecute(Session& s, const Options& o) {
  // Empty until --continue or --abort is given; answerContinue then asks at the terminal.
  std::optional<bool> told;
  bool force = false;
  std::string outDir = ".";
  std::string file;
  for (size_t i = 0; i < o.args.size(); ++i) {
    const std::string& a = o.args[i];
    if (a == "--continue" || a == "--abort") {
      if (told) return usage(_("--continue and --abort exclude each other"));
      told = a == "--continue";
    } else if (a == "--out") {
      if (++i >= o.args.size()) return usage(_("--out needs a folder"));
      outDir = o.args[i];
    } else if (a == "--force") {
      force = true;
    } else if (file.empty() && !a.starts_with("--")) {
      file = a;
    } else {
      return usage(format(_("unexpected argument: %s"), a.c_str()));
    }
  }
  if (file.empty()) return usage(_("execute needs the job file"));
  if (!fs::isDirectory(outDir)) {
    std::fprintf(stderr, _("vokcli: the results folder does not exist: %s\n"), outDir.c_str());
    return kExitFailed;
  }
  // The results folder must take the result before the job runs, not after.
  const FetchFolder staging(outDir);
  // Making the staging folder is also the test that outDir can be written to. It comes before the
  // server is contacted, so a job is not run whose result could not be stored.
  if (staging.path().empty()) {
    std::fprintf(stderr, _("vokcli: cannot write into the results folder %s: %s\n"), outDir.c_str(),
                 std::strerror(errno));
    return kExitFailed;
  }
  if (!s.initialize()) return kExitFailed;
  // Must follow initialize() and precede the copy: the job file travels through the mounted share,
  // not over UDP.
  if (s.network() && !sharesReachable(s)) return kExitFailed;
  client::VOKMI& c = s.control();
  // The control takes its texts in code page 1252, while the command line and the messages are
  // UTF-8. file keeps the original spelling for the messages.
  const std::string ansiFile = text::utf8ToCp1252(file);
  const std::string name(fs::baseName(ansiFile));
  // The file must be in the IN folder before Execute, which is given only its base name.
  if (const int32_t rc = c.SendFileToINFolder(ansiFile); rc != 0) {
    const std::string in = text::cp1252ToUtf8(c.FolderInput());
    if (rc == client::isErrFileNoExsist) {
      std::fprintf(stderr, _("vokcli: the job file does not exist: %s\n"), file.c_str());
    } else if (rc == client::isErrFileExsist) {
      std::fprintf(stderr,
                   _("vokcli: a job named %s from this PC is already waiting in the server's IN "
                     "folder %s\n"),
                   text::cp1252ToUtf8(name).c_str(), in.c_str());
    } else {
      s.fail(format(_("cannot copy %s into the server's IN folder %s"), file.c_str(), in.c_str()),
             rc);
    }
    return kExitFailed;
  }
  const int32_t job = c.Execute(name);
  // A positive value is the job's number, 0 a refusal without a status, and a negative value a
  // status that fail() can describe.
  if (job <= 0) {
    if (job == 0) {
      std::fprintf(stderr, _("vokcli: the server refused the job %s\n"), file.c_str());
    } else {
      s.fail(format(_("cannot start the job %s"), file.c_str()), job);
    }
    return kExitFailed;
  }
  std::fprintf(stderr, _("vokcli: job %d started\n"), job);
  const std::string what = format(_("job %d"), job);
  // One turn for each event of the job: an error is answered and the wait goes on, the job's end
  // leaves the function. Each turn starts a new timeout, so with --wait 600 a question after 500
  // seconds is followed by up to 600 more.
  for (;;) {
    // An event that came in before this call is not lost, since the session queues what it
    // receives, and waitFor searches the queue before it asks the stop function. Events of other
    // jobs stay in the queue.
    const std::optional<Event> e = s.waitFor(
        [job](const Event& ev) {
          return (ev.kind == Event::Job || ev.kind == Event::Error) && ev.a == job;
        },
        o.waitMs, [&s] { return interrupted(s); });
    if (!e) {
      tellUnfinished(s, what, o.waitMs);
      return kExitFailed;
    }
    if (e->kind == Event::Error) {
      const bool go = answerContinue(s, told, job, e->b);
      // A failure to deliver the answer is told but does not end the wait: the job may still end,
      // and the timeout bounds the wait.
      if (const int32_t rc = c.ResumeJob(job, go ? 1 : 0); rc != 0)
        s.fail(_("the answer did not reach the server"), rc);
      continue;
    }
    const int32_t code = e->b;
    // The result is fetched whatever the code is, since a job that failed may have written one
    // too.
    const std::optional<std::string> path = fetchResult(s, name, staging, outDir, force);
    if (path) {
      std::string result;
      if (fs::readFile(*path, result)) {
        // Only the result's content goes to standard output here; the progress messages go to
        // standard error, so the output can be redirected cleanly.
        std::fputs(text::cp1252ToUtf8(result).c_str(), stdout);
        // Without the flush, a buffered result could appear after the closing messages when both
        // streams go to the same place.
        std::fflush(stdout);
      }
    }
    std::fprintf(stderr, _("vokcli: job %d ended: %s\n"), job, outcome(s, code).c_str());
    if (path) std::fprintf(stderr, _("vokcli: result file: %s\n"), path->c_str());
    // A success code alone is not enough: if the result file could not be fetched and placed, the
    // run counts as failed.
    return isSuccessCode(code) && path ? kExitOk : kExitFailed;
  }
}

// --- command, directio --------------------------------------------------------------------------

// A command or direct I/O text the control would refuse: refused here, at once.
std::optional<std::string> badText(const std::string& text, const char* what) {
  if (text.empty()) return format(_("%s needs a text that is not empty"), what);
  // The length is counted after the conversion, as the control receives it: "é" is two bytes in
  // UTF-8 but one in code page 1252. The limit itself is already too long, hence the limit minus 1
  // in the message.
  if (text::utf8ToCp1252(text).size() >= client::kCommandTextLimit)
    return format(_("%s takes at most %zu characters"), what, client::kCommandTextLimit - 1);
  return std::nullopt;
}

// Waits for the end of an asynchronous command or direct I/O request and prints it.
int finishAsync(Session& s, const Options& o, int32_t id) {
  const std::optional<Event> e =
      s.waitFor([id](const Event& ev) { return ev.kind == Event::Command && ev.a == id; }, o.waitMs,
                [&s] { return interrupted(s) || s.sessionKilled(); });
  if (!e) {
    tellUnfinished(s, format(_("request %d"), id), o.waitMs);
    return kExitFailed;
  }
  std::printf(_("result: %s\n"), outcome(s, e->b).c_str());
  // The event's text was converted to UTF-8 when the session stored it, so it is printed as it is.
  if (!e->text.empty()) std::printf(_("information: %s\n"), e->text.c_str());
  return isSuccessCode(e->b) ? kExitOk : kExitFailed;
}

int runCommand(Session& s, const Options& o) {
  bool async = false;
  std::optional<std::string> xml;
  for (const std::string& a : o.args) {
    if (a == "--async") {
      async = true;
    } else if (!xml) {
      xml = a;
    } else {
      return usage(format(_("unexpected argument: %s"), a.c_str()));
    }
  }
  if (!xml) return usage(_("command needs the command in XML, for instance '<GETFISSTATUS/>'"));
  // Checked before initialize() and lock(), so that a text that cannot be sent does not take the
  // exclusive lock from others.
  if (const std::optional<std::string> bad = badText(*xml, "command")) return usage(*bad);
  if (!s.initialize() || !s.lock()) return kExitFailed;
  client::VOKMI& c = s.control();
  // Must be set before SendCommand, as it decides what the return value means: with SendAsync a
  // request number, with SendSync the command's own result code.
  c.SetSendType(async ? client::SendAsync : client::SendSync);
  std::string extra;
  const int32_t rc = c.SendCommand(text::utf8ToCp1252(*xml), extra);
  if (async) {
    // As with Execute, only a positive number identifies a request whose end can be awaited.
    if (rc <= 0) {
      if (rc == 0)
        std::fputs(_("vokcli: the server refused the command\n"), stderr);
      else
        s.fail(_("cannot send the command"), rc);
      return kExitFailed;
    }
    std::fprintf(stderr, _("vokcli: command %d started\n"), rc);
    return finishAsync(s, o, rc);
  }
  std::printf(_("result: %s\n"), outcome(s, rc).c_str());
  // Here the information comes straight from the control in code page 1252 and still needs
  // converting, unlike the event's text in finishAsync.
  if (!extra.empty()) std::printf(_("information: %s\n"), text::cp1252ToUtf8(extra).c_str());
  return isSuccessCode(rc) ? kExitOk : kExitFailed;
}

int runDirectIo(Session& s, const Options& o) {
  if (o.args.size() != 1) return usage(_("directio needs one text"));
  if (const std::optional<std::string> bad = badText(o.args[0], "directio")) return usage(*bad);
  if (!s.initialize() || !s.lock()) return kExitFailed;
  // The return value is a request number; the result comes later as a Command event, so this
  // always ends in finishAsync once the request is accepted.
  const int32_t id = s.control().DirectIO(text::utf8ToCp1252(o.args[0]));
  if (id <= 0) {
    if (id == 0)
      std::fputs(_("vokcli: the server refused the request\n"), stderr);
    else
      s.fail(_("cannot send the text"), id);
    return kExitFailed;
  }
  return finishAsync(s, o, id);
}

// --- events, shutdown ---------------------------------------------------------------------------

int runEvents(Session& s, const Options& o) {
  // Empty means no limit: the loop runs until Ctrl-C or the server's end.
  std::optional<long> count;
  bool raw = false;
  for (size_t i = 0; i < o.args.size(); ++i) {
    if (o.args[i] == "--raw") {
      raw = true;
      continue;
    }
    // The assignment inside the condition is intended: a number out of range leaves count empty,
    // the condition fails and the usage error below is reached. The test of i + 1 keeps a final
    // --count from reading past the end.
    if (o.args[i] == "--count" && i + 1 < o.args.size() &&
        (count = number(o.args[i + 1], 1, kMaxEventCount))) {
      ++i;
      continue;
    }
    return usage(_("events takes only --count N and --raw"));
  }
  if (!s.initialize()) return kExitFailed;
  std::fputs(_("vokcli: listening to the events (Ctrl-C ends)\n"), stderr);
  long printed = 0;
  while (!count || printed < *count) {
    // The predicate accepts anything, so the events are taken from the front of the queue, in the
    // order they came.
    const std::optional<Event> e = s.waitFor([](const Event&) { return true; }, kForeverMs,
                                             [&s] { return gStop != 0 || s.serverGone(); });
    // Tested before the plain break below, so that a vanished server gives exit status 1, while
    // Ctrl-C is a normal end with 0.
    if (!e && s.serverGone()) {
      s.fail(_("listening to the events"), client::isErrServerNoRun);
      return kExitFailed;
    }
    if (!e) break;
    std::printf("%s\n", (raw ? cli::rawEventLine(*e) : cli::eventLine(*e)).c_str());
    // When the output goes to a pipe it is buffered in blocks; flushing lets a reader see each
    // event as it comes.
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
// N_ only marks the texts for translation, since a constexpr table cannot hold translated ones.
// outcomeStateText translates the text it finds.
constexpr std::array<OutcomeStateText, 6> kOutcomeStates{{
    {protocol::kOutcomeUnknown, N_("unknown (never received, or forgotten)")},
    {protocol::kOutcomeQueued, N_("waiting to run")},
    {protocol::kOutcomeWaitingClient, N_("waiting for its client's answer")},
    {protocol::kOutcomeRunning, N_("being run")},
    {protocol::kOutcomeEnded, N_("ended")},
    {protocol::kOutcomeInterrupted, N_("interrupted: the server stopped during the job")},
}};

const char* outcomeStateText(int32_t state) {
  for (const OutcomeStateText& t : kOutcomeStates) {
    if (t.state == state) return _(t.text);
  }
  // For a state that is not in the table. runOutcome prints the number beside it, so nothing is
  // lost.
  return "?";
}

int runOutcome(Session& s, const Options& o) {
  if (o.args.size() != 1) return usage(_("outcome needs the job number"));
  // The upper bound makes the narrowing to int32_t below lossless.
  const std::optional<long> id = number(o.args[0], 1, INT32_MAX);
  if (!id) return usage(format(_("not a job number: %s"), o.args[0].c_str()));
  if (!s.initialize()) return kExitFailed;
  const auto job = static_cast<int32_t>(*id);
  int32_t state = 0;
  int32_t code = 0;
  // rc tells whether the question was answered; the job's own result is in code. Neither state nor
  // code is used when rc is not 0.
  if (const int32_t rc = s.control().GetJobOutcome(job, state, code); rc != 0) {
    s.fail(format(_("the outcome of job %d was not asked"), job), rc);
    return kExitFailed;
  }
  std::printf(_("job: %d\n"), job);
  std::printf(_("state: %d %s\n"), state, outcomeStateText(state));
  // A job that has not finished has no code worth showing, and the exit status is 1 so that a
  // script can ask again later.
  if (!protocol::outcomeIsFinal(state)) return kExitFailed;
  // The temporary string from describe() lives until the end of the whole statement, so its
  // c_str() is still valid inside printf.
  std::printf(_("code: %d %s\n"), code, isSuccessCode(code) ? _("done") : s.describe(code).c_str());
  return state == protocol::kOutcomeEnded && isSuccessCode(code) ? kExitOk : kExitFailed;
}

int runShutdown(Session& s, const Options& o) {
  if (!o.args.empty()) return usage(_("shutdown takes no arguments"));
  if (!s.initialize()) return kExitFailed;
  // The argument matters: -1 asks the server to close, while the session's destructor uses 1 to
  // give back only this client's lock and session.
  const int32_t rc = s.control().Release(-1);
  if (rc == 0) {
    std::printf(_("the server is closing\n"));
    return kExitOk;
  }
  // A refusal because of pending jobs is an expected answer, so it gets a message with the reason.
  if (rc == client::isErrServerBusy) {
    std::fprintf(stderr,
                 _("vokcli: the server refused to close: jobs are running or waiting to run "
                   "(code %d)\n"),
                 rc);
    return kExitFailed;
  }
  s.fail(_("the server was not asked to close"), rc);
  return kExitFailed;
}

struct CommandRow {
  std::string_view name;
  int (*run)(Session&, const Options&);
};
// A new command needs a row here, a run function with the same signature and a line in the help
// text. The array's size is written out and must be raised too.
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
  // Reads the general options and stops at the first argument without a leading dash. In "--wait
  // 30 execute a.xml --force" the loop stops at execute, and --force is left to runExecute.
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--network") {
      // The comma expression stores the message and yields nullopt as the returned value. The
      // other errors below use the same form.
      if (++i >= argc) return problem = _("--network needs HOST[:PORT]"), std::nullopt;
      const std::string hp = argv[i];
      const size_t colon = hp.rfind(':');
      o.host = hp.substr(0, colon);
      if (colon != std::string::npos) {
        const std::optional<long> p = number(hp.substr(colon + 1), 1, 65535);
        if (!p)
          return problem = format(_("not a port number: %s"), hp.substr(colon + 1).c_str()),
                 std::nullopt;
        o.port = static_cast<int32_t>(*p);
      }
      if (o.host->empty()) return problem = _("--network needs a host name"), std::nullopt;
    } else if (a == "--wait") {
      // The index is advanced before it is compared, so --wait as the last argument gives nullopt
      // without argv being read past its end.
      const std::optional<long> w = ++i < argc ? number(argv[i], 1, kMaxWaitSeconds) : std::nullopt;
      if (!w) return problem = _("--wait needs a number of seconds"), std::nullopt;
      o.waitMs = static_cast<uint32_t>(*w) * 1000;
    } else if (a.starts_with("-")) {
      return problem = format(_("unknown option: %s"), a.c_str()), std::nullopt;
    } else {
      break;
    }
  }
  if (i >= argc) return problem = _("no command given"), std::nullopt;
  o.command = argv[i++];
  for (; i < argc; ++i) o.args.emplace_back(argv[i]);
  return o;
}

// Searches the whole command line before parse() runs, so --help works after a command too and
// despite other mistakes. The bare word "help" counts only when it stands alone, as it may also be
// an argument.
bool wantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") return true;
  }
  return argc == 2 && std::string_view(argv[1]) == "help";
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first because every message after it, the help text included, is translated.
  i18n::setUp();
  if (wantsHelp(argc, argv)) {
    printUsage(stdout);
    return kExitOk;
  }
  std::string problem;
  const std::optional<Options> o = parse(argc, argv, problem);
  if (!o) return usage(problem);
  const CommandRow* row = nullptr;
  for (const CommandRow& r : kCommands) {
    if (r.name == o->command) row = &r;
  }
  if (row == nullptr) return usage(format(_("unknown command: %s"), o->command.c_str()));
  // Port 0 tells useNetwork to keep the setting, so one of the two must be set. Checked here,
  // before a session exists, to count as a bad command line.
  if (o->host && o->port == 0 && config::remotePortNumber() == 0) {
    return usage(format(_("no port for %s: give --network %s:PORT, or set RemotePortNumber"),
                        o->host->c_str(), o->host->c_str()));
  }

  // The empty braces leave sa_flags at 0, so without SA_RESTART. Ctrl-C at the prompt of
  // answerContinue thus interrupts the read, fgets returns null and the job is aborted, instead of
  // the prompt waiting on.
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  // Lives until main returns, and its destructor then releases the lock and the session. A run
  // function must therefore return its status and not call exit(), which would skip that.
  Session session;
  // Must come before run, because initialize() uses the mode and host set here. Without --network
  // the session stays in local mode.
  if (o->host) session.useNetwork(*o->host, o->port);
  return row->run(session, *o);
}
