/*
 * Builds the list of registry rows an installation should have; nothing is written to the registry
 * here. registryDefaults passes one Table through addServer, addClient, addHost and then addClass
 * for each class, and the order of these calls is the order of the rows. Each row carries a policy
 * that tells the writer whether a value already present may be replaced. Paths, host name and
 * serial ports come from the context, the other values from constants.
 */
#include "tools/vokinstall/registry_defaults.h"

#include "client/vokmi_class.h"
#include "devices/sim/class_ids.h"
#include "lib/codes/control_slots.h"
#include "lib/settings/config.h"
#include "platform/files.h"
#include "tools/vokinstall/layout.h"

namespace vok::install {
namespace {

namespace s = config::setting;
using reg::Hive;

// Collects the rows. The typed helpers take hive LocalMachine, read key and name from the setting
// and end in add, so a setting's type decides how its value is stored. A policy is passed only
// where it differs from Default.
class Table {
 public:
  void text(const config::TextSetting& setting, std::string value, Policy p = Policy::Default) {
    add(Hive::LocalMachine, setting.key, reg::textValue(setting.name, value), p);
  }
  // Stores the number as decimal text, 2100 as "2100", where number() stores a numeric value.
  void textNumber(const config::TextNumberSetting& setting, int32_t value,
                  Policy p = Policy::Default) {
    add(Hive::LocalMachine, setting.key, reg::textValue(setting.name, std::to_string(value)), p);
  }
  void number(const config::NumberSetting& setting, uint32_t value, Policy p = Policy::Default) {
    add(Hive::LocalMachine, setting.key, reg::numberValue(setting.name, value), p);
  }
  void list(const config::ListSetting& setting, const std::vector<std::string>& words,
            Policy p = Policy::Default) {
    add(Hive::LocalMachine, setting.key, reg::multiValue(setting.name, words), p);
  }
  // A flag is stored as one of the words kYes and kNo, not as a number.
  void flag(const config::FlagSetting& setting, bool yes, Policy p = Policy::Default) {
    add(Hive::LocalMachine, setting.key,
        reg::textValue(setting.name, yes ? config::kYes : config::kNo), p);
  }
  // The key is copied into the row, so callers may pass a key joined on the spot, as addClass
  // does. Duplicates are not looked for: adding the same key and name twice gives two rows.
  void add(Hive hive, std::string_view key, reg::Value value, Policy p) {
    rows_.push_back(RegistryDefault{hive, std::string(key), std::move(value), p});
  }
  // Moves the rows out, so it has to be the last call on a table.
  std::vector<RegistryDefault> take() { return std::move(rows_); }

