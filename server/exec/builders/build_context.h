// What a few builders need from outside the command line: the register properties, the
// fiscal printer control, the key switch setting and the integration identifier. The
// executor binds it to the server's objects; tests give a fake. Every other builder is a
// pure function of the line.
//
// Thread: core only (a register read is a device call).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vok::builders {

class BuildContext {
 public:
  virtual ~BuildContext() = default;

  // The row FormatEcrItem of the register properties makes of item with format (item 20,
  // the printer's characters per line, with "%d"); empty for an item it does not format.
  virtual std::string formatEcrItem(int item, std::string_view format) = 0;

  // Register n of the fiscal device, read with a direct call of GetRegister(short n, output
  // text) on the fiscal printer control, the text in ANSI. nullopt when there is no fiscal
  // printer control, the control has no GetRegister, or the call's automation result is a
  // failure; the method's return value is not looked at.
  virtual std::optional<std::string> readFiscalRegister(int16_t n) = 0;

  // UseCTRL9 under "Software\Moravel Quadrix\VOK Manager\Controls\ProgID" is "YES": the key
  // position is asked of the piggy-back unit.
  virtual bool keyPositionOnPiggyBack() = 0;

  // The integration identifier (registry value SEND1374, unscrambled), as ANSI text.
  virtual std::string integrationIdentifier() = 0;
};

}  // namespace vok::builders
