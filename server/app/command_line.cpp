#include "server/app/command_line.h"

#include "platform/process.h"

namespace vok::startup {
namespace {

constexpr const char* kHeadlessOption = "--headless";
constexpr const char* kBootArgument = "BOOT";

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args, bool display) {
  CommandLine c;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == kHeadlessOption) {
      c.headless = true;
    } else {
      rest.push_back(a);
    }
  }
  c.boot = rest.size() == 1 && rest.front() == kBootArgument;
  if (!display) c.headless = true;
  return c;
}

bool hasDisplay() {
  return proc::environmentSet("DISPLAY") || proc::environmentSet("WAYLAND_DISPLAY") ||
         proc::environmentSet("QT_QPA_PLATFORM");
}

}  // namespace vok::startup
