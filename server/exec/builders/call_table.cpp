/*
 * Applies a row of the call table to one command line: picks the control slot, works out the logo
 * alignment, and builds the call. The row decides which context questions and builder are used.
 */
#include "server/exec/builders/call_table.h"

#include <new>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"

namespace vok::builders {

using codes::Slot;

std::optional<codes::Slot> controlRole(const CommandRow& row, BuildContext& context) {
  if (row.selector == Selector::PiggyBackWhenUseCtrl9 && context.keyPositionOnPiggyBack())
    return Slot::Piggy;
  return row.role;
}

std::optional<codes::Slot> controlRole(const CommandRow& row, const CommandLine& line,
                                       BuildContext& context) {
  // A field that is zero or not a number falls through to row.role without asking the context.
  if (row.selector == Selector::PiggyBackWhenFieldNonZero &&
      isNonZeroNumber(line.field(row.selectorField)))
    return Slot::Piggy;
  return controlRole(row, context);
}

std::optional<int16_t> logoAlignment(const CommandRow& row, const CommandLine& line) {
  if (!row.logoAlignmentFirst) return std::nullopt;
  if (longOf(line.field(7)) <= 0) return std::nullopt;
  const int32_t alignment = longOf(line.field(8));
  // With field 7 at 1, field 8 at 2 gives 2 and at 5 gives 0, a value still to be written, unlike
  // nullopt.
  return alignment >= 1 && alignment <= 3 ? static_cast<int16_t>(alignment) : int16_t{0};
}

BuildOutcome prepareCall(const CommandRow& row, const CommandLine& line, BuildContext& context) {
  BuildOutcome outcome;
  if (row.handling != Handling::MethodCall) return outcome;
  try {
    PreparedCall& call = outcome.call;
    call.method = row.method;
    // The -1 marker must not reach the size_t cast, where it would become a huge count.
    if (row.argCount != kArgsChosenByBuilder) {
      call.args = ArgList(static_cast<size_t>(row.argCount));
      call.passedCount = static_cast<uint32_t>(row.argCount);
    }
    if (row.build && row.build(line, context, call) == BuildStatus::Refused) {
      // A refusal may come after some arguments were filled, so they are dropped with the method.
      call.release();
      call.method = {};
      outcome.code = codes::kWrongValues;
    }
  } catch (const std::bad_alloc&) {
    outcome.call.release();
    outcome.hr = com::E_OUTOFMEMORY;
  }
  return outcome;
}

}  // namespace vok::builders
