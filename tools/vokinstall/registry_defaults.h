// The registry values the installation writes, with the defaults that make a fresh machine
// work against the simulated register.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "tools/vokinstall/serial_ports.h"

namespace vok::install {

// Where the installation lives: the defaults that name files and folders are made from it.
struct InstallContext {
  std::string root;
  std::string ioRoot;
  std::string libDir;  // where the plugin libraries are installed
  std::string hostName;
  // The machine's serial ports; none keeps the default list COM1 to COM4.
  std::vector<SerialPort> serialPorts;
};

enum class Policy {
  Default,   // written when missing, with --reset, or when it still holds the previous default
  State,     // the system's own counters and pending changes: written only when missing
  Location,  // follows the installation (Root, IORoot, the class registrations): always written
};

struct RegistryDefault {
  reg::Hive hive;
  std::string key;
  reg::Value value;
  Policy policy;
};

// Every value, in a fixed order (the same order for any context).
std::vector<RegistryDefault> registryDefaults(const InstallContext& context);

}  // namespace vok::install
