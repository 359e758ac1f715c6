// vokreg: the administrator's tool for the registry store. UTF-8 on the terminal and in .reg
// files; the store keeps CP1252. Errors go to standard error and change nothing: exit status 1
// when the operation failed, 2 when the command line cannot be run as written.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tools/vokreg/regdata.h"
#include "tools/vokreg/regfile.h"
#include "tools/vokreg/regkey.h"

namespace {

using vok::regtool::KeyName;
using Args = std::vector<std::string_view>;
namespace reg = vok::reg;
namespace regtool = vok::regtool;

// Help that was asked for goes to standard output, help after an empty command line to standard
// error. The text repeats what kCommands and kDataOptions hold, so a new command or option must be
// added here too.
void printUsage(FILE* out) {
  std::fputs(
      _("Usage: vokreg COMMAND ...\n"
        "\n"
        "  vokreg query KEY [VALUE]       print a value's data, or list the key's values and "
        "subkeys\n"
        "  vokreg set KEY VALUE --sz TEXT | --dword N | --binary HEX | --multi [TEXT ...]\n"
        "                                 write a value; creates KEY (and its parents) when "
        "missing\n"
        "  vokreg add KEY                 create a key and its missing parents\n"
        "  vokreg delete KEY [VALUE]      delete a value, or a key with everything below it\n"
        "  vokreg export [KEY]            write KEY's subtree (default: everything) as a .reg "
        "file\n"
        "                                 to standard output\n"
        "  vokreg import FILE             apply a .reg file in one transaction: all of it or "
        "nothing\n"
        "  vokreg --help                  this text\n"
        "\n"
        "KEY is HKLM\\..., HKEY_LOCAL_MACHINE\\..., HKCR\\... or HKEY_CLASSES_ROOT\\...; names "
        "compare\n"
        "without regard to case. VALUE @ is the key's default value.\n"
        "N is decimal or 0x-hexadecimal (0 to 4294967295). HEX is pairs of hex digits, "
        "optionally\n"
        "separated by ',', ':' or spaces. query prints texts as they are, REG_DWORD in decimal,\n"
        "REG_BINARY as hex digits and REG_MULTI_SZ one text per line.\n"
        ".reg files are \"Windows Registry Editor Version 5.00\" text in UTF-8 (or UTF-16LE with "
        "its\n"
        "byte order mark); hex(7) data is UTF-16LE, as regedit writes it.\n"
        "The registry file is $VOK_REGISTRY, else $XDG_CONFIG_HOME/vok/registry.db,\n"
        "else ~/.config/vok/registry.db.\n"
        "\n"
        "Examples:\n"
        "  vokreg query 'HKLM\\Software\\Moravel Quadrix\\VOK Manager\\Message\\Server' "
        "PortNumber\n"
        "  vokreg set 'HKLM\\Software\\Moravel Quadrix\\VOK Manager\\Message\\Server' "
        "PortNumber --dword 2001\n"
        "  vokreg export 'HKLM\\Software\\Moravel Quadrix' > settings.reg\n"
        "\n"
        "Exit status: 0 done, 1 the operation failed, 2 a bad command line.\n"),
      out);
}

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// An operation that failed (a missing key, a store that cannot be written).
int fail(const std::string& message) {
  std::fprintf(stderr, "vokreg: %s\n", message.c_str());
  return kExitFailed;
}

// A command line that cannot be run as written.
int usageError(const std::string& message) {
  std::fprintf(stderr, "vokreg: %s\n", message.c_str());
  std::fputs(_("Try 'vokreg --help' for more information.\n"), stderr);
  return kExitUsage;
}

// Writes by length, not up to a zero byte, so data holding a NUL comes out whole.
void print(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

using vok::i18n::format;

// A VALUE argument: "@" is the default value; others are converted to CP1252.
bool parseValueName(std::string_view arg, std::string& name, std::string& error) {
  // The store knows the default value by the empty name; shownName turns it back into "@" for
  // listings.
  if (arg == "@") {
    name.clear();
    return true;
  }
  const std::optional<std::string> cp = regtool::storeText(arg);
  if (!cp) {
    error = format(_("value name \"%s\" holds a character outside Windows-1252"),
                   std::string(arg).c_str());
    return false;
  }
  name = *cp;
  return true;
}

std::string shownName(std::string_view name) {
  return name.empty() ? std::string("@") : vok::text::cp1252ToUtf8(name);
}

// Reads KEY, which must exist: 0, or the exit status after the message (a KEY that is not
// written right is a bad command line, a missing one a failure).
int existingKey(std::string_view arg, KeyName& key) {
  // The two failures differ in exit status: a KEY that cannot be parsed gives 2, a well-formed KEY
  // that is not in the store gives 1. On 0 the caller may use key.
  std::string error;
  if (!regtool::parseKeyName(arg, key, error)) return usageError(error);
  if (reg::keyExists(key.hive, key.path)) return 0;
  return fail(format(_("key %s not found"), std::string(arg).c_str()));
}

// Reads a VALUE argument: 0, or the exit status after the message.
int valueName(std::string_view arg, std::string& name) {
  std::string error;
  return parseValueName(arg, name, error) ? 0 : usageError(error);
}

int runQuery(const Args& args) {
  KeyName key;
  if (const int rc = existingKey(args[0], key); rc != 0) return rc;
  // Listings show the path as the store gives it, since names compare without regard to case and
  // KEY may be typed otherwise. The typed path serves when the store gives none.
  const std::string stored = reg::storedKeyPath(key.hive, key.path).value_or(key.path);
  if (args.size() == 2) {
    std::string name;
    if (const int rc = valueName(args[1], name); rc != 0) return rc;
    const std::optional<reg::Value> v = reg::getValue(key.hive, key.path, name);
    if (!v) {
      return fail(format(_("value %s not found in %s"), std::string(args[1]).c_str(),
                         std::string(args[0]).c_str()));
    }
    // With VALUE named, only the data is printed, without key, name or kind, so a script can use
    // it directly.
    print(regtool::plainData(*v));
    return 0;
  }
  // The listing has the key on the first line, then its values indented by four spaces, then a
  // blank line and the full names of the direct subkeys. The blank line is left out when there are
  // no subkeys.
  std::string out = regtool::fullKeyName(key.hive, stored) + "\n";
  for (const reg::Value& v : reg::listValues(key.hive, key.path)) {
    out += "    " + shownName(v.name) + "    " + regtool::kindName(v.kind) + "    " +
           regtool::lineData(v) + "\n";
  }
  const std::vector<std::string> subkeys = reg::listSubkeys(key.hive, key.path);
  if (!subkeys.empty()) out += "\n";
  for (const std::string& sub : subkeys) {
    // At the root of a hive the stored path is empty, and joining would put a backslash before the
    // name. Below it, "Software" and "Vendor" give "Software\Vendor".
    out += regtool::fullKeyName(key.hive, stored.empty() ? sub : stored + "\\" + sub) + "\n";
  }
  print(out);
  return 0;
}

// The data options of set, each turning its arguments into a value.
struct DataOption {
  std::string_view flag;
  // runSet checks the count by this flag, which is what lets the builders of one-argument options
  // read data[0] untested.
  bool oneArgument;  // false: any number (--multi)
  bool (*build)(const Args& data, reg::Value& v, std::string& error);
};

bool buildSz(const Args& data, reg::Value& v, std::string& error) {
  // The terminal's UTF-8 becomes the store's CP1252 here; a character with no place in CP1252 is
  // refused, not replaced.
  const std::optional<std::string> cp = regtool::storeText(data[0]);
  if (!cp) {
    error = _("the text holds a character outside Windows-1252");
    return false;
  }
  v = reg::textValue(v.name, *cp);
  return true;
}

bool buildDword(const Args& data, reg::Value& v, std::string& error) {
  uint32_t n = 0;
  // n is used only after a successful parse: "0x10" gives 16, while "4294967296" is past the
  // largest REG_DWORD.
  if (!regtool::parseNumber(data[0], n)) {
    error = format(_("bad number \"%s\" (0 to 4294967295, decimal or 0x-hex)"),
                   std::string(data[0]).c_str());
    return false;
  }
  v = reg::numberValue(v.name, n);
  return true;
}

bool buildBinary(const Args& data, reg::Value& v, std::string& error) {
  std::string bytes;
  if (!regtool::parseHexBytes(data[0], bytes)) {
    error = format(_("bad hex \"%s\" (pairs of hex digits)"), std::string(data[0]).c_str());
    return false;
  }
  // The new value is built in full, with a copy of v.name, before it replaces v, so reading the
  // name from v on the right is sound.
  v = reg::Value{v.name, reg::kBinary, bytes};
  return true;
}

// No arguments at all is allowed and stores an empty list.
bool buildMulti(const Args& data, reg::Value& v, std::string& error) {
  std::vector<std::string> texts;
  for (std::string_view t : data) {
    const std::optional<std::string> cp = regtool::storeText(t);
    if (!cp) {
      error = format(_("the text \"%s\" holds a character outside Windows-1252"),
                     std::string(t).c_str());
      return false;
    }
    // In a REG_MULTI_SZ an empty text marks the end of the list, so "a", "", "b" would be read
    // back as "a" alone.
    if (cp->empty()) {
      error = _("a REG_MULTI_SZ cannot hold an empty text");
      return false;
    }
    texts.push_back(*cp);
  }
  v = reg::Value{v.name, reg::kMultiSz, regtool::multiData(texts)};
  return true;
}

// The order does not matter, as runSet compares each flag with the whole argument.
constexpr std::array<DataOption, 4> kDataOptions = {{
    {"--sz", true, buildSz},
    {"--dword", true, buildDword},
    {"--binary", true, buildBinary},
    {"--multi", false, buildMulti},
}};

int runSet(const Args& args) {
  KeyName key;
  std::string error;
  // Everything typed is read and checked before the transaction starts, so a bad command line
  // never touches the store.
  if (!regtool::parseKeyName(args[0], key, error)) return usageError(error);
  reg::Value value;
  if (const int rc = valueName(args[1], value.name); rc != 0) return rc;
  const DataOption* option = nullptr;
  for (const DataOption& o : kDataOptions) {
    if (o.flag == args[2]) option = &o;
  }
  if (option == nullptr) {
    return usageError(format(_("unknown kind %s (use --sz, --dword, --binary or --multi)"),
                             std::string(args[2]).c_str()));
  }
  // kCommands asks for at least three arguments, so the option at index 2 exists; what follows it
  // may be empty. "set KEY VALUE --sz" leaves no data and is turned away by the next test.
  const Args data(args.begin() + 3, args.end());
  if (option->oneArgument && data.size() != 1) {
    return usageError(
        format(_("%s takes exactly one argument"), std::string(option->flag).c_str()));
  }
  if (!option->build(data, value, error)) return usageError(error);
  // Creating the key and setting the value form one transaction. The tests run from left to right
  // and stop at the first failure, so commit is reached only when both steps have succeeded.
  reg::Transaction transaction;
  if (!transaction.ok() || !reg::createKey(key.hive, key.path) ||
      !reg::setValue(key.hive, key.path, value) || !transaction.commit()) {
    return fail(format(_("cannot write %s in %s (%s)"), std::string(args[1]).c_str(),
                       std::string(args[0]).c_str(), reg::storePath().c_str()));
  }
  return 0;
}

int runAdd(const Args& args) {
  KeyName key;
  std::string error;
  if (!regtool::parseKeyName(args[0], key, error)) return usageError(error);
  // The key need not exist beforehand, so KEY is only parsed here and not looked up as query and
  // delete do.
  if (!reg::createKey(key.hive, key.path)) {
    return fail(format(_("cannot create key %s (%s)"), std::string(args[0]).c_str(),
                       reg::storePath().c_str()));
  }
  return 0;
}

int runDelete(const Args& args) {
  KeyName key;
  if (const int rc = existingKey(args[0], key); rc != 0) return rc;
  if (args.size() == 2) {
    std::string name;
    if (const int rc = valueName(args[1], name); rc != 0) return rc;
    // Looked up first, so that a value that is not there gets its own message, apart from a
    // deletion that fails.
    if (!reg::getValue(key.hive, key.path, name)) {
      return fail(format(_("value %s not found in %s"), std::string(args[1]).c_str(),
                         std::string(args[0]).c_str()));
    }
    if (!reg::deleteValue(key.hive, key.path, name))
      return fail(format(_("cannot delete value %s"), std::string(args[1]).c_str()));
    return 0;
  }
  // "HKLM" alone parses to an empty path, meaning the whole hive. The command is well formed, so
  // it is refused with 1, not 2. Values directly in a hive are dealt with above and can be
  // deleted.
  if (key.path.empty()) return fail(_("a hive cannot be deleted"));
  if (!reg::deleteKey(key.hive, key.path))
    return fail(format(_("cannot delete key %s"), std::string(args[0]).c_str()));
  return 0;
}

int runExport(const Args& args) {
  // Both exports append to this text, so the header stands once at the top, even when two hives
  // follow or the store is empty.
  std::string out = std::string(regtool::kRegFileHeader) + "\n\n";
  regtool::RegError error;
  if (args.size() == 1) {
    KeyName key;
    if (const int rc = existingKey(args[0], key); rc != 0) return rc;
    if (!regtool::exportKey(key.hive, key.path, out, error)) return fail(error.message);
  } else {
    for (reg::Hive hive : {reg::Hive::LocalMachine, reg::Hive::ClassesRoot}) {
      // A hive with neither values nor subkeys is left out of the file.
      if (reg::listValues(hive, "").empty() && reg::listSubkeys(hive, "").empty()) continue;
      if (!regtool::exportKey(hive, "", out, error)) return fail(error.message);
    }
  }
  // Printed only once every key has been exported; a failure part of the way writes nothing to
  // standard output.
  print(out);
  return 0;
}

int runImport(const Args& args) {
  const std::string file(args[0]);
  std::string bytes;
  if (!vok::fs::readFile(file, bytes)) return fail(format(_("cannot read %s"), file.c_str()));
  std::vector<regtool::RegChange> changes;
  regtool::RegError error;
  // The whole file is parsed into changes before the first one is applied, so a syntax error on
  // the last line leaves the store as it was.
  if (!regtool::parseRegFile(bytes, changes, error) || !regtool::applyRegChanges(changes, error)) {
    // A line number above 0 gives "settings.reg:12: message"; otherwise only the file is named.
    if (error.line > 0) return fail(file + ":" + std::to_string(error.line) + ": " + error.message);
    return fail(file + ": " + error.message);
  }
  return 0;
}

// The limits count the arguments after the command's name, and run returns the exit status.
struct Command {
  std::string_view name;
  size_t minArgs;
  size_t maxArgs;
  int (*run)(const Args& args);
};

// The largest size_t, so the test for too many arguments never holds.
constexpr size_t kAny = static_cast<size_t>(-1);

// The run functions index args without checking, relying on these minimums: runSet reads args[0]
// to args[2]. Lowering one needs a check in its function.
constexpr std::array<Command, 6> kCommands = {{
    {"query", 1, 2, runQuery},
    {"set", 3, kAny, runSet},
    {"add", 1, 1, runAdd},
    {"delete", 1, 2, runDelete},
    {"export", 0, 1, runExport},
    {"import", 1, 1, runImport},
}};

}  // namespace

int main(int argc, char** argv) {
  // Comes before the first message, so that the texts passed through _() can be translated.
  vok::i18n::setUp();
  // The views point into argv, which lives as long as the process, so the commands may keep them
  // without copying.
  const Args all(argv + 1, argv + argc);
  if (all.empty()) {
    printUsage(stderr);
    return kExitUsage;
  }
  // Looked for only as the first word; after a command, "--help" is an ordinary argument.
  if (all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
    printUsage(stdout);
    return 0;
  }
  for (const Command& c : kCommands) {
    if (c.name != all[0]) continue;
    const Args args(all.begin() + 1, all.end());
    // A wrong count stops here with 2, before the command has read or written anything.
    if (args.size() < c.minArgs || args.size() > c.maxArgs)
      return usageError(format(_("wrong number of arguments for %s"), std::string(c.name).c_str()));
    return c.run(args);
  }
  return usageError(format(_("unknown command %s"), std::string(all[0]).c_str()));
}
