/*
 * Decides whether a semicolon-separated command line is piggy-back: the name before the first
 * semicolon is turned into its index in the command list, and the rule with that index tests the
 * line's fields or a setting. A command without a rule is not piggy-back.
 */
#include "client/control/piggy_rule.h"

#include <array>
#include <string>

#include "lib/cmdfile/vokcmd.h"
#include "lib/codes/command_list.h"
#include "lib/codes/control_slots.h"
#include "lib/settings/config.h"
#include "platform/text.h"

namespace vok::client {

namespace {

constexpr uint16_t kFieldCapacity = 511;

// Field n (1 = the command name) read as a number; 0 when the line has fewer fields.
int32_t numberField(const std::string& line, uint16_t field) {
  char value[kFieldCapacity + 1] = {};
  uint16_t length = kFieldCapacity;
  if (GetCmdField(line.c_str(), ';', field, value, &length) != 0) return 0;
  return text::atoi32(value);
}

bool useCtrl9Holds() {
  // Present: "YES" decides; missing: the rule holds.
  return config::useCtrlIfPresent(codes::slotNumber(codes::Slot::Piggy)).value_or(true);
}

struct Rule {
  codes::Cmd command;
  bool (*holds)(const std::string& line);
};

// Fields count from the command name, so "OPENDRAWER;1;0" has 0 in field 3 and does not hold,
// while "OPENDRAWER;1;1" does. A line too short for its field reads as 0 and does not hold either.
constexpr auto kRules = std::to_array<Rule>({
    {codes::Cmd::SHOWCLIENT, [](const std::string& l) { return numberField(l, 4) != 0; }},
    {codes::Cmd::OPENDRAWER, [](const std::string& l) { return numberField(l, 3) != 0; }},
    {codes::Cmd::GETKEYPOS, [](const std::string&) { return useCtrl9Holds(); }},
    {codes::Cmd::GETPIGSTATUS, [](const std::string&) { return true; }},
    {codes::Cmd::GETDRWSTATUS, [](const std::string& l) { return numberField(l, 3) != 0; }},
});

}  // namespace

bool isPiggyBackCommand(const CommandEntry* list, std::string_view line) {
  if (list == nullptr) return false;
  // Copied because the field and index functions take C strings and a string_view need not end in
  // a null character.
  const std::string text(line);
  const std::string name = text.substr(0, text.find(';'));
  const int32_t index = GetIndexOfCommand(list, name.c_str());
  for (const Rule& r : kRules) {
    if (codes::indexOf(r.command) == index) return r.holds(text);
  }
  return false;
}

}  // namespace vok::client
