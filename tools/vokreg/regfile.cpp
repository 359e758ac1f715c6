#include "tools/vokreg/regfile.h"

#include <cstdio>
#include <optional>

#include "platform/i18n.h"
#include "platform/text.h"
#include "tools/vokreg/regdata.h"
#include "tools/vokreg/regkey.h"

namespace vok::regtool {
namespace {

constexpr size_t kMaxLineWidth = 78;  // hex lists wrap before this column, as regedit's do

// Strips spaces and tabs only; the result is a view into the caller's text and must not outlive
// it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// ---- writing

std::string quoted(std::string_view utf8) {
  // Escapes exactly the two characters that parseQuoted accepts after a backslash. Line breaks
  // pass through unescaped, so callers must rule them out with hasLineBreak first.
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

bool hasLineBreak(std::string_view s) {
  // The explicit length 3 keeps the NUL in the search set; without it the literal would end before
  // the NUL. NUL counts as a break because quoted text has no escape for it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string hexList(std::string_view prefix, std::string_view bytes) {
  std::string out(prefix);
  size_t width = out.size();
  const std::string digits = hexString(bytes);
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string item = digits.substr(2 * i, 2);
    if (i + 1 < bytes.size()) item.push_back(',');
    // Wrapping happens only between items, and the first item stays with the prefix, so a long
    // value name can still exceed the width. A continuation line starts at width 2 and takes 25
    // items of three characters, reaching 77, before the backslash is added.
    if (i > 0 && width + item.size() > kMaxLineWidth) {
      out += "\\\n  ";
      width = 2;
    }
    out += item;
    width += item.size();
  }
  return out;
}

std::string utf16Of(std::string_view cp1252) {
  // NULs inside the data become 00 00 units like any other character, so multi-string data "a",
  // NUL, NUL comes out as 61 00 00 00 00 00 and needs no terminator added.
  std::string units;
  // CP1252 always converts to valid UTF-8, and that to UTF-16.
  (void)utf8ToUtf16le(text::cp1252ToUtf8(cp1252), units);
  return units;
}

// ---- reading

class LineError {
 public:
  // Keeps a reference to the caller's error, which must outlive this object. The call operator
  // always returns false, so "return fail(...)" records the place and ends the caller in one step.
  explicit LineError(RegError& error) : error_(error) {}
  bool operator()(int line, std::string message) {
    error_.line = line;
    error_.message = std::move(message);
    return false;
  }

 private:
  RegError& error_;
};

// A quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool parseQuoted(std::string_view s, size_t& pos, std::string& out, std::string& error) {
  // pos moves only on success; after an error it still points at the opening quote.
  out.clear();
  for (size_t i = pos + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
        error = _("a backslash in quotes must be written \\\\ (or \\\" for a quote)");
        return false;
      }
      // Steps onto the escaped character so that the push below stores it, and an escaped quote
      // does not end the text.
      ++i;
    }
    out.push_back(s[i]);
  }
  error = _("missing closing quote");
  return false;
}

