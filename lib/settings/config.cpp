#include "lib/settings/config.h"

#include <algorithm>
#include <string>

#include "lib/codes/control_slots.h"
#include "platform/text.h"

namespace vok::config {
namespace {

std::string stripBraces(std::string_view classId) {
  // Only a matched pair is removed: "{AB}" becomes "AB", "{AB" stays whole. The size test comes
  // first because front() and back() need a non-empty view.
  if (classId.size() >= 2 && classId.front() == '{' && classId.back() == '}') {
    classId = classId.substr(1, classId.size() - 2);
  }
  return std::string(classId);
}

// A default value of a class-root key, with the same 256-byte rule as the system's text reads.
std::string classesRootDefault(const std::string& keyPath) {
  const std::optional<reg::Value> v =
      reg::getValue(reg::Hive::ClassesRoot, keyPath, name::kDefault);
  // The + 1 counts the terminating NUL, so at a capacity of 256 a text of 255 bytes passes and one
  // of 256 is refused.
  if (!v || v->kind != reg::kSz || v->data.size() + 1 > reg::kTextCapacity) return {};
  // Without a NUL, find gives npos and substr keeps the whole text.
  return v->data.substr(0, v->data.find('\0'));
}

// The client applet's reader: enumerate the key's values, take the first whose name matches
// exactly, as text (REG_SZ data, at most 255 bytes).
std::string exactNameText(std::string_view keyPath, std::string_view valueName) {
  for (const reg::Value& v : reg::enumValues(keyPath)) {
    if (v.name != valueName) continue;
    // A matching name with the wrong kind or size ends the search with an empty text; later values
    // are not tried.
    if (v.kind != reg::kSz || v.data.size() + 1 > reg::kTextCapacity) return {};
    return v.data.substr(0, v.data.find('\0'));
  }
  return {};
}

}  // namespace

bool isYes(std::string_view text, Compare compare) {
  if (compare == Compare::Exact) return text == kYes;
  return text::equalsNoCase(text, kYes);
}

std::string read(const TextSetting& s) {
  std::string out;
  // whenMissing replaces a failed read only; a text that was read is returned even when it is
  // empty.
  if (!reg::readText(s.key, s.name, out, s.kinds)) return std::string(s.whenMissing);
  return out;
}

bool write(const TextSetting& s, std::string_view text) {
  return reg::writeText(s.key, s.name, text);
}

// A result of 0 may be a stored 0 or an unread value; callers that must tell them apart use
// readOr.
uint32_t read(const NumberSetting& s) { return readOr(s, 0); }

uint32_t readOr(const NumberSetting& s, uint32_t whenMissing) {
  uint32_t n = 0;
  if (!reg::readNumber(s.key, s.name, n, reg::NumberKinds::DwordOnly)) return whenMissing;
  return n;
}

bool write(const NumberSetting& s, uint32_t n) { return reg::writeNumber(s.key, s.name, n); }

int32_t read(const TextNumberSetting& s) {
  std::string out;
  if (!reg::readText(s.key, s.name, out, s.kinds)) return 0;
  return text::atoi32(out);
}

bool write(const TextNumberSetting& s, int32_t n) {
  return reg::writeText(s.key, s.name, std::to_string(n));
}

// An unread flag gives an empty text, which isYes rejects, so read(FlagSetting) needs no failure
// case of its own.
std::string readFlagText(const FlagSetting& s) {
  std::string out;
  if (!reg::readText(s.key, s.name, out, s.kinds)) return {};
  return out;
}

bool read(const FlagSetting& s) { return isYes(readFlagText(s), s.compare); }

bool write(const FlagSetting& s, bool yes) {
  return reg::writeText(s.key, s.name, yes ? kYes : kNo);
}

namespace {
// The words of one string, separated by blanks (spaces, tabs, line ends) or commas.
void appendWords(std::string_view text, std::vector<std::string>& words) {
  constexpr std::string_view kSeparators = " \t\r\n,";
  size_t start = text.find_first_not_of(kSeparators);
  while (start != std::string_view::npos) {
    const size_t end = text.find_first_of(kSeparators, start);
    words.emplace_back(text.substr(start, end - start));
    // For "a, b" the first word ends at 1 and the next starts at 3; no separator follows, so
    // substr takes the rest and npos ends the loop.
    start = end == std::string_view::npos ? end : text.find_first_not_of(kSeparators, end);
  }
}
}  // namespace

ListRead read(const ListSetting& s) {
  ListRead r;
  const std::optional<reg::Value> v = reg::getValue(reg::Hive::LocalMachine, s.key, s.name);
  if (!v) return r;
  if (v->kind == reg::kSz) {
    appendWords(std::string_view(v->data).substr(0, v->data.find('\0')), r.words);
  } else if (v->kind == reg::kMultiSz) {
    for (const std::string& text : reg::multiTexts(v->data)) appendWords(text, r.words);
  } else {
    // Keeps a value of the wrong kind distinct from an empty list, which matters where empty has a
    // meaning of its own, as in AllowedClients.
    r.readable = false;
  }
  return r;
}

std::vector<std::string> listWords(std::string_view text) {
  std::vector<std::string> words;
  appendWords(text, words);
  return words;
}

ListText readText(const ListSetting& s) {
  ListText r;
  const std::optional<reg::Value> v = reg::getValue(reg::Hive::LocalMachine, s.key, s.name);
  if (!v) return r;
  if (v->kind == reg::kSz) {
    r.text = v->data.substr(0, v->data.find('\0'));
  } else if (v->kind == reg::kMultiSz) {
    for (const std::string& text : reg::multiTexts(v->data)) {
      if (text.empty()) continue;
      if (!r.text.empty()) r.text += ' ';
      r.text += text;
    }
  } else {
    r.readable = false;
  }
  return r;
}

bool write(const ListSetting& s, const std::vector<std::string>& words) {
  if (!reg::keyExists(reg::Hive::LocalMachine, s.key)) return false;
  return reg::setValue(reg::Hive::LocalMachine, s.key, reg::multiValue(s.name, words));
}

std::vector<std::string> usbDevices() {
  std::vector<std::string> names;
  for (const reg::Value& v : reg::enumValues(key::kUsbPid)) names.push_back(v.name);
  return names;
}

std::string usbProductId(std::string_view deviceName) {
  std::string out;
  if (!reg::readText(key::kUsbPid, deviceName, out, kServerReader)) return {};
  return out;
}

uint32_t effectiveFiscalTimeout() {
  // A missing value reads 0 and so gives the minimum; 7500 stays 7500.
  return std::max(fiscalTimeout(), limits::kServerFiscalTimeoutMin);
}

uint32_t effectiveVokTimeout() { return std::max(vokTimeout(), limits::kVokTimeoutMin); }

std::string ctrlProgId(int n) {
  // The check must precede setting::ctrl, which indexes an array with n and guards it only by an
  // assert.
  if (!codes::validSlot(n)) return {};
  return read(setting::ctrl(n));
}

bool setCtrlProgId(int n, std::string_view progId) {
  if (!codes::validSlot(n)) return false;
  return write(setting::ctrl(n), progId);
}

bool useCtrl(int n) {
  if (!codes::validSlot(n)) return false;
  return read(setting::useCtrl(n));
}

bool setUseCtrl(int n, bool used) {
  if (!codes::validSlot(n)) return false;
  return write(setting::useCtrl(n), used);
}

std::optional<bool> useCtrlIfPresent(int n) {
  if (!codes::validSlot(n)) return std::nullopt;
  const FlagSetting s = setting::useCtrl(n);
  std::string out;
  // Reads the text directly because read(FlagSetting) would turn an unread value into false and
  // lose the nullopt case.
  if (!reg::readText(s.key, s.name, out, s.kinds)) return std::nullopt;
  return isYes(out, s.compare);
}

std::string useCtrlText(int n) {
  if (!codes::validSlot(n)) return {};
  return readFlagText(setting::useCtrl(n));
}

std::string remoteHostNameForApplet() {
  return exactNameText(key::kMessageClient, name::kRemoteHostName);
}

std::string remotePortNumberForApplet() {
  return exactNameText(key::kMessageClient, name::kRemotePortNumber);
}

uint32_t maxJobSizeKb() {
  const uint32_t kb = read(setting::kMaxJobSize);
  // A stored 0 and an unread value both arrive as 0, so one test covers both.
  return kb != 0 ? kb : kMaxJobSizeKbWhenMissing;
}

uint32_t outcomeDays() {
  const uint32_t days = read(setting::kOutcomeDays);
  return days != 0 ? days : kOutcomeDaysWhenMissing;
}

uint32_t maxClients() {
  uint32_t n = 0;
  if (!reg::readNumber(setting::kMaxClients.key, setting::kMaxClients.name, n,
                       reg::NumberKinds::DwordOnly) ||
      n == 0) {
    return kMaxClientsWhenMissing;
  }
  return n;
}

int32_t printerPortDigit() {
  const std::string port = printerPort();
  if (port.empty()) return 0;
  // "COM3" gives "3" and so 3. The empty check above keeps size() - 1 from wrapping.
  return text::atoi32(std::string_view(port).substr(port.size() - 1));
}

std::string send1374Bytes() {
  const std::optional<reg::Value> v =
      reg::getValue(reg::Hive::LocalMachine, key::kZefira, name::kSend1374);
  // These are raw bytes, so no room for a NUL is counted and nothing is cut at a zero byte, which
  // scrambling can produce.
  if (!v || v->data.size() > reg::kTextCapacity) return {};
  if (v->kind != reg::kBinary && v->kind != reg::kSz) return {};
  return v->data;
}

std::optional<uint8_t> integrationMask() {
  const std::optional<reg::Value> v = reg::getValue(
      reg::Hive::LocalMachine, setting::kIntegrationMask.key, setting::kIntegrationMask.name);
  const std::optional<uint32_t> n = v ? reg::dwordOf(*v) : std::nullopt;
  // The range is tested before the cast, which would otherwise turn 0x100 into 0.
  if (!n || *n > 0xFF) return std::nullopt;
  return static_cast<uint8_t>(*n);
}

bool embeddedEdition() { return text::equalsNoCase(productSuite(), "EmbeddedNT"); }

std::vector<std::string> serialPorts() {
  std::vector<std::string> ports;
  for (const reg::Value& v : reg::enumValues(key::kSerialComm)) {
    // An unsuitable value is skipped alone; the other ports are still listed.
    if (v.kind != reg::kSz || v.data.size() + 1 > reg::kTextCapacity) continue;
    ports.push_back(v.data.substr(0, v.data.find('\0')));
  }
  return ports;
}

std::string progIdClassKey(std::string_view progId) {
  std::string k(progId);
  k += '\\';
  k += key::kClsidSubkey;
  return k;
}

std::string inprocServerKey(std::string_view classId) {
  std::string k(key::kClsidRoot);
  k += "\\{";
  // Braces are removed and added again, so "AB" and "{AB}" lead to the same path.
  k += stripBraces(classId);
  k += "}\\";
  k += key::kInprocServer32;
  return k;
}

std::string classIdOfProgId(std::string_view progId) {
  if (progId.empty()) return {};
  return classesRootDefault(progIdClassKey(progId));
}

std::string inprocServerOfClassId(std::string_view classId) {
  // Testing the stripped text rejects "{}" as well as an empty id.
  if (stripBraces(classId).empty()) return {};
  return classesRootDefault(inprocServerKey(classId));
}

}  // namespace vok::config
