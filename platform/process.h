// Processes: programs are started with an argument vector, never through a shell.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace vok::proc {

// Starts program (a path, or a name looked up in PATH) with the arguments (argv[1..]) and does
// not wait. Returns the child's pid, or -1 when it could not be started.
pid_t startProgram(const std::string& program, const std::vector<std::string>& args);

// Waits for a child started above; its exit status, or -1. timeoutMs < 0 waits without bound.
int waitProgram(pid_t pid, int timeoutMs);

std::string hostName();
std::string executablePath();

// True when the environment variable is set and not empty.
bool environmentSet(const char* name);

}  // namespace vok::proc
