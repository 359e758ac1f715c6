// The register's port and the readers: the applet's page (134) and the server's dialog (167).
#include "applets/pages/ports_page.h"

#include <QPushButton>

#include "applets/pages/page_dialog.h"
#include "applets/pages/testing/page_testing.h"
#include "lib/settings/config.h"
#include "platform/registry.h"

namespace vok::pages {
namespace {

using namespace testing;

// One host's control numbers, with the caption and message number that its port clash must show.
struct Host {
  const char* name;
  res::PortsIds ids;
  Program program;
  const char* clashCaption;
  int clashMessage;
};
const Host kHosts[] = {
    {"applet", res::kPortsApplet, Program::ServerApplet, "Attenzione", 12},
    {"server", res::kPortsServer, Program::Server, "Errore impostazione porte seriali", 113},
};

class PortsPageTest : public PagesTest {
 protected:
  // The shared starting point: register on COM3, badge reader on port 2, barcode reader on, serial
  // connection. The fixture is rebuilt for each test, not for each host, so the second pass of a
  // host loop sees what the first one wrote.
  PortsPageTest() {
    // The registry's order is not the lists' order: they sort.
    for (const char* port : {"COM3", "COM1", "COM4", "COM2"}) addPort(port);
    // Zeta goes in before Alfa because the devices, unlike the ports, are expected in the order
    // they were added; a sorted list would fail the first test.
    EXPECT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kUsbPid,
                              reg::textValue("Zeta", "0002")));
    EXPECT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kUsbPid,
                              reg::textValue("Alfa", "0001")));
    EXPECT_TRUE(config::setPrinterPort("COM3"));
    EXPECT_TRUE(config::setBadgeComm(2));
    EXPECT_TRUE(config::setBaudeRate(19200));
    EXPECT_TRUE(config::setUsbDevSel("Alfa"));
    EXPECT_TRUE(config::setUseUsb(0));
    EXPECT_TRUE(config::setBadgeAsyncMode(false));
    EXPECT_TRUE(config::setBrcAsyncMode(true));
    // 10 is the barcode reader's stored number and 6 the badge reader's. As literals they catch a
    // change in the slot numbers from which the page takes its own.
    EXPECT_TRUE(config::setUseCtrl(10, true));
  }
  // The list shows the value's data, such as "COM3", and not its name, "/dev/COM3".
  void addPort(const std::string& port) {
    EXPECT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kSerialComm,
                              reg::textValue("/dev/" + port, port)));
  }
  // The page reads the settings while it is shown, so a test writes them before this call. The
  // dialog owns the page, and the null owner leaves it to be centred on the screen.
  std::unique_ptr<PageDialog> open(const Host& h) {
    auto dialog =
        std::make_unique<PageDialog>(new PortsPage(h.ids, h.program, services()), nullptr);
    showAndSettle(dialog.get());
    return dialog;
  }
  template <typename T>
  T* at(const std::unique_ptr<PageDialog>& d, int id) {
    return control<T>(d.get(), id);
  }
};

