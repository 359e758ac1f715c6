/*
 * Checks the registry store through its public functions, on a SQLite file that the fixture gives
 * to a test and that a test may swap by changing VOK_REGISTRY. The tests move from single calls
 * (paths, kinds, names, order, deletion) to injected write faults and transactions, then to
 * commits made by other threads, forked processes and plain SQLite connections. The later ones
 * share a pattern: read a value so that this thread's cache holds it, commit a change elsewhere,
 * and read again on this thread. Helpers run that change on another connection and wait for it to
 * end, so the next read must see it.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "platform/clock.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace vok::reg {
namespace {

// Parent of kControls, so creating kControls in SetUp creates this key too. Several tests count
// its subkeys or values and rely on it starting with the single subkey "Controls" and no values.
constexpr const char* kMain = "Software\\Moravel Quadrix\\VOK Manager";
constexpr const char* kControls = "Software\\Moravel Quadrix\\VOK Manager\\Controls";

// Builds a Value with no check of kind or data, so a test can offer malformed ones. A plain
// literal passed as data ends at its first NUL; data with inner NULs has to come in as a
// std::string with an explicit length.
Value rawValue(std::string_view name, uint32_t kind, std::string_view data) {
  return Value{std::string(name), kind, std::string(data)};
}

// googletest builds a new fixture object for every test, so registry_ is in place before SetUp
// runs and is destroyed after TearDown. No test sees another's keys.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the first write so that no injected fault still armed can make the createKey
    // below fail.
    fault::reset();
    // Writes into a missing key are refused, so the key that most tests write to must exist first.
    ASSERT_TRUE(createKey(Hive::LocalMachine, kControls));
  }
  void TearDown() override { fault::reset(); }

  testing::ScopedRegistry registry_;
};

TEST_F(Registry, StoreIsCreatedWithItsFolderWhereVokRegistrySays) {
  testing::TempDir dir;
  // Neither "deep" nor "er" exists yet, so more than one folder level has to be made.
  const std::string path = dir.file("deep/er/registry.db");
  testing::ScopedEnv env("VOK_REGISTRY", path);
  EXPECT_FALSE(keyExists(Hive::LocalMachine, kControls));  // a fresh store, not the fixture's
  ASSERT_TRUE(createKey(Hive::LocalMachine, "A"));
  EXPECT_EQ(storePath(), path);
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(Registry, WithoutVokRegistryTheStoreLivesInTheConfigFolder) {
  testing::TempDir dir;
  const char* old = std::getenv("VOK_REGISTRY");
  // Copied into a string because the pointer from getenv may no longer be valid once the variable
  // is removed.
  const std::string saved = old != nullptr ? old : "";
  ::unsetenv("VOK_REGISTRY");
  // The variable was changed with a bare unsetenv, so the store must be told; until then it may go
  // on using the path it has already resolved.
  environmentChanged();
  {
    // The inner block ends this override before VOK_REGISTRY is put back, so the two changes are
    // undone in reverse order.
    testing::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path());
    EXPECT_EQ(storePath(), dir.path() + "/vok/registry.db");
    ASSERT_TRUE(createKey(Hive::LocalMachine, "X"));
    EXPECT_TRUE(fs::exists(dir.path() + "/vok/registry.db"));
  }
  ::setenv("VOK_REGISTRY", saved.c_str(), 1);
  environmentChanged();
  EXPECT_FALSE(keyExists(Hive::LocalMachine, "X"));  // back on the fixture's store
  EXPECT_TRUE(keyExists(Hive::LocalMachine, kControls));
}

TEST_F(Registry, SwitchingVokRegistryBetweenCallsReopens) {
  // The same value gets 1 here and 2 in the other store, so the number read at the end tells which
  // store answered.
  ASSERT_TRUE(writeNumber(kControls, "VokTimeout", 1));
  {
    testing::ScopedRegistry other;
    ASSERT_TRUE(createKey(Hive::LocalMachine, kControls));
    ASSERT_TRUE(writeNumber(kControls, "VokTimeout", 2));
  }
  uint32_t n = 0;
  ASSERT_TRUE(readNumber(kControls, "VokTimeout", n));
  EXPECT_EQ(n, 1u);
}

TEST_F(Registry, AStoreFileRemovedUnderneathIsMadeAfreshBeforeTheNextChange) {
  ASSERT_TRUE(writeText(kControls, "ECRType", "CORVO"));
  const std::string path = storePath();
  // The connection is still open here. On POSIX an unlinked file stays usable through open
  // descriptors, so without a check of the path the next change would land in a file that nobody
  // else can open.
  for (const char* suffix : {"", "-wal", "-shm"}) (void)fs::removeFile(path + suffix);
  ASSERT_TRUE(createKey(Hive::LocalMachine, "Fresh"));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(keyExists(Hive::LocalMachine, "Fresh"));
  // The old content went with the file: the new store holds what was created after the removal,
  // not the fixture's key.
  EXPECT_FALSE(keyExists(Hive::LocalMachine, kControls));
}

// What each reader makes of each kind of value.
TEST_F(Registry, ReadersTakeOnlyTheirKinds) {
  ASSERT_TRUE(setValue(Hive::LocalMachine, kControls, textValue("Sz", "12345")));
  ASSERT_TRUE(setValue(Hive::LocalMachine, kControls, numberValue("Dword", 0x01020304)));
  // The length 5 keeps the NUL and "CD" in the value. The text readers must then stop at "AB",
  // while the number reader must take the NUL as its third byte.
  ASSERT_TRUE(
      setValue(Hive::LocalMachine, kControls, rawValue("Bin", kBinary, std::string("AB\0CD", 5))));
  ASSERT_TRUE(setValue(Hive::LocalMachine, kControls, rawValue("Short", kBinary, "\x07")));
  // Nine bytes: "one" and "two" with a NUL after each is eight, plus the NUL that ends the list.
  ASSERT_TRUE(setValue(Hive::LocalMachine, kControls,
                       rawValue("Multi", kMultiSz, std::string("one\0two\0\0", 9))));

  struct TextCase {
    const char* value;
    TextKinds kinds;
    bool read;
    std::string text;
  };
  const TextCase textCases[] = {
      {"Sz", TextKinds::SzOnly, true, "12345"},
      {"Sz", TextKinds::SzBinaryMulti, true, "12345"},
      {"Dword", TextKinds::SzOnly, false, ""},
      {"Dword", TextKinds::SzBinaryMulti, false, ""},
      {"Bin", TextKinds::SzOnly, false, ""},
      {"Bin", TextKinds::SzBinaryMulti, true, "AB"},
      {"Multi", TextKinds::SzOnly, false, ""},
      {"Multi", TextKinds::SzBinaryMulti, true, "one"},
      {"Missing", TextKinds::SzBinaryMulti, false, ""},
  };
  for (const TextCase& c : textCases) {
    // Filled beforehand so that a failed read which leaves its output untouched is caught: the
    // expected text is then empty, not "stale".
    std::string out = "stale";
    EXPECT_EQ(readText(kControls, c.value, out, c.kinds), c.read) << c.value;
    EXPECT_EQ(out, c.text) << c.value;
  }

  struct NumberCase {
    const char* value;
    NumberKinds kinds;
    bool read;
    uint32_t n;
  };
  // The first stored byte is the lowest. "Bin" starts 41 42 00 43, which gives 0x43004241; "Multi"
  // starts with "one" and its NUL, 6f 6e 65 00, which gives 0x00656e6f. "Short" has the single
  // byte 07 and yields 7.
  const NumberCase numberCases[] = {
      {"Dword", NumberKinds::DwordOnly, true, 0x01020304},
      {"Dword", NumberKinds::AnyFirstFourBytes, true, 0x01020304},
      {"Sz", NumberKinds::DwordOnly, false, 0},
      {"Sz", NumberKinds::AnyFirstFourBytes, true, 0x34333231},  // "1234" little-endian
      {"Bin", NumberKinds::AnyFirstFourBytes, true, 0x43004241},
      {"Short", NumberKinds::AnyFirstFourBytes, true, 7},  // padded with zero bytes
      {"Multi", NumberKinds::DwordOnly, false, 0},
      {"Multi", NumberKinds::AnyFirstFourBytes, true, 0x00656e6f},
      {"Missing", NumberKinds::AnyFirstFourBytes, false, 0},
  };
  for (const NumberCase& c : numberCases) {
    // A failed read must zero this, so it starts at a number that no case expects.
    uint32_t out = 99;
    EXPECT_EQ(readNumber(kControls, c.value, out, c.kinds), c.read) << c.value;
    EXPECT_EQ(out, c.n) << c.value;
  }
}

TEST_F(Registry, TextsThatDoNotFitTheBufferAreNotRead) {
  struct Case {
    uint32_t kind;
    std::string data;
    bool read;
  };
  // The limit is 256 bytes including a NUL. Binary data that already holds a NUL needs no extra
  // byte, so 255 letters plus NUL fit, while 256 letters without one would need 257. For
  // REG_MULTI_SZ both closing NULs count: 254 + 2 fits, 255 + 2 does not.
  const Case cases[] = {
      {kSz, std::string(255, 'a'), true},  // with its NUL: 256 bytes
      {kSz, std::string(256, 'a'), false},
      {kBinary, std::string(255, 'b') + '\0', true},
      {kBinary, std::string(256, 'b'), false},  // no room for the NUL
      {kBinary, std::string(255, 'b'), true},
      {kMultiSz, std::string(254, 'c') + std::string(2, '\0'), true},
      {kMultiSz, std::string(255, 'c') + std::string(2, '\0'), false},
  };
  for (const Case& c : cases) {
    // One value name is reused for all cases, so this also relies on an update replacing the kind
    // together with the data.
    ASSERT_TRUE(setValue(Hive::LocalMachine, kControls, rawValue("V", c.kind, c.data)));
    std::string out = "stale";
    EXPECT_EQ(readText(kControls, "V", out, TextKinds::SzBinaryMulti), c.read)
        << c.kind << " " << c.data.size();
    // Data without a NUL makes find return npos, and substr then yields the whole string, so one
    // expression covers both forms.
    EXPECT_EQ(out, c.read ? c.data.substr(0, c.data.find('\0')) : "");
  }
}

TEST_F(Registry, WritersNeverCreateKeys) {
  const std::string missing = std::string(kMain) + "\\Missing";
  EXPECT_FALSE(writeText(missing, "Root", "/opt"));
  EXPECT_FALSE(writeNumber(missing, "Size", 1));
  EXPECT_FALSE(setValue(Hive::LocalMachine, missing, textValue("Root", "/opt")));
  EXPECT_FALSE(keyExists(Hive::LocalMachine, missing));
  std::string out;
  EXPECT_FALSE(readText(missing, "Root", out));
  // Looks at the parent's list as well, so a key made under some other spelling would show up too.
  EXPECT_TRUE(listSubkeys(Hive::LocalMachine, kMain) == std::vector<std::string>{"Controls"});
}

TEST_F(Registry, NamesMatchWhateverTheirCaseAndKeepTheirCase) {
  ASSERT_TRUE(writeText(kControls, "ECRType", "CORVO"));
  // Both the path and the value name differ in case from the first write, so this must update the
  // existing value and not add a second one.
  ASSERT_TRUE(writeText("SOFTWARE\\moravel quadrix\\vok manager\\CONTROLS", "ecrtype", "PRT_F"));
  std::string out;
  // The leading and trailing '\' are ignored, so this path names the same key.
  ASSERT_TRUE(readText("\\software\\MORAVEL QUADRIX\\Vok Manager\\controls\\", "ECRTYPE", out));
  EXPECT_EQ(out, "PRT_F");
  const std::vector<Value> values = enumValues(kControls);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "ECRType");
  const std::optional<Value> v =
      getValue(Hive::LocalMachine, "software\\moravel quadrix\\vok manager\\controls", "ecrTYPE");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->name, "ECRType");
  EXPECT_EQ(v->kind, kSz);

  // The first three parts exist already and keep their stored case despite the spelling used here.
  // "LOG" and "Server" are new and take the case given, which the next check reads back.
  ASSERT_TRUE(createKey(Hive::LocalMachine, "software\\MORAVEL QUADRIX\\vok manager\\LOG\\Server"));
  EXPECT_EQ(
      storedKeyPath(Hive::LocalMachine, "SOFTWARE\\moravel quadrix\\VOK MANAGER\\log\\server"),
      std::string(kMain) + "\\LOG\\Server");
  EXPECT_EQ(listSubkeys(Hive::LocalMachine, "software\\moravel quadrix\\vok manager"),
            (std::vector<std::string>{"Controls", "LOG"}));
  EXPECT_FALSE(storedKeyPath(Hive::LocalMachine, "Software\\Nothing").has_value());
  // Only a '\' at the ends is ignored. A doubled one in the middle makes an empty part, and no key
  // matches that.
  EXPECT_FALSE(keyExists(Hive::LocalMachine, "Software\\\\Moravel Quadrix"));  // empty part
}

TEST_F(Registry, ValuesKeepCreationOrderAndTheDefaultValueIsNamedEmpty) {
  ASSERT_TRUE(writeText(kMain, "Root", "/opt/vok"));
  // The empty name is an ordinary entry in the enumeration: it takes second place because it was
  // created second.
  ASSERT_TRUE(writeText(kMain, "", "default"));
  ASSERT_TRUE(writeNumber(kMain, "BadgeCOMM", 3));
  ASSERT_TRUE(writeText(kMain, "root", "/srv/vok"));  // an update keeps its place
  const std::vector<Value> values = enumValues(kMain);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].name, "Root");
  EXPECT_EQ(values[0].data, "/srv/vok");
  EXPECT_EQ(values[1].name, "");
  EXPECT_EQ(values[1].data, "default");
  // The number was written last, so it must come after the default value, even though "root" was
  // updated in between.
  EXPECT_EQ(dwordOf(values[2]), 3u);
  std::string out;
  ASSERT_TRUE(readText(kMain, "", out));
  EXPECT_EQ(out, "default");
}

TEST_F(Registry, HivesAreSeparate) {
  ASSERT_TRUE(createKey(Hive::ClassesRoot, "VokSim.Box\\CLSID"));
  ASSERT_TRUE(setValue(Hive::ClassesRoot, "VokSim.Box\\CLSID", textValue("", "{1234}")));
  EXPECT_FALSE(keyExists(Hive::LocalMachine, "VokSim.Box"));
  EXPECT_FALSE(keyExists(Hive::ClassesRoot, kControls));
  std::string out;
  EXPECT_FALSE(readText("VokSim.Box\\CLSID", "", out));  // the system's readers use HKLM
  EXPECT_EQ(getValue(Hive::ClassesRoot, "vOKsIM.bOX\\clsid", "")->data, "{1234}");
}

TEST_F(Registry, DeletingAKeyTakesItsSubtreeOnly) {
  ASSERT_TRUE(createKey(Hive::LocalMachine, "A\\B\\C"));
  // Shares the letter "A" with the deleted key but is a sibling. A match on the bare prefix,
  // without the separator, would take it as well.
  ASSERT_TRUE(createKey(Hive::LocalMachine, "AB"));
  // ']' follows '\' directly in ASCII, so this name sorts just after everything that starts with
  // "A\". It catches a deletion by range whose upper end reaches one too far.
  ASSERT_TRUE(createKey(Hive::LocalMachine, "A]"));
  ASSERT_TRUE(setValue(Hive::LocalMachine, "A\\B\\C", textValue("v", "1")));
  ASSERT_TRUE(setValue(Hive::LocalMachine, "AB", textValue("v", "2")));
  ASSERT_TRUE(setValue(Hive::LocalMachine, "A", textValue("v", "3")));
  EXPECT_TRUE(deleteKey(Hive::LocalMachine, "a"));
  // The second call finds nothing to delete and must say so; the first one used another case than
  // the key was created with.
  EXPECT_FALSE(deleteKey(Hive::LocalMachine, "a"));
  EXPECT_FALSE(keyExists(Hive::LocalMachine, "A\\B"));
  EXPECT_FALSE(getValue(Hive::LocalMachine, "A\\B\\C", "v").has_value());
  EXPECT_FALSE(getValue(Hive::LocalMachine, "A", "v").has_value());
  EXPECT_EQ(getValue(Hive::LocalMachine, "AB", "v")->data, "2");
  EXPECT_TRUE(keyExists(Hive::LocalMachine, "A]"));
  // Makes the key again under the same name, so any value or subkey row left over from the old one
  // would reappear here.
  ASSERT_TRUE(createKey(Hive::LocalMachine, "A"));  // recreated empty
  EXPECT_TRUE(listValues(Hive::LocalMachine, "A").empty());
  EXPECT_TRUE(listSubkeys(Hive::LocalMachine, "A").empty());
  EXPECT_FALSE(deleteKey(Hive::LocalMachine, ""));  // a hive is never deleted

  EXPECT_TRUE(deleteValue(Hive::LocalMachine, "ab", "V"));
  EXPECT_FALSE(deleteValue(Hive::LocalMachine, "ab", "V"));
}

TEST_F(Registry, MalformedValuesAreRefused) {
  // A REG_DWORD must hold exactly four bytes, and this has three.
  EXPECT_FALSE(setValue(Hive::LocalMachine, kControls, rawValue("D", kDword, "abc")));
  // Kind 2 is not among the kinds the store accepts, so it is refused whatever its data is.
  EXPECT_FALSE(setValue(Hive::LocalMachine, kControls, rawValue("E", 2, "%PATH%")));
  EXPECT_TRUE(listValues(Hive::LocalMachine, kControls).empty());
}

TEST_F(Registry, InjectedWriteFaultsLeaveTheOldState) {
  ASSERT_TRUE(writeText(kControls, "ECRType", "CORVO"));
  // The count says which coming write fails: 1 is the very next. The fault is armed after the good
  // write above so that it hits the update.
  fault::failNth(fault::Site::RegistryWrite, 1);
  EXPECT_FALSE(writeText(kControls, "ECRType", "PRT_F"));
  std::string out;
  ASSERT_TRUE(readText(kControls, "ECRType", out));
  EXPECT_EQ(out, "CORVO");

  fault::failNth(fault::Site::RegistryWrite, 1);
  // Three keys would be needed here. The failure must undo the whole call, not just the part it
  // struck.
  EXPECT_FALSE(createKey(Hive::LocalMachine, "New\\Deep\\Key"));
  EXPECT_FALSE(keyExists(Hive::LocalMachine, "New"));  // no parent left behind

  fault::failNth(fault::Site::RegistryWrite, 1);
  EXPECT_FALSE(deleteKey(Hive::LocalMachine, kMain));
  EXPECT_TRUE(keyExists(Hive::LocalMachine, kControls));

  fault::failNth(fault::Site::RegistryWrite, 2);  // the second write fails, the first lands
  EXPECT_TRUE(writeNumber(kControls, "VokTimeout", 5000));
  EXPECT_FALSE(writeNumber(kControls, "FiscalTimeout", 9000));
  // The same call succeeds on a second try: the fault fires once and is then spent.
  EXPECT_TRUE(writeNumber(kControls, "FiscalTimeout", 9000));
}

TEST_F(Registry, TransactionsLandWhole) {
  {
    Transaction t;
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(createKey(Hive::LocalMachine, "T\\One"));
    ASSERT_TRUE(setValue(Hive::LocalMachine, "T\\One", textValue("a", "1")));
    EXPECT_TRUE(keyExists(Hive::LocalMachine, "T\\One"));  // its own changes are visible
  }                                                        // no commit: rolled back
  EXPECT_FALSE(keyExists(Hive::LocalMachine, "T"));

  {
    Transaction outer;
    ASSERT_TRUE(createKey(Hive::LocalMachine, "T"));
    {
      Transaction inner;
      ASSERT_TRUE(inner.ok());
      ASSERT_TRUE(setValue(Hive::LocalMachine, "T", textValue("a", "1")));
      // The inner commit does not make the change durable by itself. It lets the outer transaction
      // go on, and the outer commit writes both the key and this value.
      EXPECT_TRUE(inner.commit());
    }
    fault::failNth(fault::Site::RegistryWrite, 1);  // this write is undone alone
    EXPECT_FALSE(setValue(Hive::LocalMachine, "T", textValue("b", "2")));
    EXPECT_TRUE(outer.commit());
  }
  // The value from the inner scope landed although a later write in the same transaction failed.
  EXPECT_EQ(getValue(Hive::LocalMachine, "T", "a")->data, "1");
  EXPECT_FALSE(getValue(Hive::LocalMachine, "T", "b").has_value());

  {
    Transaction outer;
    // Succeeds inside the transaction, yet must vanish with it: the value has to read "1" again at
    // the end.
    ASSERT_TRUE(setValue(Hive::LocalMachine, "T", textValue("a", "changed")));
    { Transaction inner; }  // ended without commit: the whole is abandoned
    EXPECT_FALSE(outer.commit());
  }
  EXPECT_EQ(getValue(Hive::LocalMachine, "T", "a")->data, "1");
}

// Inside a Transaction a read sees its own changes; once rolled back, no read keeps them.
TEST_F(Registry, ReadsInsideATransactionLeaveNothingBehindItsRollback) {
  ASSERT_TRUE(writeText(kControls, "ECRType", "CORVO"));
  std::string text;
  // Puts "CORVO" in the cache before the transaction starts, so a stale entry could show up in the
  // reads that follow.
  ASSERT_TRUE(readText(kControls, "ECRType", text));
  // The rollback round runs first because it must leave "CORVO" behind; the commit round then
  // changes the value for good.
  for (const bool commit : {false, true}) {
    {
      Transaction t;
      ASSERT_TRUE(writeText(kControls, "ECRType", "PASSERO"));
      ASSERT_TRUE(readText(kControls, "ECRType", text));
      EXPECT_EQ(text, "PASSERO");
      if (commit) {
        ASSERT_TRUE(t.commit());
      }
    }
    // Read after the transaction object is gone. After a rollback, a cached "PASSERO" from inside
    // it would fail here.
    ASSERT_TRUE(readText(kControls, "ECRType", text));
    EXPECT_EQ(text, commit ? "PASSERO" : "CORVO") << (commit ? "committed" : "rolled back");
  }
}

TEST_F(Registry, TwoProcessesWritingAtOnceBothLand) {
  constexpr int kWrites = 50;
  ASSERT_TRUE(writeText(kControls, "Before", "fork"));  // the parent's connection is in use
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // A failed assertion in the child would not reach the parent's test run, so the child counts
    // its failures and reports them through its exit code. _exit ends it without running the
    // destructors of the objects copied from the parent.
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        const std::string name = "P" + std::to_string(child) + "_" + std::to_string(i);
        // Child and index together give a distinct number, for example 1049 for the last write of
        // child 1, so a mixed-up value is noticed.
        failures += writeNumber(kControls, name, static_cast<uint32_t>(child * 1000 + i)) ? 0 : 1;
        uint32_t back = 0;
        failures +=
            readNumber(kControls, name, back) && back == static_cast<uint32_t>(child * 1000 + i)
                ? 0
                : 1;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    // If waitpid fails, the status stays -1, which does not count as a normal exit, so the check
    // below fails instead of passing by accident.
    int status = -1;
    const uint32_t start = clock::tickCount();
    pid_t r = 0;
    // With WNOHANG a result of 0 means the child still runs. Polling with a limit of 60 s keeps a
    // deadlock between the writers from hanging the test run.
    while ((r = ::waitpid(pid, &status, WNOHANG)) == 0 && clock::ticksSince(start) < 60000) {
      clock::sleepMs(10);
    }
    if (r == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "writer did not finish";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int child = 0; child < 2; ++child) {
    for (int i = 0; i < kWrites; ++i) {
      uint32_t n = 0;
      // Written as "P", read as "p": the lookup must ignore case for values from another process
      // too.
      const std::string name = "p" + std::to_string(child) + "_" + std::to_string(i);
      ASSERT_TRUE(readNumber(kControls, name, n)) << name;
      EXPECT_EQ(n, static_cast<uint32_t>(child * 1000 + i));
    }
  }
  // The one value the parent wrote before the fork plus 50 from each child, 101 in all. A lost or
  // doubled write changes the count.
  EXPECT_EQ(enumValues(kControls).size(), 1u + 2 * kWrites);
}

TEST_F(Registry, ThreadsUseTheStoreAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kWrites = 30;
  std::vector<std::thread> threads;
  // One slot per thread, and the slots are read after the joins, so no lock is needed.
  std::array<int, kThreads> failures{};
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop changes it while earlier threads are still
    // running.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kWrites; ++i) {
        const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
        if (!writeText(kControls, name, name)) ++failures[t];
        std::string back;
        if (!readText(kControls, name, back) || back != name) ++failures[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  EXPECT_EQ(enumValues(kControls).size(), static_cast<size_t>(kThreads * kWrites));
}

// Runs fn on a connection of its own: another thread, or a forked process. The result is fn's.
bool inOtherThread(const std::function<bool()>& fn) {
  bool ok = false;
  // Joined before returning, so the result is complete and the change is over when the caller
  // reads next.
  std::thread([&] { ok = fn(); }).join();
  return ok;
}

bool inOtherProcess(const std::function<bool()>& fn) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  // The exit code is all that comes back: fn has to report through its result, and what it changes
  // in captured variables stays in the child.
  if (pid == 0) ::_exit(fn() ? 0 : 1);
  int status = -1;
  const uint32_t start = clock::tickCount();
  pid_t r = 0;
  // Gives the child 30 s; after that it is killed and reaped, and the call counts as failed.
  while ((r = ::waitpid(pid, &status, WNOHANG)) == 0 && clock::ticksSince(start) < 30000) {
    clock::sleepMs(2);
  }
  if (r == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads are cached per connection; a change committed elsewhere is seen by the very next read.
TEST_F(Registry, AChangeCommittedElsewhereIsReadRightAfter) {
  const std::string sub = std::string(kControls) + "\\Sub";
  struct Case {
    const char* what;
    std::function<bool()> change;
    std::optional<Value> expected;  // getValue(sub, "V") afterwards
  };
  // The changes cover the ways a cached value can go out of date: new text, another kind, the
  // value deleted, and its whole key deleted. The last two expect no value at all.
  const Case cases[] = {
      {"REG_SZ", [&] { return writeText(sub, "v", "new"); }, textValue("V", "new")},
      {"REG_DWORD", [&] { return writeNumber(sub, "V", 7); }, numberValue("V", 7)},
      {"REG_BINARY",
       [&] {
         return setValue(Hive::LocalMachine, sub, rawValue("V", kBinary, std::string("\1\0\2", 3)));
       },
       rawValue("V", kBinary, std::string("\1\0\2", 3))},
      {"REG_MULTI_SZ",
       [&] {
         return setValue(Hive::LocalMachine, sub, multiValue("V", {"a", "b"}));
       },
       multiValue("V", {"a", "b"})},
      {"deleted value", [&] { return deleteValue(Hive::LocalMachine, sub, "V"); }, std::nullopt},
      {"deleted key", [&] { return deleteKey(Hive::LocalMachine, sub); }, std::nullopt},
  };
  using Runner = bool (*)(const std::function<bool()>&);
  for (const auto& [where, run] : {std::pair<const char*, Runner>{"thread", inOtherThread},
                                   std::pair<const char*, Runner>{"process", inOtherProcess}}) {
    for (const Case& c : cases) {
      // The key is made again for every case because a case may delete it and the loop removes it
      // at its end.
      ASSERT_TRUE(createKey(Hive::LocalMachine, sub));
      ASSERT_TRUE(writeText(sub, "V", "old"));
      std::string text;
      ASSERT_TRUE(readText(sub, "V", text));  // cached now, in both spellings
      ASSERT_TRUE(getValue(Hive::LocalMachine, sub, "v").has_value());
      ASSERT_TRUE(run(c.change)) << where << ": " << c.what;
      // Asked for as "v" although created as "V". The name that comes back must still be "V", also
      // in the case that wrote through "v".
      const std::optional<Value> now = getValue(Hive::LocalMachine, sub, "v");
      ASSERT_EQ(now.has_value(), c.expected.has_value()) << where << ": " << c.what;
      if (now) {
        EXPECT_EQ(now->name, c.expected->name) << where << ": " << c.what;
        EXPECT_EQ(now->kind, c.expected->kind) << where << ": " << c.what;
        EXPECT_EQ(now->data, c.expected->data) << where << ": " << c.what;
      }
      // readText is called with its default kinds, so REG_SZ alone counts as text here; for the
      // other kinds it must fail and empty the output.
      const bool isText = c.expected && c.expected->kind == kSz;
      EXPECT_EQ(readText(sub, "V", text), isText) << where << ": " << c.what;
      EXPECT_EQ(text, isText ? c.expected->data : "") << where << ": " << c.what;
      uint32_t n = 0;
      // Only the REG_DWORD case yields a number. In the others readNumber must return false and
      // leave 0.
      const std::optional<uint32_t> number = c.expected ? dwordOf(*c.expected) : std::nullopt;
      EXPECT_EQ(readNumber(sub, "V", n), number.has_value()) << where << ": " << c.what;
      EXPECT_EQ(n, number.value_or(0)) << where << ": " << c.what;
      (void)deleteKey(Hive::LocalMachine, sub);
    }
  }
}

// A writer that is not this program (the sqlite3 shell, say) is seen as soon as it commits.
TEST_F(Registry, AForeignWriterIsReadRightAfterItCommits) {
  ASSERT_TRUE(writeText(kControls, "ECRType", "CORVO"));
  std::string text;
  ASSERT_TRUE(readText(kControls, "ECRType", text));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(storePath().c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  // The fold column holds the name in lower case, which is how lookups ignore case. The casts
  // matter: SQLite never treats a TEXT value as equal to a BLOB, so a plain string would match no
  // row.
  EXPECT_EQ(
      sqlite3_exec(
          db, "UPDATE vals SET data=CAST('PASSERO' AS BLOB) WHERE fold=CAST('ecrtype' AS BLOB)",
          nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(readText(kControls, "ECRType", text));
  EXPECT_EQ(text, "PASSERO");
}

// Inside a ReadScope the store is checked once, at its first read: what another process
// committed before the scope (or a nested one) began is read in it, what it committed during the
// scope is read right after, and this thread's own changes are read back at once.
TEST_F(Registry, AReadScopeReadsWhatWasCommittedBeforeItAndItsOwnChanges) {
  const auto elsewhere = [](const char* text) {
    return inOtherProcess([text] { return writeText(kControls, "ECRType", text); });
  };
  // A failed read empties the text, so a missing value shows up as "" in the comparisons.
  const auto current = [] {
    std::string text;
    (void)readText(kControls, "ECRType", text);
    return text;
  };
  ASSERT_TRUE(writeText(kControls, "ECRType", "CORVO"));
  ASSERT_EQ(current(), "CORVO");  // cached now
  {
    ASSERT_TRUE(elsewhere("PASSERO"));
    // Stored by another process and not read before the scope, so the later read of it has no
    // older cached value to fall back on.
    ASSERT_TRUE(inOtherProcess([] { return writeNumber(kControls, "NumRetryCmd", 5); }));
    ReadScope request;
    EXPECT_EQ(current(), "PASSERO");  // committed before the scope
    {
      // Committed while the outer scope lives but before the inner one exists. The inner scope's
      // own first read must look at the store again to find it.
      ASSERT_TRUE(elsewhere("MERLO"));
      ReadScope inner;
      EXPECT_EQ(current(), "MERLO");  // committed before the nested scope
    }
    ASSERT_TRUE(writeText(kControls, "ECRType", "FALCO"));
    EXPECT_EQ(current(), "FALCO");  // this thread's own change
    uint32_t n = 0;
    EXPECT_TRUE(readNumber(kControls, "NumRetryCmd", n));  // first read after the scope's check
    EXPECT_EQ(n, 5u);
    // Deliberately not read inside the scope, where the older value would be allowed too; the
    // check comes after the scope has ended.
    ASSERT_TRUE(elsewhere("GUFO"));
  }
  EXPECT_EQ(current(), "GUFO");  // committed during the scope: read right after it
}

// Runs one statement on a connection of the caller's own, outside the registry.
bool execOnStore(const char* sql) {
  sqlite3* db = nullptr;
  // SQLite usually hands out a connection object even when opening fails, so the close below runs
  // whatever the result was.
  bool ok = sqlite3_open(storePath().c_str(), &db) == SQLITE_OK;
  sqlite3_busy_timeout(db, 10000);
  ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

std::string currentEcrType() {
  std::string text;
  (void)readText(kControls, "ECRType", text);
  return text;
}

// The store is looked at without a transaction while nobody committed: a commit elsewhere is
// read next, also when the WAL was checkpointed and restarted in between and the new commit is
// of the same size as the last one seen (so the log's length alone would not tell).
TEST_F(Registry, ACommitAfterTheLogRestartedIsReadNext) {
  // Returns a function that first empties the log into the database, then writes. The text is kept
  // as a pointer, which is fine for the string literals passed here.
  const auto restartThenWrite = [](const char* text) {
    return [text] {
      return execOnStore("PRAGMA wal_checkpoint(TRUNCATE)") &&
             writeText(kControls, "ECRType", text);
    };
  };
  using Runner = bool (*)(const std::function<bool()>&);
  for (const auto& [where, run] : {std::pair<const char*, Runner>{"thread", inOtherThread},
                                   std::pair<const char*, Runner>{"process", inOtherProcess}}) {
    ASSERT_TRUE(run(restartThenWrite("CORVO"))) << where;
    EXPECT_EQ(currentEcrType(), "CORVO") << where;
    EXPECT_EQ(currentEcrType(), "CORVO") << where;  // served from the cache
    // "MERLO" has as many letters as "CORVO", so the restarted log grows to the same length as
    // before.
    ASSERT_TRUE(run(restartThenWrite("MERLO"))) << where;
    EXPECT_EQ(currentEcrType(), "MERLO") << where;
    // A checkpoint on its own moves pages but changes no value, so the read after it must still
    // give "MERLO".
    ASSERT_TRUE(run([] { return execOnStore("PRAGMA wal_checkpoint(TRUNCATE)"); })) << where;
    EXPECT_EQ(currentEcrType(), "MERLO") << where;
    // Here the checkpoint and the write are separate steps with a read between them, so the reader
    // has already looked at the emptied log.
    ASSERT_TRUE(run([] { return writeText(kControls, "ECRType", "GUFO"); })) << where;
    EXPECT_EQ(currentEcrType(), "GUFO") << where;
  }
}

// The store's shared-memory file goes when its last connection closes and is made anew by the
// next one: a connection opened on the new file follows the commits made afterwards.
TEST_F(Registry, ReadsFollowCommitsAfterTheSharedMemoryFileIsMadeAnew) {
  const std::string path = storePath();
  // Another process writes, then closes its connection (moved to a store it may not create).
  const auto writeElsewhere = [&path](const char* text) {
    return inOtherProcess([&path, text] {
      ::setenv("VOK_REGISTRY", path.c_str(), 1);
      environmentChanged();
      const bool written = writeText(kControls, "ECRType", text);
      // Applies to the forked child alone, so the parent can still create stores.
      forbidCreation();
      ::setenv("VOK_REGISTRY", (path + ".none").c_str(), 1);
      environmentChanged();
      // The keyExists call does the work: it makes the child leave the first store for a path with
      // no file, which closes its connection. It must find nothing there.
      return written && !keyExists(Hive::LocalMachine, kControls);
    });
  };
  ASSERT_TRUE(writeText(kControls, "ECRType", "CORVO"));
  ASSERT_EQ(currentEcrType(), "CORVO");
  {
    testing::ScopedRegistry other;  // this thread's connection leaves the store
    // The switch takes place on the next call, so this read is what makes the thread let go of the
    // first store. Without it the shared-memory file would stay in use.
    EXPECT_EQ(currentEcrType(), "");
    ASSERT_TRUE(writeElsewhere("PASSERO"));  // the store's last connection closes
    // SQLite removes this file when the last connection closes, so its absence proves that nobody
    // holds the store and that the next opening makes a new one.
    ASSERT_FALSE(fs::exists(path + "-shm"));
  }
  EXPECT_EQ(currentEcrType(), "PASSERO");
  // The parent now has a connection open on the new file, so from here on the commits must be
  // noticed through that file and not by reopening.
  ASSERT_TRUE(writeElsewhere("MERLO"));
  EXPECT_EQ(currentEcrType(), "MERLO");
  EXPECT_EQ(currentEcrType(), "MERLO");
  ASSERT_TRUE(writeElsewhere("GUFO"));
  EXPECT_EQ(currentEcrType(), "GUFO");
}

// A read cached from one store is not served once VOK_REGISTRY names another, nor after coming
// back (the other store's value is not kept for the first).
TEST_F(Registry, AStoreReplacedByChangingVokRegistryIsReadAfresh) {
  ASSERT_TRUE(writeText(kControls, "ECRType", "CORVO"));
  std::string text;
  ASSERT_TRUE(readText(kControls, "ECRType", text));
  {
    testing::ScopedRegistry other;
    // The other store is empty, so a hit here could only come from the first store's cache.
    EXPECT_FALSE(readText(kControls, "ECRType", text));
    ASSERT_TRUE(createKey(Hive::LocalMachine, kControls));
    ASSERT_TRUE(writeText(kControls, "ECRType", "PASSERO"));
    ASSERT_TRUE(readText(kControls, "ECRType", text));
    EXPECT_EQ(text, "PASSERO");
  }
  // Back on the first store: "PASSERO" here would mean that the other store's cached value had
  // survived the switch.
  ASSERT_TRUE(readText(kControls, "ECRType", text));
  EXPECT_EQ(text, "CORVO");
}

// Readers on their own threads while another thread counts up: no reader ever goes back, and
// each sees the last count once the writer is done.
TEST_F(Registry, ReadersFollowAWriterOnAnotherThread) {
  constexpr uint32_t kCount = 60;
  constexpr int kReaders = 3;
  ASSERT_TRUE(writeNumber(kControls, "Count", 0));
  std::atomic<bool> writerDone{false};
  std::array<int, kReaders> failures{};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([r, &failures, &writerDone] {
      uint32_t last = 0;
      bool finalRound = false;
      // Bounded by time, not by rounds: a cached read takes nanoseconds, a commit milliseconds.
      const uint32_t start = clock::tickCount();
      while (!finalRound && clock::ticksSince(start) < 30000) {
        // Taken before the read, not after. When it is true, the read below starts after the
        // writer's last commit and must return the final count.
        finalRound = writerDone.load();
        uint32_t n = 0;
        // A number lower than the last one seen means the reader went back to an older state,
        // which counts as a failure like a failed read does.
        if (!readNumber(kControls, "Count", n) || n < last) ++failures[r];
        last = n;
      }
      // Also catches a reader that ran out of time before its final round, unless it had already
      // seen the last count.
      if (last != kCount) ++failures[r];
    });
  }
  std::thread writer([&writerDone] {
    // A failed write is not reported here. If the last one fails, the readers never reach 60 and
    // report it themselves.
    for (uint32_t i = 1; i <= kCount; ++i) (void)writeNumber(kControls, "Count", i);
    writerDone = true;
  });
  writer.join();
  for (std::thread& th : readers) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST_F(Registry, AFileThatIsNoDatabaseReadsAsEmpty) {
  testing::TempDir dir;
  const std::string path = dir.file("garbage.db");
  // 4096 bytes of 'x' carry no SQLite header, so the file is there and readable but is not a
  // database.
  ASSERT_TRUE(fs::writeFileAtomic(path, std::string(4096, 'x')));
  testing::ScopedEnv env("VOK_REGISTRY", path);
  std::string out = "stale";
  EXPECT_FALSE(readText(kControls, "ECRType", out));
  EXPECT_EQ(out, "");
  // Creation must fail as well: a foreign file is neither replaced nor laid out as a new store.
  EXPECT_FALSE(createKey(Hive::LocalMachine, "A"));
  EXPECT_TRUE(listSubkeys(Hive::LocalMachine, "").empty());
  // A transaction that could not begin reports it through ok(), and its commit() fails too, so a
  // caller that checks just the commit still learns of it.
  Transaction t;
  EXPECT_FALSE(t.ok());
  EXPECT_FALSE(t.commit());
}

}  // namespace
}  // namespace vok::reg
