// The configuration store: one typed accessor per registry setting of the system, so that no
// other module spells a key path, a value name or a "YES" comparison itself.
//
// Conventions of the store (kept by every accessor below):
// - Flags are texts "YES"/"NO". A flag reads true only for "YES", compared ignoring case unless
//   its descriptor says Exact (Archive, IORootChange, and UseLOG as the editors read it);
//   anything else, a missing value included, reads false. Writers store "YES" or "NO".
// - Numbers are REG_DWORD; a value of another kind is left unread and reads 0. Text numbers
//   (DebugLevel, the client's port numbers) are texts read as the C library's atoi reads.
// - Texts are read into buffers of 256 bytes: a text whose data and NUL do not fit is not read
//   and reads as the setting's "when missing" text (empty unless said). The server's reader also
//   takes REG_BINARY and REG_MULTI_SZ data as text (up to the first NUL); the client control's
//   reader takes REG_SZ only, so a REG_DWORD where it expects a text reads empty.
// - Descriptors of the server's keys read as the server does; those of Message\Client,
//   LOG\Client and ComputerName as the client control does.
// - Writers open an existing key and write into it; when the key is missing nothing is written
//   and the setter returns false. Only the installation creates keys.
//
// Thread: any. Every call reads afresh: the registry's value cache is checked against the
// store on each read, so a value another process committed is seen by the next call. Inside a
// reg::ReadScope (one request of a client) the check is made at the scope's first read: a value
// committed before the request began is seen by all of it.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/codes/control_slots.h"
#include "lib/settings/keys.h"
#include "platform/registry.h"