// "01,02,ff" (spaces allowed around items); an empty list is no bytes.
bool parseHexList(std::string_view s, std::string& bytes) {
  bytes.clear();
  s = trim(s);
  // Only a wholly blank list may be empty. Once there is an item, "01,,02" and "01," fail, because
  // parseHexNumber refuses an empty item.
  if (s.empty()) return true;
  size_t start = 0;
  for (;;) {
    const size_t comma = s.find(',', start);
    const size_t length = comma == std::string_view::npos ? std::string_view::npos : comma - start;
    const std::string_view item = trim(s.substr(start, length));
    uint32_t value = 0;
    // A single digit is accepted, so "1" is the byte 0x01. The limit of two digits makes the cast
    // to char below lose nothing.
    if (item.size() > 2 || !parseHexNumber(item, value)) return false;
    bytes.push_back(static_cast<char>(value));
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

// The value data after '='; sets kind and data (CP1252), or an error text.
bool parseData(std::string_view rhs, reg::Value& v, bool& isDelete, std::string& error) {
  // The caller fills in v.name beforehand; this function sets only kind and data and leaves the
  // name as it is. The forms are told apart by how rhs begins, and v is left unchanged for a
  // deletion.
  isDelete = false;
  if (rhs == "-") {
    isDelete = true;
    return true;
  }
  if (!rhs.empty() && rhs.front() == '"') {
    size_t pos = 0;
    std::string utf8;
    if (!parseQuoted(rhs, pos, utf8, error)) return false;
    // Only blanks may follow the closing quote, so a comment after a value on the same line is an
    // error.
    if (!trim(rhs.substr(pos)).empty()) {
      error = _("unexpected text after the closing quote");
      return false;
    }
    const std::optional<std::string> cp = storeText(utf8);
    if (!cp) {
      error = _("the text holds a character outside Windows-1252");
      return false;
    }
    v.kind = reg::kSz;
    v.data = *cp;
    return true;
  }
  if (text::startsWithNoCase(rhs, "dword:")) {
    uint32_t n = 0;
    if (!parseHexNumber(rhs.substr(6), n)) {
      error = _("dword: needs 1 to 8 hexadecimal digits");
      return false;
    }
    // numberValue builds a whole new value, so the name has to be handed through or it would be
    // lost.
    v = reg::numberValue(v.name, n);
    return true;
  }
  if (text::startsWithNoCase(rhs, "hex")) {
    uint32_t kind = reg::kBinary;
    size_t pos = 3;
    if (pos < rhs.size() && rhs[pos] == '(') {
      const size_t close = rhs.find(')', pos);
      const std::string_view number = close == std::string_view::npos
                                          ? std::string_view()
                                          : rhs.substr(pos + 1, close - pos - 1);
      // A missing ')' yields an empty number, which is refused here, so close is a real position
      // when pos is set from it. For "hex(7):" the number is "7" and pos ends at 6, on the colon.
      if (!parseHexNumber(number, kind)) {
        error = _("hex(N): needs a hexadecimal kind number");
        return false;
      }
      pos = close + 1;
    }
    if (pos >= rhs.size() || rhs[pos] != ':') {
      error = _("missing ':' after hex");
      return false;
    }
    std::string bytes;
    if (!parseHexList(rhs.substr(pos + 1), bytes)) {
      error = _("bad hexadecimal byte list (write bytes as 2 hex digits separated by commas)");
      return false;
    }
    switch (kind) {
      case reg::kBinary:
        v.kind = reg::kBinary;
        v.data = bytes;
        return true;
      case reg::kDword:
        // A dword takes its bytes as stored data without conversion, so the length is checked
        // here.
        if (bytes.size() != 4) {
          error = _("hex(4): needs exactly 4 bytes");
          return false;
        }
        v.kind = reg::kDword;
        v.data = bytes;
        return true;
      case reg::kSz:
      case reg::kMultiSz: {
        // Only one terminator is removed, and only for REG_SZ. valueLine adds exactly one, so a
        // text that itself ends in NUL survives the round trip. A multi-string keeps its NULs
        // because they are part of its stored data. Text written without a terminator is taken
        // whole.
        if (kind == reg::kSz && bytes.size() >= 2 && bytes[bytes.size() - 1] == '\0' &&
            bytes[bytes.size() - 2] == '\0') {
          bytes.resize(bytes.size() - 2);  // the text's own NUL
        }
        std::string utf8;
        if (!utf16leToUtf8(bytes, utf8)) {
          error = _("the bytes are not UTF-16LE text");
          return false;
        }
        // Decoding to UTF-8 first lets the hex forms share the CP1252 check with quoted text.
        const std::optional<std::string> cp = storeText(utf8);
        if (!cp) {
          error = _("the text holds a character outside Windows-1252");
          return false;
        }
        v.kind = kind;
        v.data = *cp;
        return true;
      }
      default:
        error = i18n::format(_("kind hex(%x) is not kept by this registry (REG_SZ, REG_BINARY, "
                               "REG_DWORD, REG_MULTI_SZ only)"),
                             kind);
        return false;
    }
  }
  error = _("unknown value data (expected \"text\", dword:, hex:, hex(N): or -)");
  return false;
}

// Splits into lines without their CR LF / LF ends; decodes a UTF-16LE file first.
bool fileLines(std::string_view bytes, std::vector<std::string>& lines, RegError& error) {
  std::string utf8;
  // The byte order mark alone decides the encoding. Text without the UTF-16LE mark is taken as
  // UTF-8 and not validated here; storeText does that later for quoted names and texts.
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    if (!utf16leToUtf8(bytes.substr(2), utf8)) {
      error = {1, _("the file starts as UTF-16LE but is not valid UTF-16LE")};
      return false;
    }
  } else {
    utf8.assign(bytes);
    // The mark must go, or the first line would not equal the header.
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.erase(0, 3);
  }
  size_t start = 0;
  // The <= makes the piece after the last newline a line too, even when empty: an empty file gives
  // one empty line, and "a\n" gives "a" and "". Line numbers therefore match what an editor shows.
  while (start <= utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == utf8.size()) break;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string valueLine(const reg::Value& v) {
  // An unnamed value is written as @, which parseRegFile reads back as the empty name.
  const std::string name = v.name.empty() ? "@" : quoted(text::cp1252ToUtf8(v.name));
  switch (v.kind) {
    case reg::kSz:
      // A quoted text must fit on one line, so one holding CR, LF or NUL goes out as UTF-16LE
      // bytes. The two zero bytes are the terminator that parseData takes off again.
      if (hasLineBreak(v.data))
        return hexList(name + "=hex(1):", utf16Of(v.data) + std::string(2, '\0'));
      return name + "=" + quoted(text::cp1252ToUtf8(v.data));
    case reg::kDword:
      // When dwordOf yields no number, control leaves the switch and the raw bytes are written
      // under the kind's number instead.
      if (const std::optional<uint32_t> n = reg::dwordOf(v)) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x", *n);
        return name + "=dword:" + digits;
      }
      break;
    case reg::kBinary:
      return hexList(name + "=hex:", v.data);
    case reg::kMultiSz:
      return hexList(name + "=hex(7):", utf16Of(v.data));
    default:
      break;
  }
  // Large enough for "=hex(", eight digits, "):" and the NUL, 16 characters in all.
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "=hex(%x):", v.kind);
  return hexList(name + prefix, v.data);
}

