// vokreg: the administrator's tool for the registry store. UTF-8 on the terminal and in .reg
// files; the store keeps CP1252. Errors go to standard error with exit status 1 and change
// nothing.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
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

constexpr std::string_view kUsage =
    "usage: vokreg COMMAND ...\n"
    "\n"
    "  vokreg query KEY [VALUE]       print a value's data, or list the key's values and subkeys\n"
    "  vokreg set KEY VALUE --sz TEXT | --dword N | --binary HEX | --multi [TEXT ...]\n"
    "                                 write a value; creates KEY (and its parents) when missing\n"
    "  vokreg add KEY                 create a key and its missing parents\n"
    "  vokreg delete KEY [VALUE]      delete a value, or a key with everything below it\n"
    "  vokreg export [KEY]            write KEY's subtree (default: everything) as a .reg file\n"
    "                                 to standard output\n"
    "  vokreg import FILE             apply a .reg file in one transaction: all of it or nothing\n"
    "  vokreg --help                  this text\n"
    "\n"
    "KEY is HKLM\\..., HKEY_LOCAL_MACHINE\\..., HKCR\\... or HKEY_CLASSES_ROOT\\...; names "
    "compare\n"
    "without regard to case. VALUE @ is the key's default value.\n"
    "N is decimal or 0x-hexadecimal (0 to 4294967295). HEX is pairs of hex digits, optionally\n"
    "separated by ',', ':' or spaces. query prints texts as they are, REG_DWORD in decimal,\n"
    "REG_BINARY as hex digits and REG_MULTI_SZ one text per line.\n"
    ".reg files are \"Windows Registry Editor Version 5.00\" text in UTF-8 (or UTF-16LE with its\n"
    "byte order mark); hex(7) data is UTF-16LE, as regedit writes it.\n"
    "The registry file is $VOK_REGISTRY, else $XDG_CONFIG_HOME/vok/registry.db,\n"
    "else ~/.config/vok/registry.db.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "vokreg: %s\n", message.c_str());
  return 1;
}

