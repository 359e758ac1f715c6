/*
 * Checks port detection against made-up device and sysfs folders, and checks that the registry
 * defaults take over the detected ports or fall back to COM1 to COM4. The first test goes through
 * the file system; the second hands port lists straight to registryDefaults.
 */
#include "tools/vokinstall/serial_ports.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lib/settings/keys.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "tools/vokinstall/registry_defaults.h"

namespace vok::install {
namespace {

class SerialPortsTest : public ::testing::Test {
 protected:
  // An empty plain file is enough for a device, because detection looks only at the names in the
  // folder.
  void device(const std::string& name) { ASSERT_TRUE(fs::writeFileAtomic(dev_ + "/" + name, "")); }
  // The type ends in a newline, as in sysfs, so the test also covers reading it without the line
  // end.
  void portType(const std::string& name, const std::string& type) {
    ASSERT_TRUE(fs::makeDirs(sys_ + "/" + name));
    ASSERT_TRUE(fs::writeFileAtomic(sys_ + "/" + name + "/type", type + "\n"));
  }
  std::vector<SerialPort> detect() { return detectSerialPorts(dev_, sys_); }

  // Has to stay above dev_ and sys_: members are initialized in the order of declaration, and both
  // paths are made from dir_.
  testing::TempDir dir_;
  std::string dev_ = dir_.file("dev");
  std::string sys_ = dir_.file("sys");
  void SetUp() override {
    ASSERT_TRUE(fs::makeDirs(dev_));
    ASSERT_TRUE(fs::makeDirs(sys_));
  }
};

TEST_F(SerialPortsTest, RealLegacyPortsThenUsbPortsInNumberOrderNamedCom1Onwards) {
  // Created out of order, with names that must be dropped: "ttyS" has no number, "ttySx" no
  // digits, and "tty0" and "ttyACM0" have another prefix.
  for (const char* name : {"ttyS10", "ttyS0", "ttyS1", "ttyS2", "ttyUSB1", "ttyUSB0", "ttyS",
                           "ttySx", "tty0", "ttyACM0"}) {
    device(name);
  }
  portType("ttyS0", "4");
  portType("ttyS1", "0");  // a node without a port behind it
  portType("ttyS2", "0");
  // ttyS10 has no port type: it is taken.
  const std::vector<SerialPort> ports = detect();
  // An ASSERT, because the loop below indexes expected by the number of ports found.
  ASSERT_EQ(ports.size(), 4u);
  const std::pair<std::string, std::string> expected[] = {
      {"ttyS0", "COM1"}, {"ttyS10", "COM2"}, {"ttyUSB0", "COM3"}, {"ttyUSB1", "COM4"}};
  for (size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].device, dev_ + "/" + expected[i].first);
    EXPECT_EQ(ports[i].name, expected[i].second);
  }
}

TEST_F(SerialPortsTest, TheRegistryListsTheDetectedPortsOrKeepsTheDefaultList) {
  // Reduces the full list of defaults to name and data of the SERIALCOMM rows, in their order.
  auto serialComm = [](const std::vector<SerialPort>& ports) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const RegistryDefault& row : registryDefaults({"/r", "/r/io", "/lib", "host", ports})) {
      if (row.key == config::key::kSerialComm) rows.emplace_back(row.value.name, row.value.data);
    }
    return rows;
  };
  const std::vector<std::pair<std::string, std::string>> defaults = {{"\\Device\\Serial0", "COM1"},
                                                                     {"\\Device\\Serial1", "COM2"},
                                                                     {"\\Device\\Serial2", "COM3"},
                                                                     {"\\Device\\Serial3", "COM4"}};
  EXPECT_EQ(serialComm({}), defaults);
  const std::vector<std::pair<std::string, std::string>> detected = {{"/dev/ttyS0", "COM1"},
                                                                     {"/dev/ttyUSB0", "COM2"}};
  EXPECT_EQ(serialComm({{"/dev/ttyS0", "COM1"}, {"/dev/ttyUSB0", "COM2"}}), detected);
}

}  // namespace
}  // namespace vok::install
