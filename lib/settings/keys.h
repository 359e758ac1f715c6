// Every registry key and value name of the system, in one place. Header-only constants, so a
// library that must not link the server's modules (the catalogue, the client control, the
// applets) can still name its settings from here.
#pragma once

#include <array>
#include <string_view>

#include "lib/codes/control_slots.h"

namespace vok::config::key {

// HKEY_LOCAL_MACHINE, the main key and its subkeys.
inline constexpr std::string_view kMain = "Software\\Moravel Quadrix\\VOK Manager";
// Each subkey is spelled as a full path, not built from kMain, so moving the main key means
// editing every constant of this block. The paths start below the root without a leading
// backslash. Each view covers a whole literal, so data() is also a NUL-terminated string, which a
// substr() of it need not be.
inline constexpr std::string_view kUsbPid = "Software\\Moravel Quadrix\\VOK Manager\\UsbPid";
inline constexpr std::string_view kControls = "Software\\Moravel Quadrix\\VOK Manager\\Controls";
// ProgID lies below Controls: enumerating the values of kControls does not show the slot entries,
// but deleting that key's tree removes them too.
inline constexpr std::string_view kProgId =
    "Software\\Moravel Quadrix\\VOK Manager\\Controls\\ProgID";
// Message has no constant of its own; it is only the parent of the Server and Client keys, whose
// value names are listed separately in the name namespace.
inline constexpr std::string_view kMessageServer =
    "Software\\Moravel Quadrix\\VOK Manager\\Message\\Server";
inline constexpr std::string_view kMessageClient =
    "Software\\Moravel Quadrix\\VOK Manager\\Message\\Client";
inline constexpr std::string_view kIoFolder = "Software\\Moravel Quadrix\\VOK Manager\\IOFolder";
// Both LOG keys hold FileLOG and Size, so the key passed with the name decides which of the two
// settings is read or written.
inline constexpr std::string_view kLogServer =
    "Software\\Moravel Quadrix\\VOK Manager\\LOG\\Server";
inline constexpr std::string_view kLogClient =
    "Software\\Moravel Quadrix\\VOK Manager\\LOG\\Client";
inline constexpr std::string_view kStartApplication =
    "Software\\Moravel Quadrix\\VOK Manager\\StartApplication";
inline constexpr std::string_view kPhoneCharge =
    "Software\\Moravel Quadrix\\VOK Manager\\PhoneCharge";
inline constexpr std::string_view kChipCard = "Software\\Moravel Quadrix\\VOK Manager\\ChipCard";
inline constexpr std::string_view kDictionary =
    "Software\\Moravel Quadrix\\VOK Manager\\Dictionary";

// HKEY_LOCAL_MACHINE, keys of the host platform.
inline constexpr std::string_view kZefira = "Software\\MORAVEL\\Zefira";
// This branch hangs under Software\MORAVEL, a different key from Software\Moravel Quadrix, so a
// change of the manager's own path must leave it alone.
inline constexpr std::string_view kZefiraHardware = "Software\\MORAVEL\\Zefira\\Hardware";
// Windows runs the commands stored here at logon, for every user since the root is
// HKEY_LOCAL_MACHINE. Other programs keep values in the same key, so a writer should touch only
// its own.
inline constexpr std::string_view kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kProductOptions =
    "SYSTEM\\Controlset001\\Control\\ProductOptions";
// CurrentControlSet is a link that Windows resolves to the control set in use. The text
// ComputerName comes three times on the way: a key, its subkey, and the value name::kComputerName
// in it.
inline constexpr std::string_view kComputerName =
    "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
// Windows rebuilds this key at each start. Its value names are device names that depend on the
// driver and the data are the port names, so a reader has to enumerate the values instead of
// asking for a fixed name.
inline constexpr std::string_view kSerialComm = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// HKEY_CLASSES_ROOT: "<ProgID>\CLSID" and "CLSID\{...}\InprocServer32", both default values.
inline constexpr std::string_view kClsidSubkey = "CLSID";
// Same text as kClsidSubkey but another place: that one stands below a ProgID and yields the class
// id, this one stands directly below the root and leads from the class id to its server.
inline constexpr std::string_view kClsidRoot = "CLSID";
// The default value here is the path of the DLL that COM loads into the caller's process. On
// 64-bit Windows, 32-bit and 64-bit programs see separate CLSID branches, so a control registered
// for one may not be found by the other.
inline constexpr std::string_view kInprocServer32 = "InprocServer32";

}  // namespace vok::config::key

