// The serial ports of this machine, for the registry's SERIALCOMM key that the port lists of
// the settings windows offer: the devices /dev/ttyS<n> that the kernel reports as real ports
// (/sys/class/tty/ttyS<n>/type not 0; a port without that file is taken), then /dev/ttyUSB<n>,
// each kind in number order. They are named COM1, COM2, ... in that order, as the system's
// port names go; the value's name is the device, so a port name leads back to its device.
//
// Thread: any.
#pragma once

#include <string>
#include <vector>

namespace vok::install {

struct SerialPort {
  std::string device;  // "/dev/ttyS0"
  std::string name;    // "COM1"
};

std::vector<SerialPort> detectSerialPorts(const std::string& devDir = "/dev",
                                          const std::string& sysTtyDir = "/sys/class/tty");

}  // namespace vok::install
