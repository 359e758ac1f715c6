/*
 * Starts child programs, waits for them and answers small questions about the process and its
 * machine. A pid from a successful start is handed to the wait, which reaps the child and turns
 * its end into one number. Failures come back as -1 or an empty string.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/clock.h"

extern char** environ;

namespace vok::proc {

pid_t startProgram(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // Two extra places: the program's name in front and the null pointer that ends the vector.
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling, whatever the parent blocked.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // The empty mask takes effect only with this flag; otherwise the child inherits the parent's
  // blocked signals.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int rc = program.find('/') == std::string::npos
                     ? posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ)
                     : posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

// A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137. After a timeout
// the child is still running and unreaped, and the caller may wait again.
int waitProgram(pid_t pid, int timeoutMs) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    int status = 0;
    // A bounded wait polls, sleeping 5 ms between tries; a timeout of 0 tries once.
    const pid_t r = ::waitpid(pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    if (r < 0 && errno != EINTR) return -1;
    if (timeoutMs >= 0 && clock::ticksSince(start) >= static_cast<uint32_t>(timeoutMs)) return -1;
    if (r == 0) clock::sleepMs(5);
  }
}

bool environmentSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte is held back so that the name stays zero-terminated even if it is cut.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string executablePath() {
  char path[PATH_MAX + 1] = {};
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace vok::proc