namespace vok::config::name {

// Main key.
inline constexpr std::string_view kRoot = "Root";
inline constexpr std::string_view kIni = "Ini";
inline constexpr std::string_view kListIni = "ListIni";
inline constexpr std::string_view kMinIcon = "MinIcon";
inline constexpr std::string_view kBadgeComm = "BadgeCOMM";
inline constexpr std::string_view kBoxComm = "BoxCOMM";
// The spelling is part of the stored name. Windows ignores case in value names but not letters, so
// "DynamicComm" would be another value and existing settings would no longer be found.
inline constexpr std::string_view kDinamicComm = "DinamicComm";
inline constexpr std::string_view kUseUsb = "UseUSB";
inline constexpr std::string_view kUsbDevSel = "UsbDevSel";
inline constexpr std::string_view kIntegrationMask = "IntegrationMask";

// Controls.
inline constexpr std::string_view kEcrType = "ECRType";
inline constexpr std::string_view kNumRetryCmd = "NumRetryCmd";
// Also used below kChipCard, where the value is a text, so the way to read it must follow from the
// key and not from this name alone.
inline constexpr std::string_view kBaudeRate = "BaudeRate";
// vok::events has a kKeyEvent too, an EventCode and not a setting name. Code that uses both
// namespaces must qualify it, and likewise kKbdEvent and kBadgeEvent.
inline constexpr std::string_view kKeyEvent = "KeyEvent";
inline constexpr std::string_view kKbdEvent = "KbdEvent";
inline constexpr std::string_view kBadgeEvent = "BadgeEvent";
// Differs only in case from events::kBarcodeEvent, the event's wire code.
inline constexpr std::string_view kBarCodeEvent = "BarCodeEvent";
inline constexpr std::string_view kPiggyEvent = "PiggyEvent";
inline constexpr std::string_view kDiscartDsyResponse = "DiscartDSYResponse";
inline constexpr std::string_view kDiscartDsoResponse = "DiscartDSOResponse";
inline constexpr std::string_view kBadgeAsyncMode = "BadgeAsyncMode";
inline constexpr std::string_view kBrcAsyncMode = "BrcAsyncMode";
inline constexpr std::string_view kFiscalTimeout = "FiscalTimeout";
inline constexpr std::string_view kVokTimeout = "VokTimeout";
inline constexpr std::string_view kMaxDailyClose = "MaxDailyClose";
inline constexpr std::string_view kMaxDailyTicket = "MaxDailyTicket";
inline constexpr std::string_view kDailyReportTimeout = "DailyReportTimeout";

// Controls\ProgID: "CTRL%d" and "UseCTRL%d" for the sixteen control slots.
inline constexpr std::array<std::string_view, codes::kSlotCount> kCtrl = {
    "CTRL0", "CTRL1", "CTRL2",  "CTRL3",  "CTRL4",  "CTRL5",  "CTRL6",  "CTRL7",
    "CTRL8", "CTRL9", "CTRL10", "CTRL11", "CTRL12", "CTRL13", "CTRL14", "CTRL15"};
// Index i belongs to the same slot as kCtrl[i]: slot 10 has "CTRL10" and "UseCTRL10". Keep both
// lists in order. If codes::kSlotCount grows, the compiler accepts the shorter lists and leaves
// empty names at the end; if it shrinks, they no longer compile.
inline constexpr std::array<std::string_view, codes::kSlotCount> kUseCtrl = {
    "UseCTRL0",  "UseCTRL1",  "UseCTRL2",  "UseCTRL3", "UseCTRL4",  "UseCTRL5",
    "UseCTRL6",  "UseCTRL7",  "UseCTRL8",  "UseCTRL9", "UseCTRL10", "UseCTRL11",
    "UseCTRL12", "UseCTRL13", "UseCTRL14", "UseCTRL15"};

// Message\Server.
inline constexpr std::string_view kLocal = "Local";
inline constexpr std::string_view kNetwork = "Network";
// The server's port; the client key has its own RemotePortNumber and LocalPortNumber, and changing
// one of the three does not change the others.
inline constexpr std::string_view kPortNumber = "PortNumber";
inline constexpr std::string_view kServerName = "ServerName";
inline constexpr std::string_view kTimeOutRequestClient = "TimeOutRequestClient";
inline constexpr std::string_view kTimeOutWorkSession = "TimeOutWorkSession";
inline constexpr std::string_view kEnableTimeOutSession = "EnableTimeOutSession";
inline constexpr std::string_view kSingleClient = "SingleClient";
inline constexpr std::string_view kListenerPause = "ListenerPause";
inline constexpr std::string_view kAllowedClients = "AllowedClients";
inline constexpr std::string_view kTimeOutStopJob = "TimeOutStopJob";
inline constexpr std::string_view kMaxJobSize = "MaxJobSize";
inline constexpr std::string_view kMaxClients = "MaxClients";

// Message\Client.
inline constexpr std::string_view kRemoteHostName = "RemoteHostName";
inline constexpr std::string_view kRemotePortNumber = "RemotePortNumber";
inline constexpr std::string_view kLocalPortNumber = "LocalPortNumber";
inline constexpr std::string_view kReferenceNumber = "ReferenceNumber";
inline constexpr std::string_view kShareMount = "ShareMount";

// IOFolder.
inline constexpr std::string_view kIoRoot = "IORoot";
inline constexpr std::string_view kIoRootNew = "IORootNew";
inline constexpr std::string_view kIoRootChange = "IORootChange";
inline constexpr std::string_view kIoBatchFile = "IOBatchFile";
inline constexpr std::string_view kIoClearFile = "IOClearFile";
inline constexpr std::string_view kIoDtdFile = "IODtdFile";

// LOG\Server (and LOG\Client: FileLOG, Size).
inline constexpr std::string_view kUseLog = "UseLOG";
inline constexpr std::string_view kFileLog = "FileLOG";
inline constexpr std::string_view kDebugLevel = "DebugLevel";
inline constexpr std::string_view kArchive = "Archive";
inline constexpr std::string_view kFolderArchive = "FolderArchive";
inline constexpr std::string_view kSize = "Size";
inline constexpr std::string_view kNumberArchive = "NumberArchive";
inline constexpr std::string_view kCurrentArchive = "CurrentArchive";
inline constexpr std::string_view kBlockId = "BlockID";
inline constexpr std::string_view kOutcomeDays = "OutcomeDays";

// StartApplication.
inline constexpr std::string_view kAutoRun = "AutoRun";
inline constexpr std::string_view kShowSplash = "ShowSplash";
inline constexpr std::string_view kShowReport = "ShowReport";

// PhoneCharge.
inline constexpr std::string_view kOrfeoComm = "OrfeoCOMM";
inline constexpr std::string_view kOrfeoTelephoneNumber = "OrfeoTelephoneNumber";
inline constexpr std::string_view kOrfeoDiskDrive = "OrfeoDiskDrive";
inline constexpr std::string_view kOrfeoDebugWindow = "OrfeoDebugWindow";
inline constexpr std::string_view kMatricolaEcr = "MatricolaECR";

// ChipCard (BaudeRate as in Controls, but a text here).
inline constexpr std::string_view kCardComm = "CardCOMM";
inline constexpr std::string_view kReaderType = "ReaderType";
inline constexpr std::string_view kCardType = "CardType";
inline constexpr std::string_view kBitNum = "BitNum";
inline constexpr std::string_view kParity = "Parity";
inline constexpr std::string_view kStopBit = "StopBit";
inline constexpr std::string_view kKeyCard = "KeyCard";
inline constexpr std::string_view kKeyBors = "KeyBors";
inline constexpr std::string_view kKeyConc = "KeyConc";
inline constexpr std::string_view kChipTrace = "ChipTrace";

// Dictionary.
inline constexpr std::string_view kIniFile = "IniFile";
// DicFile and IniFile belong to kDictionary; the main key's Ini is a separate value.
inline constexpr std::string_view kDicFile = "DicFile";

// Host platform.
inline constexpr std::string_view kPrinterPort = "PrinterPort";
inline constexpr std::string_view kZefiraType = "ZefiraType";
inline constexpr std::string_view kAccessCheckStat = "ACCESSCHECKSTAT";
inline constexpr std::string_view kUserGroup = "UserGroup";
inline constexpr std::string_view kSend1374 = "SEND1374";
inline constexpr std::string_view kStarterVok = "StarterVOK";
// Windows keeps this value below key::kProductOptions as a multi-string, a list of NUL-terminated
// texts, so a reader must go through the whole list and not stop at the first NUL.
inline constexpr std::string_view kProductSuite = "ProductSuite";
// key::kComputerName is the path and this is the value in it; both are string_views, so the
// compiler does not notice when they are swapped.
inline constexpr std::string_view kComputerName = "ComputerName";

// The default value of a key.
inline constexpr std::string_view kDefault = "";

}  // namespace vok::config::name