namespace vok::config {

inline constexpr std::string_view kYes = "YES";
inline constexpr std::string_view kNo = "NO";

enum class Compare { IgnoreCase, Exact };

// Which reader reads the setting: the server's (texts also from binary and multi-string data)
// or the client control's (REG_SZ only).
inline constexpr reg::TextKinds kServerReader = reg::TextKinds::SzBinaryMulti;
inline constexpr reg::TextKinds kClientReader = reg::TextKinds::SzOnly;

// Setting descriptors: where a value lives and how it is read.
struct TextSetting {
  std::string_view key;
  std::string_view name;
  reg::TextKinds kinds = kServerReader;
  std::string_view whenMissing = {};  // what an unread value reads as
};
struct NumberSetting {
  std::string_view key;
  std::string_view name;
};
struct TextNumberSetting {
  std::string_view key;
  std::string_view name;
  reg::TextKinds kinds = kServerReader;
};
struct FlagSetting {
  std::string_view key;
  std::string_view name;
  Compare compare = Compare::IgnoreCase;
  reg::TextKinds kinds = kServerReader;
};
// A list of words: REG_MULTI_SZ, or REG_SZ, each string holding words separated by blanks or
// commas. Read whole (not cut at 256 bytes).
struct ListSetting {
  std::string_view key;
  std::string_view name;
};

// Generic reads and writes by descriptor (the typed accessors below are made of these).
std::string read(const TextSetting& s);
bool write(const TextSetting& s, std::string_view text);
uint32_t read(const NumberSetting& s);
// The number, or whenMissing when the value is missing or not a REG_DWORD.
uint32_t readOr(const NumberSetting& s, uint32_t whenMissing);
bool write(const NumberSetting& s, uint32_t n);
int32_t read(const TextNumberSetting& s);
bool write(const TextNumberSetting& s, int32_t n);  // stored as decimal text
bool read(const FlagSetting& s);
bool write(const FlagSetting& s, bool yes);
// The flag's text as stored ("" when unread): for the editors that show special texts such
// as "DISABLE".
std::string readFlagText(const FlagSetting& s);
// A list: its words in order; readable false (and no words) when the value is there but of
// another kind than REG_SZ or REG_MULTI_SZ. A missing value is an empty, readable list.
struct ListRead {
  std::vector<std::string> words;
  bool readable = true;
};
ListRead read(const ListSetting& s);
bool write(const ListSetting& s, const std::vector<std::string>& words);  // as REG_MULTI_SZ
// The words of one text, as a list's strings are read (separated by blanks or commas).
std::vector<std::string> listWords(std::string_view text);
// A list as an editor shows it: a REG_SZ as stored, the strings of a REG_MULTI_SZ joined by a
// blank; readable as in ListRead.
struct ListText {
  std::string text;
  bool readable = true;
};
ListText readText(const ListSetting& s);
// The flag rule on a text: "YES" under the comparison.
bool isYes(std::string_view text, Compare compare = Compare::IgnoreCase);

namespace setting {
using key::kMain, key::kControls, key::kProgId, key::kMessageServer, key::kMessageClient,
    key::kIoFolder, key::kLogServer, key::kLogClient, key::kStartApplication, key::kPhoneCharge,
    key::kChipCard, key::kDictionary;

// Main key.
inline constexpr TextSetting kRoot{kMain, name::kRoot};
inline constexpr TextSetting kIni{kMain, name::kIni};
inline constexpr TextSetting kListIni{kMain, name::kListIni};
inline constexpr FlagSetting kMinIcon{kMain, name::kMinIcon};
inline constexpr NumberSetting kBadgeComm{kMain, name::kBadgeComm};
inline constexpr NumberSetting kBoxComm{kMain, name::kBoxComm};
inline constexpr FlagSetting kDinamicComm{kMain, name::kDinamicComm};
inline constexpr NumberSetting kUseUsb{kMain, name::kUseUsb};
inline constexpr TextSetting kUsbDevSel{kMain, name::kUsbDevSel};
inline constexpr NumberSetting kIntegrationMask{kMain, name::kIntegrationMask};

// Controls.
inline constexpr TextSetting kEcrType{kControls, name::kEcrType};
inline constexpr NumberSetting kNumRetryCmd{kControls, name::kNumRetryCmd};
inline constexpr NumberSetting kBaudeRate{kControls, name::kBaudeRate};
inline constexpr FlagSetting kKeyEvent{kControls, name::kKeyEvent};
inline constexpr FlagSetting kKbdEvent{kControls, name::kKbdEvent};
inline constexpr FlagSetting kBadgeEvent{kControls, name::kBadgeEvent};
inline constexpr FlagSetting kBarCodeEvent{kControls, name::kBarCodeEvent};
inline constexpr FlagSetting kPiggyEvent{kControls, name::kPiggyEvent};
inline constexpr FlagSetting kDiscartDsyResponse{kControls, name::kDiscartDsyResponse};
inline constexpr FlagSetting kDiscartDsoResponse{kControls, name::kDiscartDsoResponse};
inline constexpr FlagSetting kBadgeAsyncMode{kControls, name::kBadgeAsyncMode};
inline constexpr FlagSetting kBrcAsyncMode{kControls, name::kBrcAsyncMode};
inline constexpr NumberSetting kFiscalTimeout{kControls, name::kFiscalTimeout};
inline constexpr NumberSetting kVokTimeout{kControls, name::kVokTimeout};
inline constexpr NumberSetting kMaxDailyClose{kControls, name::kMaxDailyClose};
inline constexpr NumberSetting kMaxDailyTicket{kControls, name::kMaxDailyTicket};
inline constexpr NumberSetting kDailyReportTimeout{kControls, name::kDailyReportTimeout};

// Controls\ProgID, by control number; n must be 0..15 (the accessors below check it).
inline constexpr TextSetting ctrl(int n) {
  assert(codes::validSlot(n) && "a control number is 0..15");
  return {kProgId, name::kCtrl[static_cast<size_t>(n)]};
}
inline constexpr FlagSetting useCtrl(int n) {
  assert(codes::validSlot(n) && "a control number is 0..15");
  return {kProgId, name::kUseCtrl[static_cast<size_t>(n)]};
}

// Message\Server.
inline constexpr NumberSetting kLocal{kMessageServer, name::kLocal};
inline constexpr NumberSetting kNetwork{kMessageServer, name::kNetwork};
inline constexpr NumberSetting kPortNumber{kMessageServer, name::kPortNumber};
inline constexpr TextSetting kServerName{kMessageServer, name::kServerName};
inline constexpr NumberSetting kTimeOutRequestClient{kMessageServer, name::kTimeOutRequestClient};
inline constexpr NumberSetting kTimeOutWorkSession{kMessageServer, name::kTimeOutWorkSession};
inline constexpr FlagSetting kEnableTimeOutSession{kMessageServer, name::kEnableTimeOutSession};
inline constexpr FlagSetting kSingleClient{kMessageServer, name::kSingleClient};
inline constexpr NumberSetting kListenerPause{kMessageServer, name::kListenerPause};
inline constexpr ListSetting kAllowedClients{kMessageServer, name::kAllowedClients};
inline constexpr NumberSetting kTimeOutStopJob{kMessageServer, name::kTimeOutStopJob};
inline constexpr NumberSetting kMaxJobSize{kMessageServer, name::kMaxJobSize};
inline constexpr NumberSetting kMaxClients{kMessageServer, name::kMaxClients};

// Message\Client: all texts, read by the client control's reader.
inline constexpr TextSetting kRemoteHostName{kMessageClient, name::kRemoteHostName, kClientReader};
inline constexpr TextSetting kRemotePortNumberText{kMessageClient, name::kRemotePortNumber,
                                                   kClientReader};
inline constexpr TextNumberSetting kRemotePortNumber{kMessageClient, name::kRemotePortNumber,
                                                     kClientReader};
inline constexpr TextNumberSetting kLocalPortNumber{kMessageClient, name::kLocalPortNumber,
                                                    kClientReader};
inline constexpr TextNumberSetting kReferenceNumber{kMessageClient, name::kReferenceNumber,
                                                    kClientReader};
inline constexpr TextSetting kShareMount{kMessageClient, name::kShareMount, kClientReader};

// IOFolder.
inline constexpr TextSetting kIoRoot{kIoFolder, name::kIoRoot};
inline constexpr TextSetting kIoRootNew{kIoFolder, name::kIoRootNew};
inline constexpr FlagSetting kIoRootChange{kIoFolder, name::kIoRootChange, Compare::Exact};
inline constexpr TextSetting kIoBatchFile{kIoFolder, name::kIoBatchFile};
inline constexpr TextSetting kIoClearFile{kIoFolder, name::kIoClearFile};
inline constexpr TextSetting kIoDtdFile{kIoFolder, name::kIoDtdFile};

// LOG\Server.
inline constexpr FlagSetting kUseLog{kLogServer, name::kUseLog};
inline constexpr FlagSetting kUseLogForEditor{kLogServer, name::kUseLog, Compare::Exact};
inline constexpr TextSetting kFileLog{kLogServer, name::kFileLog};
inline constexpr TextNumberSetting kDebugLevel{kLogServer, name::kDebugLevel};
inline constexpr FlagSetting kArchive{kLogServer, name::kArchive, Compare::Exact};
inline constexpr TextSetting kFolderArchive{kLogServer, name::kFolderArchive};
inline constexpr NumberSetting kLogSize{kLogServer, name::kSize};
inline constexpr NumberSetting kNumberArchive{kLogServer, name::kNumberArchive};
inline constexpr NumberSetting kCurrentArchive{kLogServer, name::kCurrentArchive};
inline constexpr NumberSetting kBlockId{kLogServer, name::kBlockId};
inline constexpr NumberSetting kOutcomeDays{kLogServer, name::kOutcomeDays};

// LOG\Client, read by the client control.
inline constexpr TextSetting kClientFileLog{kLogClient, name::kFileLog, kClientReader};
inline constexpr NumberSetting kClientLogSize{kLogClient, name::kSize};

// StartApplication.
inline constexpr FlagSetting kAutoRun{kStartApplication, name::kAutoRun};
inline constexpr FlagSetting kShowSplash{kStartApplication, name::kShowSplash};
inline constexpr FlagSetting kShowReport{kStartApplication, name::kShowReport};

// PhoneCharge: all texts.
inline constexpr TextSetting kOrfeoComm{kPhoneCharge, name::kOrfeoComm};
inline constexpr TextSetting kOrfeoTelephoneNumber{kPhoneCharge, name::kOrfeoTelephoneNumber};
inline constexpr TextSetting kOrfeoDiskDrive{kPhoneCharge, name::kOrfeoDiskDrive};
inline constexpr TextSetting kOrfeoDebugWindow{kPhoneCharge, name::kOrfeoDebugWindow};
inline constexpr TextSetting kMatricolaEcr{kPhoneCharge, name::kMatricolaEcr};

// ChipCard: all texts, some with a default when missing.
inline constexpr TextSetting kCardComm{kChipCard, name::kCardComm};
inline constexpr TextSetting kReaderType{kChipCard, name::kReaderType};
inline constexpr TextSetting kCardType{kChipCard, name::kCardType};
inline constexpr TextSetting kCardBaudeRate{kChipCard, name::kBaudeRate, kServerReader, "9600"};
inline constexpr TextSetting kBitNum{kChipCard, name::kBitNum, kServerReader, "8"};
inline constexpr TextSetting kParity{kChipCard, name::kParity, kServerReader, "n"};
inline constexpr TextSetting kStopBit{kChipCard, name::kStopBit, kServerReader, "1"};
inline constexpr TextSetting kKeyCard{kChipCard, name::kKeyCard};
inline constexpr TextSetting kKeyBors{kChipCard, name::kKeyBors};
inline constexpr TextSetting kKeyConc{kChipCard, name::kKeyConc};
inline constexpr TextSetting kChipTrace{kChipCard, name::kChipTrace};

// Dictionary: file names relative to Root.
inline constexpr TextSetting kDictionaryIniFile{kDictionary, name::kIniFile};
inline constexpr TextSetting kDictionaryDicFile{kDictionary, name::kDicFile};

// Outside the main key.
inline constexpr TextSetting kPrinterPort{key::kZefiraHardware, name::kPrinterPort};
inline constexpr TextSetting kZefiraType{key::kZefira, name::kZefiraType};
inline constexpr TextSetting kAccessCheckStat{key::kZefira, name::kAccessCheckStat};
inline constexpr TextSetting kUserGroup{key::kZefira, name::kUserGroup};
inline constexpr TextSetting kStarterVok{key::kRun, name::kStarterVok};
inline constexpr TextSetting kProductSuite{key::kProductOptions, name::kProductSuite};
inline constexpr TextSetting kComputerName{key::kComputerName, name::kComputerName, kClientReader};
}  // namespace setting

// The limits the editors (settings dialogs and the server applet) enforce, and the lower
// bounds the readers apply.
namespace limits {
inline constexpr uint32_t kNumRetryCmdMax = 4;  // an entry above it is reset to 0
inline constexpr std::array<uint32_t, 7> kBaudRates = {2400,  4800,  9600,  19200,
                                                       38400, 57600, 115200};
inline constexpr uint32_t kBaudRateShownWhenUnlisted = 2400;
inline constexpr uint32_t kServerFiscalTimeoutMin = 6000;     // ms
inline constexpr uint32_t kCatalogueFiscalTimeoutMin = 4000;  // ms
inline constexpr uint32_t kVokTimeoutMin = 3000;              // ms
inline constexpr uint32_t kMaxDailyCloseMin = 30;
inline constexpr uint32_t kMaxDailyTicketMin = 500;
inline constexpr uint32_t kRequestClientSecondsMin = 60;  // TimeOutRequestClient, stored x 1000
inline constexpr uint32_t kRequestClientSecondsMax = 300;
inline constexpr uint32_t kWorkSessionSecondsMin = 1;  // TimeOutWorkSession, stored x 1000
inline constexpr uint32_t kWorkSessionSecondsMax = 60;
inline constexpr uint32_t kMsPerSecond = 1000;
inline constexpr uint32_t kLogSizeKbMin = 150;
inline constexpr uint32_t kLogSizeKbMax = 2500;
inline constexpr uint32_t kNumberArchiveMin = 10;
inline constexpr uint32_t kNumberArchiveMax = 50;
inline constexpr size_t kChipKeyLength = 4;  // a key is empty or exactly this long
inline constexpr size_t kOrfeoTelephoneMax = 64;
// ECRType: the entries of the server applet and of the server's components dialog.
inline constexpr std::array<std::string_view, 7> kEcrTypesApplet = {
    "CORVO", "CRF PJ", "CRF ZEF", "CRF EJ", "CRF 2710", "QRS 6400", "PRT_F"};
inline constexpr std::array<std::string_view, 6> kEcrTypesDialog = {
    "CORVO", "CRF PJ", "CRF EJ", "CRF ASTRA JET", "CRF ASTRA", "PRT_F"};

// NumRetryCmd as the editors take an entry: 5 or more becomes 0.
inline constexpr uint32_t editedNumRetryCmd(uint32_t n) { return n > kNumRetryCmdMax ? 0 : n; }
// BaudeRate as the editors show it: an unlisted rate shows as 2400.
constexpr uint32_t shownBaudeRate(uint32_t rate) {
  for (uint32_t listed : kBaudRates) {
    if (listed == rate) return rate;
  }
  return kBaudRateShownWhenUnlisted;
}
}  // namespace limits

// --- Main key ---------------------------------------------------------------------------------
// Root: installation folder (programs, VOKMessage.dat, help, Template, dictionary files);
// missing = files are looked up relative to an empty path. Written by the installation.
inline std::string root() { return read(setting::kRoot); }
inline bool setRoot(std::string_view v) { return write(setting::kRoot, v); }
// Ini: full path of the register properties file; missing = no properties file.
inline std::string ini() { return read(setting::kIni); }
inline bool setIni(std::string_view v) { return write(setting::kIni, v); }
// ListIni: full path of the component list file; missing = empty component tree.
inline std::string listIni() { return read(setting::kListIni); }
inline bool setListIni(std::string_view v) { return write(setting::kListIni, v); }
// MinIcon (flag): small toolbar buttons; missing = "NO".
inline bool minIcon() { return read(setting::kMinIcon); }
inline bool setMinIcon(bool v) { return write(setting::kMinIcon, v); }
// BadgeCOMM: COM port number of the badge reader; 0 = no badge reader.
inline uint32_t badgeComm() { return read(setting::kBadgeComm); }
inline bool setBadgeComm(uint32_t v) { return write(setting::kBadgeComm, v); }
// BoxCOMM: the chosen register port digit, kept for reference (the port is PrinterPort's).
inline uint32_t boxComm() { return read(setting::kBoxComm); }
inline bool setBoxComm(uint32_t v) { return write(setting::kBoxComm, v); }
// DinamicComm (flag): release the serial port at the end of every execution.
inline bool dinamicComm() { return read(setting::kDinamicComm); }
inline bool setDinamicComm(bool v) { return write(setting::kDinamicComm, v); }
// UseUSB: 1 = the register is on USB; otherwise on the serial port.
inline uint32_t useUsb() { return read(setting::kUseUsb); }
inline bool setUseUsb(uint32_t v) { return write(setting::kUseUsb, v); }
// UsbDevSel: the selected USB device, a value name of the UsbPid key; missing = none selected.
inline std::string usbDevSel() { return read(setting::kUsbDevSel); }
inline bool setUsbDevSel(std::string_view v) { return write(setting::kUsbDevSel, v); }

// UsbPid key: the supported USB devices' names in registry order (never written by the system).
std::vector<std::string> usbDevices();
// The USB product id (text) of the device of that value name; "" when there is none.
std::string usbProductId(std::string_view deviceName);

// --- Controls ---------------------------------------------------------------------------------
// ECRType: register type text, compared by prefix ignoring case by its users; missing = generic.
inline std::string ecrType() { return read(setting::kEcrType); }
inline bool setEcrType(std::string_view v) { return write(setting::kEcrType, v); }
// NumRetryCmd: error-recovery retries of a command, 0..4 (limits::editedNumRetryCmd).
inline uint32_t numRetryCmd() { return read(setting::kNumRetryCmd); }
inline bool setNumRetryCmd(uint32_t v) { return write(setting::kNumRetryCmd, v); }
// BaudeRate: serial speed of the register port (limits::kBaudRates).
inline uint32_t baudeRate() { return read(setting::kBaudeRate); }
inline bool setBaudeRate(uint32_t v) { return write(setting::kBaudeRate, v); }
// Event and mode flags of the device controls.
inline bool keyEvent() { return read(setting::kKeyEvent); }
inline bool setKeyEvent(bool v) { return write(setting::kKeyEvent, v); }
inline bool kbdEvent() { return read(setting::kKbdEvent); }
inline bool setKbdEvent(bool v) { return write(setting::kKbdEvent, v); }
inline bool badgeEvent() { return read(setting::kBadgeEvent); }
inline bool setBadgeEvent(bool v) { return write(setting::kBadgeEvent, v); }
inline bool barCodeEvent() { return read(setting::kBarCodeEvent); }
inline bool setBarCodeEvent(bool v) { return write(setting::kBarCodeEvent, v); }
inline bool piggyEvent() { return read(setting::kPiggyEvent); }
inline bool setPiggyEvent(bool v) { return write(setting::kPiggyEvent, v); }
inline bool discartDsyResponse() { return read(setting::kDiscartDsyResponse); }
inline bool setDiscartDsyResponse(bool v) { return write(setting::kDiscartDsyResponse, v); }
inline bool discartDsoResponse() { return read(setting::kDiscartDsoResponse); }
inline bool setDiscartDsoResponse(bool v) { return write(setting::kDiscartDsoResponse, v); }
// BadgeAsyncMode / BrcAsyncMode (flags): "NO" = synchronous.
inline bool badgeAsyncMode() { return read(setting::kBadgeAsyncMode); }
inline bool setBadgeAsyncMode(bool v) { return write(setting::kBadgeAsyncMode, v); }
inline bool brcAsyncMode() { return read(setting::kBrcAsyncMode); }
inline bool setBrcAsyncMode(bool v) { return write(setting::kBrcAsyncMode, v); }
// Time-outs and factors of the catalogue's time-out rule (ms or counts).
inline uint32_t fiscalTimeout() { return read(setting::kFiscalTimeout); }
inline bool setFiscalTimeout(uint32_t v) { return write(setting::kFiscalTimeout, v); }
inline uint32_t vokTimeout() { return read(setting::kVokTimeout); }
inline bool setVokTimeout(uint32_t v) { return write(setting::kVokTimeout, v); }
inline uint32_t maxDailyClose() { return read(setting::kMaxDailyClose); }
inline bool setMaxDailyClose(uint32_t v) { return write(setting::kMaxDailyClose, v); }
inline uint32_t maxDailyTicket() { return read(setting::kMaxDailyTicket); }
inline bool setMaxDailyTicket(uint32_t v) { return write(setting::kMaxDailyTicket, v); }
inline uint32_t dailyReportTimeout() { return read(setting::kDailyReportTimeout); }
inline bool setDailyReportTimeout(uint32_t v) { return write(setting::kDailyReportTimeout, v); }
// The server's effective time-outs: never below 6000 and 3000 ms.
uint32_t effectiveFiscalTimeout();
uint32_t effectiveVokTimeout();

// --- Controls\ProgID (n = control number 0..15; another n reads empty / false, writes nothing) --
// CTRLn: ProgID of device control n. Written by the installation.
std::string ctrlProgId(int n);
bool setCtrlProgId(int n, std::string_view progId);
// UseCTRLn (flag): control n is loaded only when "YES".
bool useCtrl(int n);
bool setUseCtrl(int n, bool used);
// UseCTRLn as the client control's piggy-back rule reads it: nullopt when the value cannot be
// read (absent: the rule holds), else whether it is "YES".
std::optional<bool> useCtrlIfPresent(int n);
// The flag's text as stored, for the components dialog ("DISABLE" shows no check box).
std::string useCtrlText(int n);

// --- Message\Server ---------------------------------------------------------------------------
// Local: 1 = accept requests from this PC (the applet always writes 1).
inline uint32_t local() { return read(setting::kLocal); }
inline bool setLocal(uint32_t v) { return write(setting::kLocal, v); }
// Network: 1 = accept requests from other PCs (start the datagram listener); 0 = local only.
inline uint32_t network() { return read(setting::kNetwork); }
inline bool setNetwork(uint32_t v) { return write(setting::kNetwork, v); }
// PortNumber: UDP port of the server's datagram listener.
inline uint32_t portNumber() { return read(setting::kPortNumber); }
inline bool setPortNumber(uint32_t v) { return write(setting::kPortNumber, v); }
// ServerName: host name of the server PC, rewritten by the server at start-up.
inline std::string serverName() { return read(setting::kServerName); }
inline bool setServerName(std::string_view v) { return write(setting::kServerName, v); }
// TimeOutRequestClient (ms): wait for a client's answer to a job question (editors 60..300 s).
inline uint32_t timeOutRequestClient() { return read(setting::kTimeOutRequestClient); }
inline bool setTimeOutRequestClient(uint32_t v) { return write(setting::kTimeOutRequestClient, v); }
// TimeOutWorkSession (ms): idle time before a client's work session is dropped (editors 1..60 s).
inline uint32_t timeOutWorkSession() { return read(setting::kTimeOutWorkSession); }
inline bool setTimeOutWorkSession(uint32_t v) { return write(setting::kTimeOutWorkSession, v); }
// EnableTimeOutSession (flag): the work-session time-out is active.
inline bool enableTimeOutSession() { return read(setting::kEnableTimeOutSession); }
inline bool setEnableTimeOutSession(bool v) { return write(setting::kEnableTimeOutSession, v); }
// SingleClient (flag): only one client application may be connected.
inline bool singleClient() { return read(setting::kSingleClient); }
inline bool setSingleClient(bool v) { return write(setting::kSingleClient, v); }
// ListenerPause (ms): the datagram listener's pause after each datagram; missing = 150.
inline constexpr uint32_t kListenerPauseWhenMissing = 150;
inline uint32_t listenerPauseMs() {
  return readOr(setting::kListenerPause, kListenerPauseWhenMissing);
}
inline bool setListenerPauseMs(uint32_t v) { return write(setting::kListenerPause, v); }
// AllowedClients: the IPv4 addresses and CIDR ranges ("192.168.1.0/24") of the network
// clients the server serves; empty = every client. Written empty by the installation.
inline ListRead allowedClients() { return read(setting::kAllowedClients); }
inline ListText allowedClientsText() { return readText(setting::kAllowedClients); }
inline bool setAllowedClients(const std::vector<std::string>& v) {
  return write(setting::kAllowedClients, v);
}
// TimeOutStopJob (ms): how long a stop signal (SIGTERM, SIGINT) lets the running job finish
// before it is ended with 2006; missing = 60000. Below the service unit's TimeoutStopSec.
inline constexpr uint32_t kTimeOutStopJobWhenMissing = 60000;
inline uint32_t timeOutStopJob() {
  return readOr(setting::kTimeOutStopJob, kTimeOutStopJobWhenMissing);
}
inline bool setTimeOutStopJob(uint32_t v) { return write(setting::kTimeOutStopJob, v); }
// MaxJobSize (KB): a job file larger than this is refused before it is parsed; missing or 0 =
// 4096 (4 MB).
inline constexpr uint32_t kMaxJobSizeKbWhenMissing = 4096;
uint32_t maxJobSizeKb();
inline bool setMaxJobSizeKb(uint32_t v) { return write(setting::kMaxJobSize, v); }
// MaxClients: how many clients the client list holds; a registration past it is refused.
// Missing or 0 = 64.
inline constexpr uint32_t kMaxClientsWhenMissing = 64;
uint32_t maxClients();
inline bool setMaxClients(uint32_t v) { return write(setting::kMaxClients, v); }

// --- Message\Client (client PCs; all texts, read REG_SZ only) ----------------------------------
// RemoteHostName: server host name or dotted IPv4 address; missing = empty.
inline std::string remoteHostName() { return read(setting::kRemoteHostName); }
inline bool setRemoteHostName(std::string_view v) { return write(setting::kRemoteHostName, v); }
// RemotePortNumber: server UDP port as a text number; missing or not a text = 0.
inline int32_t remotePortNumber() { return read(setting::kRemotePortNumber); }
inline std::string remotePortNumberText() { return read(setting::kRemotePortNumberText); }
inline bool setRemotePortNumberText(std::string_view v) {
  return write(setting::kRemotePortNumberText, v);
}
// The two values as the client applet reads them: the data of the value whose name matches
// exactly (letter case included), as text of at most 255 bytes.
std::string remoteHostNameForApplet();
std::string remotePortNumberForApplet();
// LocalPortNumber: base of the client's reference port. Written by the installation.
inline int32_t localPortNumber() { return read(setting::kLocalPortNumber); }
inline bool setLocalPortNumber(int32_t v) { return write(setting::kLocalPortNumber, v); }
// ReferenceNumber: instance counter of client control modules (under "VOKMI.Mutext.100").
inline int32_t referenceNumber() { return read(setting::kReferenceNumber); }
inline bool setReferenceNumber(int32_t v) { return write(setting::kReferenceNumber, v); }
// ShareMount: where this PC mounts the shares of the server's exchange folders ("\\HOST\VOKIN"
// maps to <ShareMount>/VOKIN); empty or missing = /mnt/HOST.
inline std::string shareMount() { return read(setting::kShareMount); }
inline bool setShareMount(std::string_view v) { return write(setting::kShareMount, v); }

// --- IOFolder ---------------------------------------------------------------------------------
// IORoot: root of the exchange folders IN, OUT, TEMP.
inline std::string ioRoot() { return read(setting::kIoRoot); }
inline bool setIoRoot(std::string_view v) { return write(setting::kIoRoot, v); }
// IORootNew: new root waiting for the next server start.
inline std::string ioRootNew() { return read(setting::kIoRootNew); }
inline bool setIoRootNew(std::string_view v) { return write(setting::kIoRootNew, v); }
// IORootChange (flag, case-sensitive "YES"): a new root is waiting.
inline bool ioRootChange() { return read(setting::kIoRootChange); }
inline bool setIoRootChange(bool v) { return write(setting::kIoRootChange, v); }
// IOBatchFile / IOClearFile: file names (in Root) of the folder-move and folder-clearing programs.
inline std::string ioBatchFile() { return read(setting::kIoBatchFile); }
inline bool setIoBatchFile(std::string_view v) { return write(setting::kIoBatchFile, v); }
inline std::string ioClearFile() { return read(setting::kIoClearFile); }
inline bool setIoClearFile(std::string_view v) { return write(setting::kIoClearFile, v); }
// IODtdFile: file name (in Root) of the job DTD.
inline std::string ioDtdFile() { return read(setting::kIoDtdFile); }
inline bool setIoDtdFile(std::string_view v) { return write(setting::kIoDtdFile, v); }

// --- LOG\Server -------------------------------------------------------------------------------
// UseLOG (flag): the server compares ignoring case; the editors check their box only for
// exactly "YES" (useLogForEditor).
inline bool useLog() { return read(setting::kUseLog); }
inline bool useLogForEditor() { return read(setting::kUseLogForEditor); }
inline bool setUseLog(bool v) { return write(setting::kUseLog, v); }
// FileLOG: path of the server log file.
inline std::string fileLog() { return read(setting::kFileLog); }
inline bool setFileLog(std::string_view v) { return write(setting::kFileLog, v); }
// DebugLevel: detail level of the log, a text number; missing = 0 (only block lines).
inline int32_t debugLevel() { return read(setting::kDebugLevel); }
inline bool setDebugLevel(int32_t v) { return write(setting::kDebugLevel, v); }
// Archive (flag, case-sensitive "YES"): archiving chosen in the editors.
inline bool archive() { return read(setting::kArchive); }
inline bool setArchive(bool v) { return write(setting::kArchive, v); }
// FolderArchive: archive folder.
inline std::string folderArchive() { return read(setting::kFolderArchive); }
inline bool setFolderArchive(std::string_view v) { return write(setting::kFolderArchive, v); }
// Size (KB): the log is archived at start-up when larger (editors 150..2500).
inline uint32_t logSizeKb() { return read(setting::kLogSize); }
inline bool setLogSizeKb(uint32_t v) { return write(setting::kLogSize, v); }
// NumberArchive: archive counter limit (editors 10..50).
inline uint32_t numberArchive() { return read(setting::kNumberArchive); }
inline bool setNumberArchive(uint32_t v) { return write(setting::kNumberArchive, v); }
// CurrentArchive / BlockID: written by the logger.
inline uint32_t currentArchive() { return read(setting::kCurrentArchive); }
inline bool setCurrentArchive(uint32_t v) { return write(setting::kCurrentArchive, v); }
inline uint32_t blockId() { return read(setting::kBlockId); }
inline bool setBlockId(uint32_t v) { return write(setting::kBlockId, v); }
// OutcomeDays: how many days the server keeps the outcome of an ended job; missing or 0 = 30.
inline constexpr uint32_t kOutcomeDaysWhenMissing = 30;
uint32_t outcomeDays();
inline bool setOutcomeDays(uint32_t v) { return write(setting::kOutcomeDays, v); }

// --- LOG\Client -------------------------------------------------------------------------------
// FileLOG: the client control's log path, empty = no log; Size (KB): a larger file disables it.
inline std::string clientLogFile() { return read(setting::kClientFileLog); }
inline bool setClientLogFile(std::string_view v) { return write(setting::kClientFileLog, v); }
inline uint32_t clientLogSizeKb() { return read(setting::kClientLogSize); }
inline bool setClientLogSizeKb(uint32_t v) { return write(setting::kClientLogSize, v); }

// --- StartApplication (flags) -----------------------------------------------------------------
inline bool autoRun() { return read(setting::kAutoRun); }
inline bool setAutoRun(bool v) { return write(setting::kAutoRun, v); }
inline bool showSplash() { return read(setting::kShowSplash); }
inline bool setShowSplash(bool v) { return write(setting::kShowSplash, v); }
inline bool showReport() { return read(setting::kShowReport); }
inline bool setShowReport(bool v) { return write(setting::kShowReport, v); }

// --- PhoneCharge (texts) ----------------------------------------------------------------------
inline std::string orfeoComm() { return read(setting::kOrfeoComm); }
inline bool setOrfeoComm(std::string_view v) { return write(setting::kOrfeoComm, v); }
inline std::string orfeoTelephoneNumber() { return read(setting::kOrfeoTelephoneNumber); }
inline bool setOrfeoTelephoneNumber(std::string_view v) {
  return write(setting::kOrfeoTelephoneNumber, v);
}
inline std::string orfeoDiskDrive() { return read(setting::kOrfeoDiskDrive); }
inline bool setOrfeoDiskDrive(std::string_view v) { return write(setting::kOrfeoDiskDrive, v); }
inline std::string orfeoDebugWindow() { return read(setting::kOrfeoDebugWindow); }
inline bool setOrfeoDebugWindow(std::string_view v) { return write(setting::kOrfeoDebugWindow, v); }
// MatricolaECR: the register's serial number, written by the server after reading it.
inline std::string matricolaEcr() { return read(setting::kMatricolaEcr); }
inline bool setMatricolaEcr(std::string_view v) { return write(setting::kMatricolaEcr, v); }

// --- ChipCard (texts; BaudeRate "9600", BitNum "8", Parity "n", StopBit "1" when missing) -------
inline std::string cardComm() { return read(setting::kCardComm); }
inline bool setCardComm(std::string_view v) { return write(setting::kCardComm, v); }
inline std::string readerType() { return read(setting::kReaderType); }
inline bool setReaderType(std::string_view v) { return write(setting::kReaderType, v); }
inline std::string cardType() { return read(setting::kCardType); }
inline bool setCardType(std::string_view v) { return write(setting::kCardType, v); }
inline std::string cardBaudeRate() { return read(setting::kCardBaudeRate); }
inline bool setCardBaudeRate(std::string_view v) { return write(setting::kCardBaudeRate, v); }
inline std::string bitNum() { return read(setting::kBitNum); }
inline bool setBitNum(std::string_view v) { return write(setting::kBitNum, v); }
inline std::string parity() { return read(setting::kParity); }
inline bool setParity(std::string_view v) { return write(setting::kParity, v); }
inline std::string stopBit() { return read(setting::kStopBit); }
inline bool setStopBit(std::string_view v) { return write(setting::kStopBit, v); }
inline std::string keyCard() { return read(setting::kKeyCard); }
inline bool setKeyCard(std::string_view v) { return write(setting::kKeyCard, v); }
inline std::string keyBors() { return read(setting::kKeyBors); }
inline bool setKeyBors(std::string_view v) { return write(setting::kKeyBors, v); }
inline std::string keyConc() { return read(setting::kKeyConc); }
inline bool setKeyConc(std::string_view v) { return write(setting::kKeyConc, v); }
inline std::string chipTrace() { return read(setting::kChipTrace); }
inline bool setChipTrace(std::string_view v) { return write(setting::kChipTrace, v); }

// --- Dictionary (file names relative to Root; written by the installation) ---------------------
inline std::string dictionaryIniFile() { return read(setting::kDictionaryIniFile); }
inline bool setDictionaryIniFile(std::string_view v) {
  return write(setting::kDictionaryIniFile, v);
}
inline std::string dictionaryDicFile() { return read(setting::kDictionaryDicFile); }
inline bool setDictionaryDicFile(std::string_view v) {
  return write(setting::kDictionaryDicFile, v);
}

// --- Outside the main key ---------------------------------------------------------------------
// PrinterPort: "COM%d", the register's serial port on the host platform.
inline std::string printerPort() { return read(setting::kPrinterPort); }
inline bool setPrinterPort(std::string_view v) { return write(setting::kPrinterPort, v); }
// The number read (atoi) from PrinterPort's last character; 0 when there is none.
int32_t printerPortDigit();
// Host platform state, read only.
inline std::string zefiraType() { return read(setting::kZefiraType); }
inline std::string accessCheckStat() { return read(setting::kAccessCheckStat); }
inline std::string userGroup() { return read(setting::kUserGroup); }
// SEND1374: the scrambled integration identifier bytes as stored (at most 256 bytes, else "").
std::string send1374Bytes();
// IntegrationMask (main key, REG_DWORD written by the installation): the one-byte mask that
// scrambles SEND1374 by exclusive-or. nullopt when missing, not a DWORD, or above 0xFF.
std::optional<uint8_t> integrationMask();
// StarterVOK: the server's automatic start command, or empty.
inline std::string starterVok() { return read(setting::kStarterVok); }
inline bool setStarterVok(std::string_view v) { return write(setting::kStarterVok, v); }
// ProductSuite's first string (read as a text, and as a multi-string when that is empty).
inline std::string productSuite() { return read(setting::kProductSuite); }
// True when ProductSuite marks an embedded edition ("EmbeddedNT", ignoring case).
bool embeddedEdition();
// ComputerName: prefix of every file name the client control exchanges.
inline std::string computerName() { return read(setting::kComputerName); }
// HARDWARE\DEVICEMAP\SERIALCOMM: the data of every value (serial port names), registry order.
std::vector<std::string> serialPorts();

// --- HKEY_CLASSES_ROOT ------------------------------------------------------------------------
// "{...}" registered for a ProgID ("<ProgID>\CLSID" default value); "" when none.
std::string classIdOfProgId(std::string_view progId);
// The file registered for a class ("CLSID\{...}\InprocServer32" default value); the class id
// may be given with or without its braces. "" when none.
std::string inprocServerOfClassId(std::string_view classId);
// The key paths, for the installation that writes them.
std::string progIdClassKey(std::string_view progId);
std::string inprocServerKey(std::string_view classId);

}  // namespace vok::config
