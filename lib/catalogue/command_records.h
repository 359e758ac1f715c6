// The catalogue's records: the command list of lib/codes/command_list.h as the 154 CommandEntry
// records that GetCommandList copies out, and the ties between vokgen.h's C constants and that
// list.
#pragma once

#include <array>
#include <cstdint>

#include "lib/catalogue/vokgen.h"
#include "lib/codes/command_list.h"

namespace vok::catalogue {

static_assert(VOK_COMMAND_COUNT == codes::kCommandCount);
static_assert(VOK_COMMAND_NAME_SIZE == codes::kCommandNameMax + 1);
static_assert(sizeof(CommandEntry::name) == VOK_COMMAND_NAME_SIZE);
static_assert(CT_GENERAL == static_cast<int32_t>(codes::CommandType::General));
static_assert(CT_FISCAL == static_cast<int32_t>(codes::CommandType::Fiscal));
static_assert(CT_OUTPUT == static_cast<int32_t>(codes::CommandType::Output));
static_assert(CT_QUERY == static_cast<int32_t>(codes::CommandType::Query));
static_assert(CT_REPORT == static_cast<int32_t>(codes::CommandType::Report));
static_assert(CT_PRESET == static_cast<int32_t>(codes::CommandType::Preset));
static_assert(CT_E_REPORT == static_cast<int32_t>(codes::CommandType::EReport));
static_assert(CT_E_COMMAND == static_cast<int32_t>(codes::CommandType::ECommand));

// The record of one command: its name NUL-filled to the field's width.
constexpr CommandEntry recordOf(const codes::CommandInfo& command) {
  CommandEntry entry{};
  entry.separators = command.separators;
  for (size_t i = 0; i < command.name.size(); ++i) entry.name[i] = command.name[i];
  entry.type = static_cast<int32_t>(command.type);
  return entry;
}

constexpr std::array<CommandEntry, VOK_COMMAND_COUNT> recordsOf() {
  std::array<CommandEntry, VOK_COMMAND_COUNT> records{};
  for (size_t i = 0; i < records.size(); ++i) records[i] = recordOf(codes::kCommandList[i]);
  return records;
}

inline constexpr std::array<CommandEntry, VOK_COMMAND_COUNT> kCommands = recordsOf();

}  // namespace vok::catalogue