bool exportKey(reg::Hive hive, std::string_view path, std::string& out, RegError& error) {
  // The stored path carries the spelling kept in the registry, so the output does not depend on
  // the case the caller typed.
  const std::optional<std::string> stored = reg::storedKeyPath(hive, path);
  if (!stored) {
    error = {0, i18n::format(_("key %s not found"), fullKeyName(hive, path).c_str())};
    return false;
  }
  // A break inside the brackets would split the key line and make the export unreadable, so the
  // export stops instead of skipping the key.
  if (hasLineBreak(*stored)) {
    error = {0, i18n::format(_("key %s has a line break in its name"),
                             fullKeyName(hive, *stored).c_str())};
    return false;
  }
  out += "[" + fullKeyName(hive, *stored) + "]\n";
  for (const reg::Value& v : reg::listValues(hive, *stored)) {
    if (hasLineBreak(v.name)) {
      error = {0, i18n::format(_("a value of %s has a line break in its name"),
                               fullKeyName(hive, *stored).c_str())};
      return false;
    }
    out += valueLine(v) + "\n";
  }
  out += "\n";
  for (const std::string& sub : reg::listSubkeys(hive, *stored)) {
    // At the root of a hive the path is empty, and joining would put a stray backslash in front of
    // the name.
    const std::string child = stored->empty() ? sub : *stored + "\\" + sub;
    // Parents are written before their children. out is only ever appended to, so after a failure
    // it still holds the sections written so far and the caller should not use it.
    if (!exportKey(hive, child, out, error)) return false;
  }
  return true;
}

