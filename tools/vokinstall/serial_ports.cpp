/*
 * Finds the machine's serial ports by reading folder entries and numbers them COM1 onwards; no
 * device is opened. detectSerialPorts runs the same steps for the legacy and then the USB prefix,
 * and only legacy ports are checked against the kernel's port type.
 */
#include "tools/vokinstall/serial_ports.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/files.h"

namespace vok::install {

namespace {

namespace stdfs = std::filesystem;

constexpr std::string_view kLegacyPrefix = "ttyS";
constexpr std::string_view kUsbPrefix = "ttyUSB";
constexpr std::string_view kUnknownPortType = "0";
constexpr std::string_view kPortNamePrefix = "COM";

// The numbers n of the devices <prefix><n> in the folder, sorted.
std::vector<unsigned long> deviceNumbers(const std::string& devDir, std::string_view prefix) {
  std::vector<unsigned long> numbers;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty list instead of an exception.
  for (const auto& e : stdfs::directory_iterator(devDir, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
    const std::string digits = name.substr(prefix.size());
    // At most six digits, so stoul cannot overflow.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) continue;
    numbers.push_back(std::stoul(digits));
  }
  // Sorted as numbers, which puts ttyS2 before ttyS10.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// A legacy port node exists for every possible port; the kernel's port type tells a real one.
bool realLegacyPort(const std::string& sysTtyDir, const std::string& device) {
  std::ifstream in(fs::join(fs::join(sysTtyDir, device), "type"));
  if (!in) return true;
  std::string type;
  in >> type;
  return type != kUnknownPortType;
}

}  // namespace

std::vector<SerialPort> detectSerialPorts(const std::string& devDir, const std::string& sysTtyDir) {
  std::vector<SerialPort> ports;
  auto add = [&](std::string_view prefix, bool checkType) {
    for (const unsigned long n : deviceNumbers(devDir, prefix)) {
      const std::string device = std::string(prefix) + std::to_string(n);
      if (checkType && !realLegacyPort(sysTtyDir, device)) continue;
      // The name counts the ports kept so far, across both kinds: a skipped device leaves no gap,
      // and after two legacy ports ttyUSB0 becomes COM3.
      ports.push_back({fs::join(devDir, device),
                       std::string(kPortNamePrefix) + std::to_string(ports.size() + 1)});
    }
  };
  add(kLegacyPrefix, true);
  add(kUsbPrefix, false);
  return ports;
}

}  // namespace vok::install