 private:
  std::vector<RegistryDefault> rows_;
};

// The simulated register's USB entry, and the serial ports the port lists offer when the
// machine has none.
constexpr std::string_view kSimUsbDevice = "VokSim USB";
constexpr std::string_view kSimUsbProductId = "F001";
constexpr std::array<std::string_view, 4> kSerialPorts = {"COM1", "COM2", "COM3", "COM4"};
constexpr uint32_t kIntegrationMaskDefault =
    0x5A;  // the simulated register runs without the piggy-back unit

void addServer(Table& t, const InstallContext& c) {
  const std::string& root = c.root;
  // Location, so that each run records the folder in use. The paths made from root below are
  // Default, which lets a path set by hand survive a normal run.
  t.text(s::kRoot, root, Policy::Location);
  t.text(s::kIni, fs::join(root, kPropertiesFile));
  t.text(s::kListIni, fs::join(root, kComponentListFile));
  t.flag(s::kMinIcon, false);
  t.number(s::kBadgeComm, 2);  // the badge reader on COM2, the register on COM1
  t.number(s::kBoxComm, 1);
  t.flag(s::kDinamicComm, false);
  t.number(s::kUseUsb, 0);
  t.text(s::kUsbDevSel, std::string(kSimUsbDevice));
  // The mask that scrambles the integration identifier SEND1374; the writer of SEND1374
  // (vokreg, the host platform) and the server use the same one.
  t.number(s::kIntegrationMask, kIntegrationMaskDefault);
  // The value's name is the device and its data the product id. It shares kSimUsbDevice with the
  // UsbDevSel row above, so the selected device has an entry under its own name.
  t.add(Hive::LocalMachine, config::key::kUsbPid, reg::textValue(kSimUsbDevice, kSimUsbProductId),
        Policy::Default);

  t.text(s::kEcrType, "CORVO");
  t.number(s::kNumRetryCmd, 2);
  t.number(s::kBaudeRate, 9600);
  t.flag(s::kKeyEvent, true);
  t.flag(s::kKbdEvent, true);
  t.flag(s::kBadgeEvent, true);
  t.flag(s::kBarCodeEvent, true);
  t.flag(s::kPiggyEvent, false);
  t.flag(s::kDiscartDsyResponse, false);
  t.flag(s::kDiscartDsoResponse, false);
  t.flag(s::kBadgeAsyncMode, true);
  t.flag(s::kBrcAsyncMode, true);
  // These four defaults are taken from the limits, so they move along when a limit is changed.
  t.number(s::kFiscalTimeout, config::limits::kServerFiscalTimeoutMin);
  t.number(s::kVokTimeout, config::limits::kVokTimeoutMin);
  t.number(s::kMaxDailyClose, config::limits::kMaxDailyCloseMin);
  t.number(s::kMaxDailyTicket, config::limits::kMaxDailyTicketMin);
  t.number(s::kDailyReportTimeout, 0);

  // Slot n gets the class at index n, so kSimControlClasses has to follow the slot numbers and
  // have an entry for each slot. All slots are switched on except Piggy, in line with PiggyEvent
  // being off above.
  for (int n = 0; n < codes::kSlotCount; ++n) {
    t.text(s::ctrl(n), std::string(sim::kSimControlClasses[static_cast<size_t>(n)].progId));
    t.flag(s::useCtrl(n), n != codes::slotNumber(codes::Slot::Piggy));
  }

  t.number(s::kLocal, 1);
  t.number(s::kNetwork, 1);
  t.number(s::kPortNumber, 2001);
  t.text(s::kServerName, c.hostName, Policy::State);  // the server rewrites it at start-up
  // The setting is in milliseconds: 120 seconds are stored as 120000.
  t.number(s::kTimeOutRequestClient, 120 * config::limits::kMsPerSecond);
  t.number(s::kTimeOutWorkSession, 30 * config::limits::kMsPerSecond);
  t.flag(s::kEnableTimeOutSession, true);
  t.flag(s::kSingleClient, false);
  t.list(s::kAllowedClients, {});  // every client; main.cpp says how to name some

  t.text(s::kIoRoot, c.ioRoot, Policy::Location);
  // State keeps a pending change of IORoot through a second run, even one with --reset.
  t.text(s::kIoRootNew, "", Policy::State);
  t.flag(s::kIoRootChange, false, Policy::State);
  // The scripts and the DTD are stored as bare file names, unlike Ini or FileLog, which hold a
  // full path; whoever reads them has to add the folder.
  t.text(s::kIoBatchFile, std::string(kMoveScript));
  t.text(s::kIoClearFile, std::string(kClearScript));
  t.text(s::kIoDtdFile, std::string(kDtdFile));

  t.flag(s::kUseLog, true);
  t.text(s::kFileLog, fs::join(root, kServerLogFile));
  t.textNumber(s::kDebugLevel, 1);
  t.flag(s::kArchive, true);
  t.text(s::kFolderArchive, fs::join(root, kArchiveDir));
  t.number(s::kLogSize, 1024);
  t.number(s::kNumberArchive, config::limits::kNumberArchiveMin);
  // Running counters: as State they start at 0 once and are not set back by a later run.
  t.number(s::kCurrentArchive, 0, Policy::State);
  t.number(s::kBlockId, 0, Policy::State);
  // The same constant that stands in for a missing value, so writing the default does not change
  // the behaviour.
  t.number(s::kOutcomeDays, config::kOutcomeDaysWhenMissing);

  t.flag(s::kAutoRun, false);
  t.flag(s::kShowSplash, true);
  t.flag(s::kShowReport, false);

  t.text(s::kOrfeoComm, "NO COM");
  t.text(s::kOrfeoTelephoneNumber, "");
  t.text(s::kOrfeoDiskDrive, "C:");
  // A text setting that holds a yes or no word, so it goes through text() with the same kNo that
  // flag() would store.
  t.text(s::kOrfeoDebugWindow, std::string(config::kNo));

  t.text(s::kCardComm, "NO COM");
  t.text(s::kReaderType, "TDA8029");
  t.text(s::kCardType, "");
  t.text(s::kCardBaudeRate, std::string(s::kCardBaudeRate.whenMissing));
  t.text(s::kBitNum, std::string(s::kBitNum.whenMissing));
  t.text(s::kParity, std::string(s::kParity.whenMissing));
  t.text(s::kStopBit, std::string(s::kStopBit.whenMissing));
  t.text(s::kKeyCard, "");
  t.text(s::kKeyBors, "");
  t.text(s::kKeyConc, "");
  t.text(s::kChipTrace, std::string(config::kNo));

  t.text(s::kDictionaryIniFile, std::string(kDictionaryIniFile));
  t.text(s::kDictionaryDicFile, std::string(kDictionaryDicFile));
}

// The client's defaults point at the server on this same machine: its host name, and port 2001,
// which has to match PortNumber in addServer although it is text here and a number there.
void addClient(Table& t, const InstallContext& c) {
  t.text(s::kRemoteHostName, c.hostName);
  t.text(s::kRemotePortNumberText, "2001");
  t.textNumber(s::kLocalPortNumber, 2100);
  t.textNumber(s::kReferenceNumber, 0, Policy::State);
  t.text(s::kClientFileLog, fs::join(c.root, kClientLogFile));
  t.number(s::kClientLogSize, 1024);
}

// What Windows itself keeps there: the host platform's port, the automatic start entry, the
// computer name and the serial ports.
void addHost(Table& t, const InstallContext& c) {
  t.text(s::kPrinterPort, "COM1");
  t.text(s::kStarterVok, "");
  t.text(s::kComputerName, c.hostName);
  // The machine's ports follow the machine; without any, the default list.
  for (const SerialPort& port : c.serialPorts) {
    // The value's name is the device and its data the port name, for example "/dev/ttyS0" with
    // "COM1".
    t.add(Hive::LocalMachine, config::key::kSerialComm, reg::textValue(port.device, port.name),
          Policy::Location);
  }
  // Detected ports and the default list are never mixed. The fallback counts devices from 0 and
  // ports from 1, so "\Device\Serial0" holds "COM1".
  if (!c.serialPorts.empty()) return;
  for (size_t i = 0; i < kSerialPorts.size(); ++i) {
    t.add(Hive::LocalMachine, config::key::kSerialComm,
          reg::textValue("\\Device\\Serial" + std::to_string(i), kSerialPorts[i]), Policy::Default);
  }
}

// Three rows link a class both ways and to its code: ProgID to class id, class id to ProgID, and
// class id to the library's path in libDir. The empty name is the key's default value, where COM
// looks. All are Location, so a moved library folder is followed on the next run.
void addClass(Table& t, const com::ClassRegistration& cls, const InstallContext& c) {
  const std::string classId = "{" + std::string(cls.classId) + "}";
  t.add(Hive::ClassesRoot, config::progIdClassKey(cls.progId), reg::textValue("", classId),
        Policy::Location);
  t.add(Hive::ClassesRoot, std::string(config::key::kClsidRoot) + "\\" + classId + "\\ProgID",
        reg::textValue("", cls.progId), Policy::Location);
  t.add(Hive::ClassesRoot, config::inprocServerKey(cls.classId),
        reg::textValue("", fs::join(c.libDir, cls.library)), Policy::Location);
}

}  // namespace

std::vector<RegistryDefault> registryDefaults(const InstallContext& context) {
  Table t;
  addServer(t, context);
  addClient(t, context);
  addHost(t, context);
  for (const com::ClassRegistration& cls : sim::kSimControlClasses) addClass(t, cls, context);
  addClass(t, client::kVokmiClass, context);
  return t.take();
}

}  // namespace vok::install
