// One device call as a builder prepares it: the method, its arguments, how many of them are
// passed, and the properties to set on the control first.
//
// Thread: core only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/automation.h"
#include "server/exec/builders/argument_list.h"

namespace vok::builders {

// A property put on the command's control before the method call (PRINT's printer
// attributes). A name the control does not know is skipped.
struct PropertyPut {
  std::string_view name;
  com::Variant value;
};

struct PreparedCall {
  // The method called by name; the table's, or the one the builder chose.
  std::string_view method;
  ArgList args;
  // How many arguments the call passes: the first passedCount parameters in call order.
  // GETMCRSTATUS prepares one output text and passes none.
  uint32_t passedCount = 0;
  std::vector<PropertyPut> propertiesFirst;

  // The arguments to pass, in automation order (element 0 = the last passed parameter).
  std::span<com::Variant> passedArgs() {
    const std::span<com::Variant> all = args.automationOrder();
    const size_t count = passedCount < all.size() ? passedCount : all.size();
    return all.subspan(all.size() - count);
  }

  // The release routine: every argument, string, cell and property value goes.
  void release() {
    args.release();
    propertiesFirst.clear();
    passedCount = 0;
  }
};

// What a builder answers.
enum class [[nodiscard]] BuildStatus{
    Ready,    // the call is prepared
    Refused,  // the line's values allow no call: result 1003, no device call
};

}  // namespace vok::builders