TEST_F(PortsPageTest, OpeningShowsThePortsTheReadersAndWritesTheBadgeReadersUse) {
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    // Off beforehand, so the true read below can come only from opening the page with BadgeCOMM 2.
    ASSERT_TRUE(config::setUseCtrl(6, false));
    auto d = open(h);
    const res::PortsIds& ids = h.ids;
    EXPECT_EQ(entries(at<QComboBox>(d, ids.boxPort)),
              (QStringList{"COM1", "COM2", "COM3", "COM4"}));
    EXPECT_EQ(at<QComboBox>(d, ids.boxPort)->currentText(), "COM3");
    EXPECT_EQ(entries(at<QComboBox>(d, ids.baudRate)),
              (QStringList{"2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    EXPECT_EQ(at<QComboBox>(d, ids.baudRate)->currentText(), "19200");
    EXPECT_EQ(entries(at<QComboBox>(d, ids.usbDevice)), (QStringList{"Zeta", "Alfa"}));
    EXPECT_EQ(at<QComboBox>(d, ids.usbDevice)->currentText(), "Alfa");
    EXPECT_TRUE(at<QRadioButton>(d, ids.serialRadio)->isChecked());
    EXPECT_TRUE(at<QComboBox>(d, ids.boxPort)->isEnabled());
    EXPECT_FALSE(at<QComboBox>(d, ids.usbDevice)->isEnabled());
    EXPECT_EQ(entries(at<QComboBox>(d, ids.badgePort)),
              (QStringList{"COM1", "COM2", "COM3", "COM4", "NO COM"}));
    EXPECT_TRUE(at<QCheckBox>(d, ids.badgeUse)->isChecked());
    EXPECT_EQ(at<QComboBox>(d, ids.badgePort)->currentText(), "COM2");
    EXPECT_TRUE(config::useCtrl(6));  // written on opening, to match BadgeCOMM
    EXPECT_TRUE(at<QRadioButton>(d, ids.badgeSync)->isChecked());
    EXPECT_TRUE(at<QCheckBox>(d, ids.barcodeUse)->isChecked());
    EXPECT_TRUE(at<QRadioButton>(d, ids.barcodeAsync)->isChecked());
  }
}

TEST_F(PortsPageTest, NoBadgeReaderAnUnlistedRateAndUsbShowAsThePageSays) {
  ASSERT_TRUE(config::setBadgeComm(0));
  ASSERT_TRUE(config::setBaudeRate(1200));
  ASSERT_TRUE(config::setUsbDevSel("Gamma"));
  ASSERT_TRUE(config::setUseUsb(1));
  // The opposite of what BadgeCOMM 0 asks for, so the false read below shows that opening the page
  // wrote it.
  ASSERT_TRUE(config::setUseCtrl(6, true));
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    auto d = open(h);
    const res::PortsIds& ids = h.ids;
    EXPECT_FALSE(at<QCheckBox>(d, ids.badgeUse)->isChecked());
    EXPECT_EQ(at<QComboBox>(d, ids.badgePort)->currentText(), "NO COM");
    EXPECT_FALSE(at<QComboBox>(d, ids.badgePort)->isEnabled());
    EXPECT_FALSE(config::useCtrl(6));
    // 1200 is not in the list and shows as the lowest rate.
    EXPECT_EQ(at<QComboBox>(d, ids.baudRate)->currentText(), "2400");
    EXPECT_EQ(at<QComboBox>(d, ids.usbDevice)->currentText(), "Zeta");  // none matches: first
    EXPECT_TRUE(at<QRadioButton>(d, ids.usbRadio)->isChecked());
    EXPECT_TRUE(at<QComboBox>(d, ids.usbDevice)->isEnabled());
    for (int id : {ids.boxPort, ids.baudRate, ids.dinamicComm}) {
      EXPECT_FALSE(at<QWidget>(d, id)->isEnabled()) << id;
    }
    // Clicking the serial radio switches the enabled controls.
    click(at<QRadioButton>(d, ids.serialRadio));
    EXPECT_FALSE(at<QRadioButton>(d, ids.usbRadio)->isChecked());
    EXPECT_FALSE(at<QComboBox>(d, ids.usbDevice)->isEnabled());
    EXPECT_TRUE(at<QComboBox>(d, ids.boxPort)->isEnabled());
  }
}

TEST_F(PortsPageTest, TheReadersBoxesWriteAtOnceAndCancelKeepsWhatTheyWrote) {
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    ASSERT_TRUE(config::setBadgeComm(2));
    // The first pass leaves control 10 off, and the second needs the box checked again for its
    // click to turn it off.
    ASSERT_TRUE(config::setUseCtrl(10, true));
    auto d = open(h);
    const res::PortsIds& ids = h.ids;
    click(at<QCheckBox>(d, ids.badgeUse));
    EXPECT_FALSE(config::useCtrl(6));
    EXPECT_EQ(at<QComboBox>(d, ids.badgePort)->currentText(), "NO COM");
    EXPECT_FALSE(at<QComboBox>(d, ids.badgePort)->isEnabled());
    click(at<QCheckBox>(d, ids.barcodeUse));
    EXPECT_FALSE(config::useCtrl(10));
    click(at<QPushButton>(d, res::kIdCancel));
    EXPECT_FALSE(config::useCtrl(6));
    EXPECT_FALSE(config::useCtrl(10));
    EXPECT_EQ(config::badgeComm(), 2u);  // the port itself is written on OK only
  }
}

