// The command table: for every command of the command list, keyed by its index, the control
// that receives it, the method called by name, the number of arguments passed, where its
// time-out comes from, and the builder that turns the line's fields into the arguments. The
// executor takes all of it from here, so its table and the builders are one.
//
// Thread: the table is constant data; prepareCall runs on the core thread when the builder
// asks the context (PHONECHARGE, GETKEYPOS, SENDINTEGRATIONID), on any thread otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "platform/automation.h"
#include "server/exec/builders/build_context.h"
#include "server/exec/builders/command_index.h"
#include "server/exec/builders/field_values.h"
#include "server/exec/builders/prepared_call.h"

namespace vok::builders {

enum class Handling : uint8_t {
  MethodCall,     // the method is called with the builder's arguments
  WithoutMethod,  // the executor answers itself (register properties, a property, a state)
  NotExecuted,    // CONFIG: the command file reader consumes it
};

enum class TimeoutSource : uint8_t {
  Fiscal,     // the manager's fiscal time-out
  Catalogue,  // GetTimeOutForCommand for the line
};

// How the control that receives the call is chosen.
enum class Selector : uint8_t {
  None,
  PiggyBackWhenFieldNonZero,  // the piggy-back unit when selectorField holds a non-zero number
  PiggyBackWhenUseCtrl9,      // the piggy-back unit when the key position is asked of it
};

// A builder fills the prepared call whose vector the table sized; it may choose the method
// (and, for E_PRESET, the vector and the count) itself.
using Builder = BuildStatus (*)(const CommandLine& line, BuildContext& context, PreparedCall& out);

inline constexpr int kArgsChosenByBuilder = -1;

struct CommandRow {
  Cmd command;
  std::string_view name;
  Handling handling;
  std::optional<codes::Slot> role;  // the slot of the control that receives it (CONFIG: none)
  // The method; for the commands whose builder chooses it, the method of an empty selector.
  std::string_view method;
  int argCount;  // arguments passed, or kArgsChosenByBuilder
  TimeoutSource timeout;
  Builder build;  // null for a method without arguments
  Selector selector;
  uint16_t selectorField;  // the line's field for PiggyBackWhenFieldNonZero
  // The fiscal printer's printAlignLogo is written before the builder runs.
  bool logoAlignmentFirst;
};

// All 154 commands, element i being the command of index i.
std::span<const CommandRow> commandTable();
// The command of an index; null for an index outside the command list.
const CommandRow* findCommandRow(int32_t index);
inline const CommandRow& commandRow(Cmd command) {
  return *findCommandRow(static_cast<int32_t>(command));
}

// The control of the command before the line's selector is applied (the key position's
// setting is applied here, it does not come from the line).
std::optional<codes::Slot> controlRole(const CommandRow& row, BuildContext& context);
// The control that receives the call, the line's selector applied.
std::optional<codes::Slot> controlRole(const CommandRow& row, const CommandLine& line,
                                       BuildContext& context);

// The value to write into the fiscal printer's printAlignLogo before the builder runs: field
// 8 (1 to 3, any other value 0) when field 7 is a number above 0; nullopt when nothing is
// written.
std::optional<int16_t> logoAlignment(const CommandRow& row, const CommandLine& line);

struct BuildOutcome {
  int32_t code = codes::kOk;    // or codes::kWrongValues: nothing to call
  com::HRESULT hr = com::S_OK;  // E_OUTOFMEMORY when the vector could not be allocated
  PreparedCall call;

  bool ready() const { return code == codes::kOk && hr == com::S_OK; }
};

// Builds the call of a method-call command: the table's method and a vector of its argument
// count, filled by its builder. A command without a method call gives an empty call.
[[nodiscard]] BuildOutcome prepareCall(const CommandRow& row, const CommandLine& line,
                                       BuildContext& context);

}  // namespace vok::builders
