// voksimctl's commands that change the register: inputs (scan, swipe, key, keyboard, drawer),
// faults (fault, clear, latency), the chip card and the next outcomes of the asynchronous
// devices. A command arrives as its words; the same table checks it in voksimctl and runs it
// in the process that hosts the controls (or on the stored state when none does).
#pragma once

#include <string>
#include <vector>

namespace vok::sim {

class Register;

// Results of runControlCommand (the LRESULT of voksimctl's message).
inline constexpr int kControlOk = 0;
inline constexpr int kControlBadCommand = 1;
inline constexpr int kControlBadArguments = 2;

// "" when the words (CP1252) make a valid command, else what is wrong with them: a message for
// the user, UTF-8, in the user's language.
std::string checkControlCommand(const std::vector<std::string>& words);
// True for the inputs, which need a running process to reach the sinks.
bool needsRunningProcess(const std::vector<std::string>& words);
// Runs a command on the register (checking it first).
int runControlCommand(Register& r, const std::vector<std::string>& words);
// One line per command, for the help text (UTF-8, in the user's language).
std::string controlCommandsUsage();

}  // namespace vok::sim