TEST_F(PortsPageTest, TwoDevicesOnOnePortShowTheMessageAndNoComIsNoPort) {
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    // The list of messages is shared by both passes, and the counts below start from none.
    messages.clear();
    ASSERT_TRUE(config::setBadgeComm(2));
    auto d = open(h);
    const res::PortsIds& ids = h.ids;
    auto* badge = at<QComboBox>(d, ids.badgePort);
    // The register is on COM3 and the badge reader starts on COM2; COM4 differs from the
    // register's port, so no message comes.
    choose(badge, "COM4");
    EXPECT_TRUE(messages.empty());
    choose(badge, "COM3");  // the register's port
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, h.clashCaption);
    EXPECT_EQ(messages[0].number, h.clashMessage);
    EXPECT_FALSE(messages[0].text.isEmpty());
    // Changing the other combo runs the same comparison: COM1 differs from COM3, so the count
    // stays at 1.
    choose(at<QComboBox>(d, ids.boxPort), "COM1");
    EXPECT_EQ(messages.size(), 1u);
    // NO COM ends the handler before the comparison and turns the reader off.
    choose(badge, "NO COM");
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(at<QCheckBox>(d, ids.badgeUse)->isChecked());
    EXPECT_FALSE(badge->isEnabled());
    EXPECT_FALSE(config::useCtrl(6));
  }
}

TEST_F(PortsPageTest, OkWritesEveryValueAndCancelNone) {
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    // The first pass ends on COM4, and the cancel check expects COM3.
    ASSERT_TRUE(config::setPrinterPort("COM3"));
    {
      auto d = open(h);
      choose(at<QComboBox>(d, h.ids.boxPort), "COM1");
      click(at<QPushButton>(d, res::kIdCancel));
      EXPECT_EQ(config::printerPort(), "COM3");
    }
    auto d = open(h);
    const res::PortsIds& ids = h.ids;
    choose(at<QComboBox>(d, ids.boxPort), "COM4");
    choose(at<QComboBox>(d, ids.baudRate), "57600");
    click(at<QCheckBox>(d, ids.dinamicComm));
    choose(at<QComboBox>(d, ids.badgePort), "COM1");
    click(at<QRadioButton>(d, ids.badgeAsync));
    click(at<QRadioButton>(d, ids.barcodeSync));
    choose(at<QComboBox>(d, ids.usbDevice), "Zeta");
    // USB disables the serial port and the rate, yet OK must still store the COM4 and 57600 chosen
    // above.
    click(at<QRadioButton>(d, ids.usbRadio));
    click(at<QPushButton>(d, res::kIdOk));
    EXPECT_EQ(config::boxComm(), 4u);
    EXPECT_EQ(config::printerPort(), "COM4");
    EXPECT_EQ(config::badgeComm(), 1u);
    EXPECT_EQ(config::baudeRate(), 57600u);
    EXPECT_TRUE(config::dinamicComm());
    EXPECT_TRUE(config::badgeAsyncMode());
    EXPECT_FALSE(config::brcAsyncMode());
    EXPECT_EQ(config::usbDevSel(), "Zeta");
    EXPECT_EQ(config::useUsb(), 1u);
    // Put back for the second host: it has to open on the serial port again, and its DinamicComm
    // click turns the box on only if it starts off.
    ASSERT_TRUE(config::setUseUsb(0));
    ASSERT_TRUE(config::setDinamicComm(false));
  }
}

TEST_F(PortsPageTest, APortOfTwoDigitsIsStoredAsItsLastDigit) {
  for (const char* port : {"COM5", "COM6", "COM7", "COM8", "COM9", "COM10"}) addPort(port);
  // With NO COM as the badge port no clash message can arise, whatever the register's port.
  ASSERT_TRUE(config::setBadgeComm(0));
  auto d = open(kHosts[0]);
  // Sorted as texts: COM10 comes after COM1.
  EXPECT_EQ(entries(at<QComboBox>(d, res::kPortsApplet.boxPort)).mid(0, 3),
            (QStringList{"COM1", "COM10", "COM2"}));
  // The last digit of COM10 is 0, so BoxComm becomes 0 and the port's text is rebuilt as "COM0".
  // The badge port stays 0 because NO COM is selected.
  choose(at<QComboBox>(d, res::kPortsApplet.boxPort), "COM10");
  click(at<QPushButton>(d, res::kIdOk));
  EXPECT_EQ(config::boxComm(), 0u);
  EXPECT_EQ(config::printerPort(), "COM0");
  EXPECT_EQ(config::badgeComm(), 0u);
}

}  // namespace
}  // namespace vok::pages
