#include "server/exec/ecr_properties/ecr_properties.h"

#include <array>
#include <cstdio>
#include <mutex>

#include "lib/codes/command_list.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "server/exec/ecr_properties/ecr_type.h"

namespace vok::ecr {

namespace {

constexpr std::string_view kSettingKey = "Setting";
constexpr std::string_view kNotFilled = "NO";

// The items an information command answers: index 1 .. count gives firstItem .. .
struct InfoCommand {
  codes::Cmd command;
  int count;
  int firstItem;
};

constexpr auto kInfoCommands = std::to_array<InfoCommand>({
    {codes::Cmd::GETDSOINFO, 5, 15},
    {codes::Cmd::GETDSYINFO, 5, 10},
    {codes::Cmd::GETDRWINFO, 1, 37},
    {codes::Cmd::GETKEYINFO, 1, 38},
    {codes::Cmd::GETPRNINFO, 10, 20},
    {codes::Cmd::GETPIGINFO, 7, 30},
    {codes::Cmd::GETECRINFO, 5, 39},
});

// The items the dialog shows with their number.
constexpr auto kNumberRows = std::to_array<int>({11, 12, 16, 17, 20, 37});

bool formatsAsText(int item) {
  return (item >= 1 && item <= 9) || (item >= 39 && item <= kItemCount);
}
bool formatsAsNumber(int item) {
  for (int n : kNumberRows)
    if (n == item) return true;
  return false;
}

// The format with its first conversion (conversion: 's' or 'd') replaced by value.
std::string substitute(std::string_view format, char conversion, std::string_view value) {
  std::string out;
  bool done = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    const char next = format[i + 1];
    if (next == '%') {
      out += '%';
    } else if (next == conversion && !done) {
      out += value;
      done = true;
    } else {
      out += format[i];
      out += next;
    }
    ++i;
  }
  return out;
}

}  // namespace

int EcrProperties::SetPropertiesFile(std::string_view path) {
  if (path.empty() || path.size() > kPathMax) return 0;
  file_ = std::string(path);
  return 1;
}

bool EcrProperties::fileExists() const {
  if (file_.empty() || fs::isDirectory(file_)) return false;
  std::FILE* f = std::fopen(file_.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void EcrProperties::copyTemplate() const {
  if (file_.empty()) return;
  // A missing template leaves no file: the next refresh then writes one key by key.
  (void)fs::copyFile(templatePath(), file_, false);
}

void EcrProperties::LoadEcrProperties() {
  if (!fileExists()) {
    copyTemplate();
    return;
  }
  // A load serves a register with a component in error: what it would answer is partial, so
  // the file is only read (also when not filled, the template's values) and never rewritten.
  loadFromFile();
}

void EcrProperties::RefreshEcrProperties(bool force) {
  if (file_.empty()) {
    // No properties file: the register is still asked, nothing is kept on disk.
    QueryEcrProperties();
    return;
  }
  if (!fileExists()) copyTemplate();
  if (force) (void)profile::writeString(file_, kSecEcr, kSettingKey, kNotFilled);
  const std::string setting = profile::getString(file_, kSecEcr, kSettingKey, kNotFilled);
  if (setting != kNotFilled) {
    loadFromFile();
    return;
  }
  QueryEcrProperties();
  writeToFile();
}

bool EcrProperties::GetEcrItem(int item, std::string& out) const {
  if (!validItem(item)) return false;
  std::shared_lock lock(lock_);
  switch (itemInfo(item).kind) {
    case ItemKind::Text:
    case ItemKind::Date:
      out = texts_[static_cast<size_t>(item)];
      return true;
    case ItemKind::Currency:
      out = numbers_[static_cast<size_t>(item)] ? "Euro" : "Lire";
      return true;
    case ItemKind::Number:
    case ItemKind::Flag:
      out = std::to_string(numbers_[static_cast<size_t>(item)]);
      return true;
  }
  return false;
}

const std::string& EcrProperties::GetEcrInfoForCommand(int commandIndex, int itemIndex) {
  commandAnswer_.clear();
  for (const InfoCommand& c : kInfoCommands) {
    if (codes::indexOf(c.command) != commandIndex) continue;
    if (itemIndex < 1 || itemIndex > c.count) break;
    (void)GetEcrItem(c.firstItem + itemIndex - 1, commandAnswer_);
    if (commandAnswer_.size() > kCommandAnswerMax) commandAnswer_.resize(kCommandAnswerMax);
    break;
  }
  return commandAnswer_;
}

std::string EcrProperties::FormatEcrItem(int item, std::string_view format) const {
  std::string value;
  std::string row;
  if (formatsAsText(item) && GetEcrItem(item, value)) {
    row = substitute(format, 's', value);
  } else if (formatsAsNumber(item)) {
    row = substitute(format, 'd', std::to_string(number(item)));
  }
  if (row.size() > kRowMax) row.resize(kRowMax);
  return row;
}

int16_t EcrProperties::number(int item) const {
  if (!validItem(item)) return 0;
  std::shared_lock lock(lock_);
  return numbers_[static_cast<size_t>(item)];
}

std::string EcrProperties::text(int item) const {
  if (!validItem(item)) return {};
  std::shared_lock lock(lock_);
  return texts_[static_cast<size_t>(item)];
}

}  // namespace vok::ecr
