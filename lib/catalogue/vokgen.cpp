// The exported C interface of the command catalogue.
#include "lib/catalogue/vokgen.h"

#include <cstring>
#include <string>
#include <string_view>

#include "lib/catalogue/command_line.h"
#include "lib/catalogue/command_lookup.h"
#include "lib/catalogue/command_records.h"
#include "lib/catalogue/error_texts.h"
#include "lib/catalogue/timeout_rule.h"
#include "lib/codes/command_list.h"

namespace {

using vok::catalogue::kCommands;
using vok::codes::Cmd;

constexpr int32_t kNotFound = -1;

std::string_view viewOf(const char* text) { return text == nullptr ? std::string_view() : text; }

// Copies text into buffer only when it fits with its NUL in the capacity *length; in every case
// *length receives the text's length, which is also the result.
int32_t deliverText(std::string_view text, char* buffer, int32_t* length) {
  const auto textLength = static_cast<int32_t>(text.size());
  if (length == nullptr) return textLength;
  if (buffer != nullptr && textLength < *length) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
  }
  *length = textLength;
  return textLength;
}

// "PAYMENT;%d;Contati" followed by (separators of PAYMENT - 3) further ';', three in all; the
// %d is left for the caller to fill in with the amount.
std::string paymentTemplate() {
  const vok::codes::CommandInfo& payment = vok::codes::commandInfo(Cmd::PAYMENT);
  return std::string(payment.name) + ";%d;Contati" + std::string(payment.separators - 3, ';');
}

std::string cancelTemplate() { return std::string(vok::codes::commandName(Cmd::CANCEL)); }

struct LineTemplate {
  Cmd command;
  std::string (*make)();
};

constexpr LineTemplate kLineTemplates[] = {
    {Cmd::PAYMENT, paymentTemplate},
    {Cmd::CANCEL, cancelTemplate},
};

}  // namespace

extern "C" {

VOKGEN_API int32_t GetCommandNumber(void) { return VOK_COMMAND_COUNT; }

VOKGEN_API int32_t GetCommandList(CommandEntry* destination) {
  if (destination == nullptr) return 1;
  std::memcpy(destination, kCommands.data(), sizeof(kCommands));
  return 0;
}

VOKGEN_API int32_t GetIndexOfCommand(const CommandEntry* list, const char* name) {
  return vok::catalogue::findCommand(list, viewOf(name));
}

VOKGEN_API int32_t GetTypeOfCommand(const CommandEntry* list, const char* name) {
  const int32_t index = GetIndexOfCommand(list, name);
  if (index < 0) return kNotFound;
  return kCommands[index].type;
}

// Reads at most the first 511 characters of the line.
VOKGEN_API uint32_t GetTimeOutForCommand(const CommandEntry* list, const char* line) {
  const std::string_view bounded =
      line == nullptr
          ? std::string_view()
          : std::string_view(line, strnlen(line, vok::catalogue::kMaxCommandLineLength));
  return vok::catalogue::commandTimeOut(list, bounded);
}

VOKGEN_API int32_t GetDescriptionError(int32_t code, char* buffer, int32_t* length) {
  return deliverText(vok::catalogue::errorText(code), buffer, length);
}

VOKGEN_API int32_t CreateDefaultStringForCommand(const char* name, char* buffer, int32_t* length) {
  const int32_t index = vok::catalogue::findCommand(kCommands.data(), viewOf(name));
  for (const LineTemplate& lineTemplate : kLineTemplates) {
    if (vok::codes::indexOf(lineTemplate.command) == index) {
      return deliverText(lineTemplate.make(), buffer, length);
    }
  }
  return kNotFound;
}

}  // extern "C"
