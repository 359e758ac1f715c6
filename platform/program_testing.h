// Runs a program of the build for a test: its exit status and what it wrote to standard output
// and standard error, within a time bound. Tests only; header-only.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "platform/clock.h"

extern char** environ;

namespace vok::testing {

struct RunResult {
  // Stays -1 unless the program exits by itself in time: a failed start, a signal or the time
  // bound leave it so.
  int status = -1;
  std::string out, err;
};

// One bound for the whole run: reading the output and waiting for the exit share the same start
// time.
inline constexpr int kRunTimeoutMs = 30000;

// A started program with its output pipes; finish() collects it within the time bound, and a
// program still running then is killed.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& args) {
    int out[2], err[2];
    // An early return leaves the pid and both descriptors at -1, so finish() gives status -1 and
    // empty texts.
    if (::pipe(out) != 0) return;
    if (::pipe(err) != 0) {
      ::close(out[0]);
      ::close(out[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child has no use for the read ends; its output goes through descriptors 1 and 2.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The path is used as it stands, without a search in PATH.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The parent has closed its copies of the write ends by now. While it held one, the pipe would
    // not reach its end when the child exits. After a failed start both pipes end at once.
    outFd_ = out[0];
    errFd_ = err[0];
  }
  ~StartedProgram() {
    // Acts when finish() was not called, as that resets the pid; the wait keeps the killed child
    // from staying a zombie.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    closeFds();
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  RunResult finish() {
    RunResult run;
    const uint32_t start = clock::tickCount();
    // Both pipes are read in turn, because a child that fills one while the parent waits on the
    // other would block.
    while ((outFd_ >= 0 || errFd_ >= 0) && clock::ticksSince(start) < kRunTimeoutMs) {
      // poll skips negative descriptors, so a pipe that has ended can stay in the array.
      std::array<pollfd, 2> fds{{{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}}};
      // Waking every 100 ms lets the loop test the time bound even when the child is silent.
      if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
      drain(fds[0], outFd_, run.out);
      drain(fds[1], errFd_, run.err);
    }
    if (pid_ > 0) {
      int status = 0;
      // A program can close its output and go on running, so the end of both pipes does not prove
      // that it has exited.
      while (::waitpid(pid_, &status, WNOHANG) == 0 && clock::ticksSince(start) < kRunTimeoutMs) {
        clock::sleepMs(5);
      }
      // If the loop above already reaped the child, this call fails with -1 and status keeps the
      // loop's result; 0 means that it is still running at the bound.
      if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      } else if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
      }
      pid_ = -1;
    }
    closeFds();
    return run;
  }

 private:
  // Reads at most 4096 bytes per call. A hang-up also leads to a read, so leftover data is taken
  // first; a read of 0 or an error closes the pipe and sets the caller's descriptor to -1, which
  // ends its part of the loop.
  static void drain(const pollfd& p, int& fd, std::string& into) {
    if (fd < 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      return;
    }
    ::close(fd);
    fd = -1;
  }
  void closeFds() {
    if (outFd_ >= 0) ::close(outFd_);
    if (errFd_ >= 0) ::close(errFd_);
    outFd_ = errFd_ = -1;
  }

  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1;
};

inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args) {
  return StartedProgram(program, args).finish();
}

}  // namespace vok::testing
