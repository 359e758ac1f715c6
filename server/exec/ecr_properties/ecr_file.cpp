// The register properties file: reading the description from it and writing it back, key by
// key in the order the register's tools expect.
#include "server/exec/ecr_properties/ecr_properties.h"

#include <array>
#include <mutex>
#include <string>

#include "platform/profile.h"
#include "server/base/log/log.h"

namespace vok::ecr {

namespace {

// One item of a read or write pass, with the log line that follows it (one %s: the item).
struct FileStep {
  int item;
  const char* logLine = nullptr;
};

constexpr const char* kLogType = "Tipo ECR: %s";
constexpr const char* kLogSerial = "Matricola: %s";
constexpr const char* kLogFiscalRelease = "Release Software Fiscale: %s";
constexpr const char* kLogFirmware = "Release Software: %s";

// Texts, then numbers.
constexpr std::array<FileStep, 43> kReadOrder{{
    {2, kLogType},
    {1, kLogSerial},
    {5, kLogFiscalRelease},
    {6},
    {3},
    {4},
    {39},
    {40},
    {41},
    {42},
    {43, kLogFirmware},
    {7},
    {8},
    {9},
    {12},
    {11},
    {10},
    {13},
    {14},
    {17},
    {16},
    {15},
    {18},
    {19},
    {20},
    {23},
    {24},
    {25},
    {26},
    {22},
    {21},
    {27},
    {28},
    {29},
    {37},
    {38},
    {30},
    {31},
    {32},
    {33},
    {34},
    {35},
    {36},
}};

constexpr std::array<FileStep, 43> kWriteOrder{{
    {2, kLogType},
    {1, kLogSerial},
    {5, kLogFiscalRelease},
    {4},
    {3},
    {6},
    {7},
    {8},
    {9},
    {39},
    {40},
    {41},
    {42},
    {43, kLogFirmware},
    {12},
    {11},
    {10},
    {13},
    {14},
    {17},
    {16},
    {15},
    {18},
    {19},
    {20},
    {23},
    {24},
    {25},
    {26},
    {22},
    {21},
    {27},
    {28},
    {29},
    {37},
    {38},
    {30},
    {31},
    {32},
    {33},
    {34},
    {35},
    {36},
}};

// The names the writer passes: the nationality's key with four blanks and the key switch's
// section with one, as the files of this register have always been written (readers ignore
// the blanks).
std::string_view writeKeyOf(const EcrItem& i) {
  return i.item == 6 ? std::string_view("Nazione    ") : i.key;
}
std::string_view writeSectionOf(const EcrItem& i) {
  return i.section == kSecKey ? std::string_view("CHIAVE ") : i.section;
}

void logStep(const FileStep& step, const std::string& value) {
  if (step.logLine && log::LogActive())
    log::WriteLogF(log::kLevelRequest, step.logLine, value.c_str());
}

}  // namespace

void EcrProperties::loadFromFile() {
  for (const FileStep& step : kReadOrder) {
    const EcrItem& info = itemInfo(step.item);
    const size_t at = static_cast<size_t>(step.item);
    if (isText(info.kind)) {
      std::string value =
          profile::getString(file_, info.section, info.key, kNoSetting, kFileValueCapacity);
      {
        std::unique_lock lock(lock_);
        texts_[at] = value;
      }
      logStep(step, value);
      continue;
    }
    const int value = profile::getInt(file_, info.section, info.key, 0);
    std::unique_lock lock(lock_);
    numbers_[at] = static_cast<int16_t>(value);
  }
}

void EcrProperties::writeToFile() const {
  (void)profile::writeString(file_, kSecEcr, "Setting", "SI");
  for (const FileStep& step : kWriteOrder) {
    const EcrItem& info = itemInfo(step.item);
    const std::string value =
        isText(info.kind) ? text(step.item) : std::to_string(number(step.item));
    (void)profile::writeString(file_, writeSectionOf(info), writeKeyOf(info), value);
    logStep(step, value);
  }
}

}  // namespace vok::ecr
