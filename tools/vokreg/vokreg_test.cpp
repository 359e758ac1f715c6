// Runs the real vokreg program against a private registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/program_testing.h"
#include "platform/registry.h"
#include "platform/testing.h"

namespace {

namespace reg = vok::reg;

using vok::testing::RunResult;

// A started vokreg.
class Started : public vok::testing::StartedProgram {
 public:
  explicit Started(const std::vector<std::string>& args)
      : StartedProgram(std::string(VOK_BIN_DIR) + "/vokreg", args) {}
};

// Starts the program and waits for its result in one step, so runs made through this helper never
// overlap. A test that needs two runs at once holds two Started objects instead.
RunResult vokreg(const std::vector<std::string>& args) { return Started(args).finish(); }

// Runs and expects success; returns standard output.
std::string ok(const std::vector<std::string>& args) {
  const RunResult r = vokreg(args);
  // EXPECT is used because ASSERT needs a function returning void; after a failure the test goes
  // on with whatever was printed. The failure message reads args[0], so callers pass at least the
  // command.
  EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}

constexpr const char* kKey = "HKLM\\Software\\Moravel Quadrix\\VOK Manager\\Controls";

// Each test gets a new fixture, and so its own registry. The language is set in the environment
// before a test body starts a program, because a child takes its environment over at the start.
class Vokreg : public ::testing::Test {
 protected:
  vok::testing::ScopedRegistry registry_;
  vok::testing::ScopedEnv english_{"LC_ALL", "C"};  // the messages checked are the English ones
};

// Sets one value of each kind through the command line and reads it back alone, then looks at the
// stored form and at the listing of the whole key. The listing expects the values in the order of
// the cases, so a new case also needs its line there, in the same place.
TEST_F(Vokreg, EveryKindRoundTripsThroughSetAndQuery) {
  struct Case {
    std::vector<std::string> set;
    std::string query;
  };
  // The largest dword is given in hex and comes back in decimal. Binary input may mix commas,
  // colons, spaces and letter case, and comes back as bare lower-case digits. An empty text still
  // prints its newline, while an empty list prints nothing, since each text of a list is a line of
  // its own.
  const Case cases[] = {
      {{"ECRType", "--sz", "CRF EJ"}, "CRF EJ\n"},
      {{"Empty", "--sz", ""}, "\n"},
      {{"FiscalTimeout", "--dword", "6000"}, "6000\n"},
      {{"Max", "--dword", "0xFFFFFFFF"}, "4294967295\n"},
      {{"Blob", "--binary", "00,01,Fe:ff 7a"}, "0001feff7a\n"},
      {{"NoBytes", "--binary", ""}, "\n"},
      {{"List", "--multi", "uno", "due tre"}, "uno\ndue tre\n"},
      {{"NoTexts", "--multi"}, ""},
      {{"@", "--sz", "the default"}, "the default\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"set", kKey};
    args.insert(args.end(), c.set.begin(), c.set.end());
    ok(args);
    EXPECT_EQ(ok({"query", kKey, c.set[0]}), c.query) << c.set[0];
  }
  const std::optional<reg::Value> list = reg::getValue(
      reg::Hive::LocalMachine, "Software\\Moravel Quadrix\\VOK Manager\\Controls", "List");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->kind, reg::kMultiSz);
  // The explicit length keeps the zeros inside the literal, which would otherwise end at "uno": 3
  // + 1 for "uno", 7 + 1 for "due tre" and 1 for the zero that closes the list make 13.
  EXPECT_EQ(list->data, std::string("uno\0due tre\0\0", 13));
  std::string text;
  // The command line's "@" is the value with the empty name in the store.
  ASSERT_TRUE(reg::readText("Software\\Moravel Quadrix\\VOK Manager\\Controls", "", text));
  EXPECT_EQ(text, "the default");

  // In a listing a list stays on one line, its texts joined by a backslash and the digit 0, unlike
  // the single query above, which prints a line for each. Empty data leaves the four separating
  // spaces at the end of the line.
  EXPECT_EQ(ok({"query", kKey}),
            "HKEY_LOCAL_MACHINE\\Software\\Moravel Quadrix\\VOK Manager\\Controls\n"
            "    ECRType    REG_SZ    CRF EJ\n"
            "    Empty    REG_SZ    \n"
            "    FiscalTimeout    REG_DWORD    6000\n"
            "    Max    REG_DWORD    4294967295\n"
            "    Blob    REG_BINARY    0001feff7a\n"
            "    NoBytes    REG_BINARY    \n"
            "    List    REG_MULTI_SZ    uno\\0due tre\n"
            "    NoTexts    REG_MULTI_SZ    \n"
            "    @    REG_SZ    the default\n");
}

TEST_F(Vokreg, SetCreatesTheKeyAddAndDeleteManageKeys) {
  ok({"set", "HKCR\\VokSim.Box\\CLSID", "@", "--sz", "{0001}"});
  EXPECT_TRUE(reg::keyExists(reg::Hive::ClassesRoot, "VokSim.Box\\CLSID"));
  ok({"add", "HKEY_LOCAL_MACHINE\\Software\\A\\B"});
  ok({"add", "hklm\\software\\a\\b"});  // already there: fine
  // One subkey A under its first spelling shows that the lower-case add above created no second
  // key. Only direct subkeys are listed, so B does not appear.
  EXPECT_EQ(ok({"query", "HKLM\\Software"}),
            "HKEY_LOCAL_MACHINE\\Software\n\nHKEY_LOCAL_MACHINE\\Software\\A\n");
  ok({"set", "HKLM\\Software\\A", "V", "--dword", "1"});
  // With a value name, here in the other case, only the value goes and the subkey B stays. Without
  // one, as in the next delete, the key itself goes although it still has a subkey, and its parent
  // stays.
  ok({"delete", "HKLM\\Software\\A", "v"});
  EXPECT_TRUE(reg::keyExists(reg::Hive::LocalMachine, "Software\\A\\B"));
  ok({"delete", "HKLM\\Software\\A"});
  EXPECT_FALSE(reg::keyExists(reg::Hive::LocalMachine, "Software\\A"));
  EXPECT_TRUE(reg::keyExists(reg::Hive::LocalMachine, "Software"));
}

TEST_F(Vokreg, NamesAreFoundWhateverTheirCaseAndKeepTheirCase) {
  ok({"set", kKey, "ECRType", "--sz", "CORVO"});
  // Both key and value exist under another spelling, so this replaces the data instead of adding a
  // value. The listing below then shows a single value, with the names as first written and the
  // new text.
  ok({"set", "hklm\\SOFTWARE\\moravel quadrix\\vok manager\\controls", "ecrtype", "--sz", "PRT_F"});
  EXPECT_EQ(ok({"query", "HKEY_LOCAL_MACHINE\\software\\MORAVEL QUADRIX\\Vok Manager\\CONTROLS",
                "ECRTYPE"}),
            "PRT_F\n");
  EXPECT_EQ(ok({"query", "hklm\\software\\moravel quadrix\\vok manager\\controls"}),
            "HKEY_LOCAL_MACHINE\\Software\\Moravel Quadrix\\VOK Manager\\Controls\n"
            "    ECRType    REG_SZ    PRT_F\n");
}

TEST_F(Vokreg, ErrorsGoToStandardErrorAndChangeNothing) {
  ok({"set", kKey, "ECRType", "--sz", "CORVO"});
  // Compared with a second export after all the failing runs, so that a partial write shows, such
  // as a key "New" created before its bad dword is noticed.
  const std::string before = ok({"export"});
  // 2: the command line cannot be run as written; 1: the operation failed.
  const std::vector<std::pair<std::vector<std::string>, int>> bad = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"query"}, 2},
      {{"query", "HKCU\\Software"}, 2},
      {{"query", "HKLM\\Software\\Missing"}, 1},
      {{"query", kKey, "Missing"}, 1},
      {{"query", "HKLM\\Software\\\\Moravel Quadrix"}, 2},
      {{"set", kKey, "V", "--qword", "1"}, 2},
      {{"set", kKey, "V", "--dword", "12x"}, 2},
      {{"set", kKey, "V", "--dword", "4294967296"}, 2},
      {{"set", kKey, "V", "--dword", "-1"}, 2},
      {{"set", kKey, "V", "--dword"}, 2},
      {{"set", kKey, "V", "--binary", "0g"}, 2},
      {{"set", kKey, "V", "--binary", "123"}, 2},
      {{"set", kKey, "V", "--sz", "a", "b"}, 2},
      {{"set", kKey, "V", "--sz", "\xCE\xA9"}, 2},  // omega: not in Windows-1252
      {{"set", kKey, "V", "--multi", "a", ""}, 2},
      {{"set", "HKLM\\Software\\New", "V", "--dword", "x"}, 2},
      {{"set", "HKXX\\Software", "V", "--sz", "a"}, 2},
      {{"delete", "HKLM"}, 1},
      {{"delete", "HKLM\\Software\\Missing"}, 1},
      {{"delete", kKey, "Missing"}, 1},
      {{"export", "HKLM\\Software\\Missing"}, 1},
      {{"import", "/nonexistent/file.reg"}, 1},
  };
  for (const auto& [args, status] : bad) {
    const RunResult r = vokreg(args);
    // The first case has no arguments at all, so the size is checked before args[0] and args[1]
    // are read.
    const std::string shown =
        args.empty() ? "(none)" : args[0] + " " + (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(r.status, status) << shown;
    EXPECT_FALSE(r.err.empty()) << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
  EXPECT_EQ(ok({"export"}), before);
  const RunResult help = vokreg({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("creates KEY"), std::string::npos);
  EXPECT_NE(help.out.find("Examples:"), std::string::npos);
}

TEST_F(Vokreg, SpeaksTheUsersLanguage) {
  {
    // Replaces the fixture's "C" for this block only. The run after the block expects English
    // again, so it relies on the old value being restored at the closing brace.
    vok::testing::ScopedEnv italian("LC_ALL", "it_IT.UTF-8");
    const RunResult r = vokreg({"query", "HKLM\\Software\\Missing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("chiave HKLM\\Software\\Missing non trovata"), std::string::npos) << r.err;
    const RunResult help = vokreg({"--help"});
    EXPECT_NE(help.out.find("Esempi:"), std::string::npos) << help.out;
  }
  const RunResult r = vokreg({"query", "HKLM\\Software\\Missing"});
  EXPECT_NE(r.err.find("key HKLM\\Software\\Missing not found"), std::string::npos) << r.err;
}

TEST_F(Vokreg, ExportAndImportCarryEveryKind) {
  ok({"set", kKey, "Path", "--sz", "C:\\VOK \"Manager\""});
  ok({"set", kKey, "Accents", "--sz", "\xC3\xA8 \xC3\xA0 \xE2\x82\xAC"});  // è à €
  ok({"set", kKey, "@", "--sz", "default"});
  ok({"set", kKey, "Timeout", "--dword", "10"});
  // 120 digits are 60 bytes of 0xaa, enough to make the exported hex list wrap, which is checked
  // below.
  ok({"set", kKey, "Blob", "--binary", std::string(120, 'a')});
  ok({"set", kKey, "List", "--multi", "uno", "\xC3\xA8"});
  ok({"set", "HKCR\\VokSim.Box\\CLSID", "@", "--sz", "{0001}"});
  // A line feed inside a text has to survive an export format that is itself made of lines.
  reg::Value lines = reg::textValue("Lines", "one\ntwo");
  ASSERT_TRUE(reg::setValue(reg::Hive::LocalMachine,
                            "Software\\Moravel Quadrix\\VOK Manager\\Controls", lines));

  const std::string exported = ok({"export"});
  // Searching backwards from position 0 can match only there, so this tests that the export starts
  // with the header.
  EXPECT_EQ(exported.rfind("Windows Registry Editor Version 5.00\n\n", 0), 0u);
  EXPECT_NE(exported.find("\"Path\"=\"C:\\\\VOK \\\"Manager\\\"\"\n"), std::string::npos);
  EXPECT_NE(exported.find("\"Accents\"=\"\xC3\xA8 \xC3\xA0 \xE2\x82\xAC\"\n"), std::string::npos);
  EXPECT_NE(exported.find("@=\"default\"\n"), std::string::npos);
  EXPECT_NE(exported.find("\"Timeout\"=dword:0000000a\n"), std::string::npos);
  // The list is exported as UTF-16, low byte first: 75,00,6e,00,6f,00 is "uno", 00,00 ends it,
  // e8,00 is the è, and two more zero pairs end that text and the list.
  EXPECT_NE(exported.find("\"List\"=hex(7):75,00,6e,00,6f,00,00,00,e8,00,00,00,00,00\n"),
            std::string::npos);
  EXPECT_NE(exported.find(",\\\n  aa,"), std::string::npos);  // a long list continues
  EXPECT_NE(exported.find("[HKEY_CLASSES_ROOT\\VokSim.Box\\CLSID]\n@=\"{0001}\"\n"),
            std::string::npos);

  vok::testing::TempDir dir;
  ASSERT_TRUE(vok::fs::writeFileAtomic(dir.file("all.reg"), exported));
  {
    // The runs in this block use another registry, so what they export has come from the imported
    // file. Comparing the whole text also covers the order of keys and values.
    vok::testing::ScopedEnv other("VOK_REGISTRY", dir.file("other.db"));
    ok({"import", dir.file("all.reg")});
    EXPECT_EQ(ok({"export"}), exported);
    EXPECT_EQ(ok({"query", kKey, "Accents"}), "\xC3\xA8 \xC3\xA0 \xE2\x82\xAC\n");
    EXPECT_EQ(reg::getValue(reg::Hive::LocalMachine,
                            "Software\\Moravel Quadrix\\VOK Manager\\Controls", "Lines")
                  ->data,
              "one\ntwo");
  }
  // Exporting a key takes its subkeys along. VokSim.Box, created only as the parent of CLSID, gets
  // a section without values, and the names appear as stored, not as typed here.
  EXPECT_EQ(ok({"export", "hkcr\\voksim.box"}),
            "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\VokSim.Box]\n\n"
            "[HKEY_CLASSES_ROOT\\VokSim.Box\\CLSID]\n@=\"{0001}\"\n\n");
}

TEST_F(Vokreg, TheStoreKeepsWindows1252) {
  ok({"set", kKey, "Text", "--sz", "\xC3\xA8\xC3\xA0\xE2\x82\xAC"});  // è à € in UTF-8
  std::string stored;
  ASSERT_TRUE(reg::readText("Software\\Moravel Quadrix\\VOK Manager\\Controls", "Text", stored));
  // One byte for each character: è is E8, à is E0 and € is 80.
  EXPECT_EQ(stored, "\xE8\xE0\x80");
  // The other direction, with the value's name outside ASCII too: it is stored as the byte C8 and
  // must be found by the UTF-8 name C3 88.
  ASSERT_TRUE(
      reg::writeText("Software\\Moravel Quadrix\\VOK Manager\\Controls", "\xC8", "Citt\xE0 \x80"));
  EXPECT_EQ(ok({"query", kKey, "\xC3\x88"}), "Citt\xC3\xA0 \xE2\x82\xAC\n");  // È
}

TEST_F(Vokreg, AMalformedImportChangesNothing) {
  ok({"set", kKey, "ECRType", "--sz", "CORVO"});
  const std::string before = ok({"export"});
  vok::testing::TempDir dir;
  ASSERT_TRUE(vok::fs::writeFileAtomic(
      dir.file("bad.reg"),
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Moravel Quadrix\\VOK Manager\\Controls]\n"
      "\"ECRType\"=\"PRT_F\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Fresh]\n"
      "\"N\"=dword:00000001\n"
      "\"Broken\"=dword:zz\n"));
  const RunResult r = vokreg({"import", dir.file("bad.reg")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.reg:7:"), std::string::npos) << r.err;
  EXPECT_EQ(ok({"export"}), before);
}

TEST_F(Vokreg, TwoRunsWritingAtOnceBothLand) {
  constexpr int kRounds = 50;
  ok({"add", kKey});
  for (int i = 0; i < kRounds; ++i) {
    // Both programs are started before either is waited for, so their writes can overlap. If one
    // run overwrote the other's change, a value would be missing in the loop below.
    Started a({"set", kKey, "A" + std::to_string(i), "--dword", std::to_string(i)});
    Started b({"set", kKey, "B" + std::to_string(i), "--sz", "b" + std::to_string(i)});
    const RunResult ra = a.finish();
    const RunResult rb = b.finish();
    ASSERT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
  }
  for (int i = 0; i < kRounds; ++i) {
    // 99 lies outside the written range 0 to 49, so a number left unset cannot pass for a stored
    // one.
    uint32_t n = 99;
    std::string text;
    ASSERT_TRUE(reg::readNumber("Software\\Moravel Quadrix\\VOK Manager\\Controls",
                                "a" + std::to_string(i), n));
    EXPECT_EQ(n, static_cast<uint32_t>(i));
    ASSERT_TRUE(reg::readText("Software\\Moravel Quadrix\\VOK Manager\\Controls",
                              "b" + std::to_string(i), text));
    EXPECT_EQ(text, "b" + std::to_string(i));
  }
}

}  // namespace
