/*
 * Reads the register's working mode through one call to the application control and writes it to
 * the connection log between two rules. The number arrives as text in a string cell that the
 * control fills, not as the call's return value, which only tells whether there was an answer. A
 * missing control or a failed read ends as the fiscal mode.
 */
#include "server/exec/device_manager/working_mode.h"

#include <array>
#include <string>

#include "lib/codes/result_codes.h"
#include "platform/text.h"
#include "server/base/log/log.h"
#include "server/exec/device_manager/control_table.h"
#include "server/exec/dispatch_call/dispatch_call.h"

namespace vok::devices {

using namespace vok::com;

namespace {

constexpr int32_t kWorkingModePreset = 362;
constexpr const char* kRule = "=============================";

// The mode's line (UTF-8 here, written in CP1252), by mode; the last one for any other mode.
constexpr std::array<const char*, 4> kModeLines = {
    "Modalità di lavoro ECR: fiscale.",
    "Modalità di lavoro ECR: gestionale.",
    "Modalità di lavoro ECR: mista.",
    "Modalità di lavoro ECR: sconosciuta.",
};

}  // namespace

int32_t ReadWorkingMode(Dispatch* application) {
  if (!application) return kModeFiscal;
  Bstr answer;
  // Automation order puts the last parameter first, so the string reference comes before entry
  // 362.
  std::array<Variant, 2> args = {Variant::refBstr(&answer), Variant::i4(kWorkingModePreset)};
  const dispatch::CallResult r = dispatch::callMethod(*application, "Preset_Read_ValoriNumerici",
                                                      args, dispatch::kControlLookup);
  if (!r.ok() || r.returnValue() == codes::device::kNoAnswer) return kModeFiscal;
  return text::atoi32(answer.cText());
}

void logWorkingMode(int32_t mode) {
  if (!log::LogActive()) return;
  const bool known = mode >= kModeFiscal && mode <= kModeMixed;
  // Mode 1 takes index 1; mode 7 or -1 is not known and takes index 3, the last line, so no number
  // can index outside the array.
  const char* line = kModeLines[known ? static_cast<size_t>(mode) : kModeLines.size() - 1];
  log::WriteLog(kRule, log::kLevelRequest);
  log::WriteLog(text::ansi(line), log::kLevelRequest);
  log::WriteLog(kRule, log::kLevelRequest);
}

}  // namespace vok::devices