void print(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

bool parseKey(std::string_view arg, KeyName& key, std::string& error) {
  return regtool::parseKeyName(arg, key, error);
}

// A VALUE argument: "@" is the default value; others are converted to CP1252.
bool parseValueName(std::string_view arg, std::string& name, std::string& error) {
  if (arg == "@") {
    name.clear();
    return true;
  }
  const std::optional<std::string> cp = regtool::storeText(arg);
  if (!cp) {
    error = "value name \"" + std::string(arg) + "\" holds a character outside Windows-1252";
    return false;
  }
  name = *cp;
  return true;
}

std::string shownName(std::string_view name) {
  return name.empty() ? std::string("@") : vok::text::cp1252ToUtf8(name);
}

// Reads KEY (and VALUE when given), failing for a missing key.
bool existingKey(std::string_view arg, KeyName& key, std::string& error) {
  if (!parseKey(arg, key, error)) return false;
  if (reg::keyExists(key.hive, key.path)) return true;
  error = "key " + std::string(arg) + " not found";
  return false;
}

int runQuery(const Args& args) {
  KeyName key;
  std::string error;
  if (!existingKey(args[0], key, error)) return fail(error);
  const std::string stored = reg::storedKeyPath(key.hive, key.path).value_or(key.path);
  if (args.size() == 2) {
    std::string name;
    if (!parseValueName(args[1], name, error)) return fail(error);
    const std::optional<reg::Value> v = reg::getValue(key.hive, key.path, name);
    if (!v) return fail("value " + std::string(args[1]) + " not found in " + std::string(args[0]));
    print(regtool::plainData(*v));
    return 0;
  }
  std::string out = regtool::fullKeyName(key.hive, stored) + "\n";
  for (const reg::Value& v : reg::listValues(key.hive, key.path)) {
    out += "    " + shownName(v.name) + "    " + regtool::kindName(v.kind) + "    " +
           regtool::lineData(v) + "\n";
  }
  const std::vector<std::string> subkeys = reg::listSubkeys(key.hive, key.path);
  if (!subkeys.empty()) out += "\n";
  for (const std::string& sub : subkeys) {
    out += regtool::fullKeyName(key.hive, stored.empty() ? sub : stored + "\\" + sub) + "\n";
  }
  print(out);
  return 0;
}

// The data options of set, each turning its arguments into a value.
struct DataOption {
  std::string_view flag;
  bool oneArgument;  // false: any number (--multi)
  bool (*build)(const Args& data, reg::Value& v, std::string& error);
};

bool buildSz(const Args& data, reg::Value& v, std::string& error) {
  const std::optional<std::string> cp = regtool::storeText(data[0]);
  if (!cp) {
    error = "the text holds a character outside Windows-1252";
    return false;
  }
  v = reg::textValue(v.name, *cp);
  return true;
}

bool buildDword(const Args& data, reg::Value& v, std::string& error) {
  uint32_t n = 0;
  if (!regtool::parseNumber(data[0], n)) {
    error = "bad number \"" + std::string(data[0]) + "\" (0 to 4294967295, decimal or 0x-hex)";
    return false;
  }
  v = reg::numberValue(v.name, n);
  return true;
}

bool buildBinary(const Args& data, reg::Value& v, std::string& error) {
  std::string bytes;
  if (!regtool::parseHexBytes(data[0], bytes)) {
    error = "bad hex \"" + std::string(data[0]) + "\" (pairs of hex digits)";
    return false;
  }
  v = reg::Value{v.name, reg::kBinary, bytes};
  return true;
}

bool buildMulti(const Args& data, reg::Value& v, std::string& error) {
  std::vector<std::string> texts;
  for (std::string_view t : data) {
    const std::optional<std::string> cp = regtool::storeText(t);
    if (!cp) {
      error = "the text \"" + std::string(t) + "\" holds a character outside Windows-1252";
      return false;
    }
    if (cp->empty()) {
      error = "a REG_MULTI_SZ cannot hold an empty text";
      return false;
    }
    texts.push_back(*cp);
  }
  v = reg::Value{v.name, reg::kMultiSz, regtool::multiData(texts)};
  return true;
}

constexpr std::array<DataOption, 4> kDataOptions = {{
    {"--sz", true, buildSz},
    {"--dword", true, buildDword},
    {"--binary", true, buildBinary},
    {"--multi", false, buildMulti},
}};

int runSet(const Args& args) {
  KeyName key;
  std::string error;
  if (!parseKey(args[0], key, error)) return fail(error);
  reg::Value value;
  if (!parseValueName(args[1], value.name, error)) return fail(error);
  const DataOption* option = nullptr;
  for (const DataOption& o : kDataOptions) {
    if (o.flag == args[2]) option = &o;
  }
  if (option == nullptr) {
    return fail("unknown kind " + std::string(args[2]) +
                " (use --sz, --dword, --binary or --multi)");
  }
  const Args data(args.begin() + 3, args.end());
  if (option->oneArgument && data.size() != 1) {
    return fail(std::string(option->flag) + " takes exactly one argument");
  }
  if (!option->build(data, value, error)) return fail(error);
  reg::Transaction transaction;
  if (!transaction.ok() || !reg::createKey(key.hive, key.path) ||
      !reg::setValue(key.hive, key.path, value) || !transaction.commit()) {
    return fail("cannot write " + std::string(args[1]) + " in " + std::string(args[0]) + " (" +
                reg::storePath() + ")");
  }
  return 0;
}

int runAdd(const Args& args) {
  KeyName key;
  std::string error;
  if (!parseKey(args[0], key, error)) return fail(error);
  if (!reg::createKey(key.hive, key.path)) {
    return fail("cannot create key " + std::string(args[0]) + " (" + reg::storePath() + ")");
  }
  return 0;
}

int runDelete(const Args& args) {
  KeyName key;
  std::string error;
  if (!existingKey(args[0], key, error)) return fail(error);
  if (args.size() == 2) {
    std::string name;
    if (!parseValueName(args[1], name, error)) return fail(error);
    if (!reg::getValue(key.hive, key.path, name)) {
      return fail("value " + std::string(args[1]) + " not found in " + std::string(args[0]));
    }
    if (!reg::deleteValue(key.hive, key.path, name))
      return fail("cannot delete value " + std::string(args[1]));
    return 0;
  }
  if (key.path.empty()) return fail("a hive cannot be deleted");
  if (!reg::deleteKey(key.hive, key.path)) return fail("cannot delete key " + std::string(args[0]));
  return 0;
}

int runExport(const Args& args) {
  std::string out = std::string(regtool::kRegFileHeader) + "\n\n";
  regtool::RegError error;
  if (args.size() == 1) {
    KeyName key;
    if (!existingKey(args[0], key, error.message)) return fail(error.message);
    if (!regtool::exportKey(key.hive, key.path, out, error)) return fail(error.message);
  } else {
    for (reg::Hive hive : {reg::Hive::LocalMachine, reg::Hive::ClassesRoot}) {
      if (reg::listValues(hive, "").empty() && reg::listSubkeys(hive, "").empty()) continue;
      if (!regtool::exportKey(hive, "", out, error)) return fail(error.message);
    }
  }
  print(out);
  return 0;
}

int runImport(const Args& args) {
  const std::string file(args[0]);
  std::string bytes;
  if (!vok::fs::readFile(file, bytes)) return fail("cannot read " + file);
  std::vector<regtool::RegChange> changes;
  regtool::RegError error;
  if (!regtool::parseRegFile(bytes, changes, error) || !regtool::applyRegChanges(changes, error)) {
    if (error.line > 0) return fail(file + ":" + std::to_string(error.line) + ": " + error.message);
    return fail(file + ": " + error.message);
  }
  return 0;
}

struct Command {
  std::string_view name;
  size_t minArgs;
  size_t maxArgs;
  int (*run)(const Args& args);
};

constexpr size_t kAny = static_cast<size_t>(-1);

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
  const Args all(argv + 1, argv + argc);
  if (all.empty()) {
    std::fputs(kUsage.data(), stderr);
    return 1;
  }
  if (all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
    print(kUsage);
    return 0;
  }
  for (const Command& c : kCommands) {
    if (c.name != all[0]) continue;
    const Args args(all.begin() + 1, all.end());
    if (args.size() < c.minArgs || args.size() > c.maxArgs) {
      return fail("wrong number of arguments for " + std::string(c.name) + " (see vokreg --help)");
    }
    return c.run(args);
  }
  return fail("unknown command " + std::string(all[0]) + " (see vokreg --help)");
}
