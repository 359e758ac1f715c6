// Where the simulated register keeps its state: VOK_SIM_DIR, else <Root>/sim with Root the
// server's registry value, else $XDG_DATA_HOME/vok/sim (~/.local/share/vok/sim).
#pragma once

#include <string>

namespace vok::sim {

std::string simDirectory();

// The files inside it.
inline constexpr const char* kStateFile = "state.txt";
inline constexpr const char* kStateRecordFile = "state.rec";
inline constexpr const char* kJournalFile = "journal.txt";
inline constexpr const char* kFiscalMemoryFile = "fiscal_memory.txt";
inline constexpr const char* kRollFile = "roll.txt";

}  // namespace vok::sim