bool parseRegFile(std::string_view bytes, std::vector<RegChange>& changes, RegError& error) {
  // On failure the list keeps the changes read before the bad line, so it is meaningful only when
  // the result is true.
  changes.clear();
  LineError fail(error);
  std::vector<std::string> lines;
  if (!fileLines(bytes, lines, error)) return false;

  bool headerSeen = false;
  std::optional<KeyName> current;  // the section the value lines belong to
  for (size_t i = 0; i < lines.size(); ++i) {
    // Fixed before continuation lines advance i, so errors and changes in a wrapped hex list name
    // the line where the value began.
    const int lineNo = static_cast<int>(i) + 1;
    const std::string_view line = trim(lines[i]);
    if (!headerSeen) {
      // Blank lines may come before the header, but comments may not: the first line with text has
      // to be the header itself.
      if (line.empty()) continue;
      if (line != kRegFileHeader) {
        return fail(lineNo, i18n::format(_("the file must begin with \"%s\""),
                                         std::string(kRegFileHeader).c_str()));
      }
      headerSeen = true;
      continue;
    }
    if (line.empty() || line.front() == ';') continue;

    if (line.front() == '[') {
      // This also protects the substr below: a lone "[" ends in '[' and is refused, so the line
      // has at least two characters.
      if (line.back() != ']') return fail(lineNo, _("a key line must end with ']'"));
      std::string_view inner = line.substr(1, line.size() - 2);
      const bool isDelete = !inner.empty() && inner.front() == '-';
      if (isDelete) inner.remove_prefix(1);
      KeyName key;
      std::string message;
      if (!parseKeyName(inner, key, message)) return fail(lineNo, message);
      // "[-HKLM]" parses as a valid key with an empty path, and without this check it would ask
      // for the whole hive to be deleted.
      if (isDelete && key.path.empty()) return fail(lineNo, _("a hive cannot be deleted"));
      RegChange change;
      change.op = isDelete ? RegChange::Op::DeleteKey : RegChange::Op::CreateKey;
      change.hive = key.hive;
      change.key = key.path;
      change.line = lineNo;
      changes.push_back(std::move(change));
      // After a deletion no section is open, so a value line that follows is refused instead of
      // going into the deleted key or the section before it.
      current = isDelete ? std::nullopt : std::optional<KeyName>(key);
      continue;
    }

    // A value line: its name, '=', its data (hex lists may continue on the following lines).
    reg::Value value;
    size_t pos = 0;
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() == '"') {
      std::string utf8;
      std::string message;
      if (!parseQuoted(line, pos, utf8, message))
        return fail(lineNo, i18n::format(_("value name: %s"), message.c_str()));
      const std::optional<std::string> cp = storeText(utf8);
      if (!cp) return fail(lineNo, _("the value name holds a character outside Windows-1252"));
      value.name = *cp;  // "" names the default value, as @ does
    } else {
      return fail(lineNo, _("expected [KEY], \"Name\"=... or @=..."));
    }
    std::string_view rest = trim(line.substr(pos));
    if (rest.empty() || rest.front() != '=')
      return fail(lineNo, _("missing '=' after the value name"));
    // A copy rather than a view, because continuation lines are appended to it.
    std::string data(trim(rest.substr(1)));
    if (text::startsWithNoCase(data, "hex")) {
      // Only data starting with "hex" continues. The backslash is dropped and the next line joined
      // without its indent, so "hex:01,02,\" and "  03,04" become "hex:01,02,03,04". Joined lines
      // are taken as they are, so a comment between them would break the list.
      while (!data.empty() && data.back() == '\\') {
        data.pop_back();
        if (i + 1 >= lines.size())
          return fail(lineNo, _("the hex list continues past the end of the file"));
        data += trim(lines[++i]);
      }
    }
    // Checked after the name and '=', so a malformed name is reported before the missing section.
    if (!current) return fail(lineNo, _("a value line outside a [KEY] section"));
    bool isDelete = false;
    std::string message;
    if (!parseData(data, value, isDelete, message)) return fail(lineNo, message);
    RegChange change;
    change.op = isDelete ? RegChange::Op::DeleteValue : RegChange::Op::SetValue;
    change.hive = current->hive;
    change.key = current->path;
    // For a deletion only the name in it counts.
    change.value = std::move(value);
    change.line = lineNo;
    changes.push_back(std::move(change));
  }
  // Reached without a header only when the file held nothing but blank lines; the error then names
  // the last of them.
  if (!headerSeen)
    return fail(
        lines.empty() ? 1 : static_cast<int>(lines.size()),
        i18n::format(_("the file must begin with \"%s\""), std::string(kRegFileHeader).c_str()));
  return true;
}

bool applyRegChanges(const std::vector<RegChange>& changes, RegError& error) {
  LineError fail(error);
  // Each early return below leaves commit() uncalled, which is what keeps a failed import from
  // taking effect in part.
  reg::Transaction transaction;
  if (!transaction.ok())
    return fail(0, i18n::format(_("cannot open the registry %s"), reg::storePath().c_str()));
  // File order matters: a key deleted and then listed again starts out empty, while the reverse
  // order removes it.
  for (const RegChange& c : changes) {
    const std::string where = fullKeyName(c.hive, c.key);
    switch (c.op) {
      case RegChange::Op::CreateKey:
        if (!reg::createKey(c.hive, c.key))
          return fail(c.line, i18n::format(_("cannot create key %s"), where.c_str()));
        break;
      case RegChange::Op::DeleteKey:  // deleting what is not there is no error, as in regedit
        if (reg::keyExists(c.hive, c.key) && !reg::deleteKey(c.hive, c.key)) {
          return fail(c.line, i18n::format(_("cannot delete key %s"), where.c_str()));
        }
        break;
      case RegChange::Op::SetValue:
        if (!reg::setValue(c.hive, c.key, c.value))
          return fail(c.line, i18n::format(_("cannot write a value of %s"), where.c_str()));
        break;
      case RegChange::Op::DeleteValue:
        // As with keys, the value is looked up first, so only a real failure to delete stops the
        // import.
        if (reg::getValue(c.hive, c.key, c.value.name) &&
            !reg::deleteValue(c.hive, c.key, c.value.name)) {
          return fail(c.line, i18n::format(_("cannot delete a value of %s"), where.c_str()));
        }
        break;
    }
  }
  if (!transaction.commit())
    return fail(0, _("the changes could not be saved; nothing was changed"));
  return true;
}

}  // namespace vok::regtool
