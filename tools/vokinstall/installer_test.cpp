// Runs the real vokinstall into temporary folders with a private registry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "devices/sim/class_ids.h"
#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "server/base/log/log.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawn hands the child the
// variables that the tests have set with ScopedEnv.
extern char** environ;

namespace vok::install {
namespace {

namespace stdfs = std::filesystem;
using reg::Hive;

// A status of -1 means that the program did not start, was ended by a signal or ran out of time.
struct RunResult {
  int status = -1;
  std::string output;  // standard output and standard error
};

// Starts a program with its output in a file and waits for it, at most 60 s.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& outputFile) {
  std::vector<char*> argv;
  std::string argv0 = program;
  argv.push_back(argv0.data());
  // posix_spawn takes pointers to writable characters, hence the copies. The vector is complete
  // before any pointer is taken and must not grow afterwards: moving a short string would leave
  // its pointer dangling.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // Must follow the open above: descriptor 2 becomes a copy of what descriptor 1 is at that
  // moment, so both streams share one file and one position.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  RunResult result;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int wstatus = 0;
  // With WNOHANG the result is 0 as long as the child runs; its pid, or -1 on an error, ends the
  // loop.
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      ADD_FAILURE() << program << " did not end in time";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  // Read after the program has ended, so the text is complete. A run that timed out returns
  // earlier, with an empty output.
  fs::readFile(outputFile, result.output);
  return result;
}

// Everything a run could change in a tree: kind, mode, content, link target, and the inode
// and modification time (a rewrite with the same bytes still shows).
std::map<std::string, std::string> treeSnapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  // The iterator does not descend through links to folders, so VOKIN appears as a link and the
  // files behind it are not listed a second time.
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    if (S_ISLNK(st.st_mode)) {
      state += " -> " + stdfs::read_symlink(entry.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      std::string data;
      fs::readFile(entry.path().string(), data);
      state += " " + data;
    }
    // Keyed by the path relative to root; the root folder itself has no entry.
    out[stdfs::relative(entry.path(), root).string()] = state;
  }
  return out;
}

// Adds the key, its values and, by recursion, everything below it to out. An empty key means the
// top of the hive.
void dumpKey(Hive hive, const std::string& key, std::map<std::string, std::string>& out) {
  const std::string prefix = (hive == Hive::LocalMachine ? "HKLM\\" : "HKCR\\") + key;
  out[prefix] = "(key)";
  for (const reg::Value& v : reg::listValues(hive, key)) {
    // The kind is stored with the data, so a value rewritten with another type shows up as a
    // change.
    out[prefix + "\\" + v.name] = std::to_string(v.kind) + ":" + v.data;
  }
  for (const std::string& sub : reg::listSubkeys(hive, key)) {
    // Below the top of the hive there is no parent name to join; a leading backslash would name a
    // different key.
    dumpKey(hive, key.empty() ? sub : key + "\\" + sub, out);
  }
}

std::map<std::string, std::string> registrySnapshot() {
  std::map<std::string, std::string> out;
  dumpKey(Hive::LocalMachine, "", out);
  dumpKey(Hive::ClassesRoot, "", out);
  return out;
}

// Runs the installer as a separate process and then reads its result in this one, through config
// and reg, on a registry set up for the test alone. The scoped members change the environment,
// which the child inherits from runProgram.
class InstallerTest : public ::testing::Test {
 protected:
  RunResult install(std::vector<std::string> args) {
    // The same file serves every run of a test: it is truncated at each start, and the text of
    // earlier runs is already held in their RunResult.
    return runProgram(std::string(VOK_BIN_DIR) + "/vokinstall", args, dir_.file("output.txt"));
  }
  RunResult installInto(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--root", root_};
    args.insert(args.end(), more.begin(), more.end());
    RunResult r = install(args);
    // Not fatal, so the caller goes on; a test that must stop on failure calls install and asserts
    // the status itself.
    EXPECT_EQ(r.status, 0) << r.output;
    return r;
  }
  static std::string text(std::string_view key, std::string_view name) {
    const auto v = reg::getValue(Hive::LocalMachine, key, name);
    return v ? v->data : "<missing>";
  }

  testing::TempDir dir_;
  testing::ScopedRegistry registry_;
  testing::ScopedEnv runtime_{"VOK_RUNTIME_DIR", dir_.file("run")};
  testing::ScopedEnv english_{"LC_ALL", "C"};  // the messages checked are the English ones
  std::string root_ = dir_.file("root");
};

TEST_F(InstallerTest, ABadCommandLineIsRefusedInTheUsersLanguage) {
  const RunResult english = install({"--bogus"});
  EXPECT_EQ(english.status, 2);
  EXPECT_NE(english.output.find("unknown argument: --bogus"), std::string::npos) << english.output;
  // The refusal must come before any work on the tree.
  EXPECT_FALSE(fs::exists(root_));
  // Overrides the English setting of the fixture for the rest of this test; the runs below inherit
  // it.
  testing::ScopedEnv italian("LC_ALL", "it_IT.UTF-8");
  const RunResult missing = install({"--root"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("--root vuole una cartella"), std::string::npos) << missing.output;
  const RunResult help = install({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Esempi:"), std::string::npos) << help.output;
}

// Follows a first installation the way the server would use it: the tree, the settings, the way
// from a control's number to its library, and finally the log.
TEST_F(InstallerTest, FreshInstallYieldsATreeAndRegistryTheServerCanStartOn) {
  installInto();
  const std::string io = root_ + "/io";
  // The registry names the tree.
  EXPECT_EQ(config::root(), root_);
  EXPECT_EQ(config::ioRoot(), io);
  for (const char* folder : {"IN", "OUT", "TEMP"}) EXPECT_TRUE(fs::isDirectory(io + "/" + folder));
  EXPECT_EQ(stdfs::read_symlink(root_ + "/VOKIN").string(), io + "/IN");
  EXPECT_EQ(stdfs::read_symlink(root_ + "/VOKOUT").string(), io + "/OUT");
  EXPECT_TRUE(fs::exists(config::listIni()));
  // Just the folder of this file is required here, not the file itself.
  EXPECT_TRUE(fs::isDirectory(std::string(fs::dirName(config::ini()))));
  EXPECT_TRUE(fs::exists(root_ + "/" + config::ioDtdFile()));
  EXPECT_TRUE(fs::exists(root_ + "/" + config::dictionaryIniFile()));
  // A name is enough: the compiled dictionary is made by the translator, not by the installation.
  EXPECT_FALSE(config::dictionaryDicFile().empty());
  EXPECT_TRUE(fs::exists(root_ + "/VOKMessage.dat"));
  EXPECT_TRUE(fs::exists(root_ + "/help/vokserver_home.htm"));
  for (const std::string& script : {config::ioBatchFile(), config::ioClearFile()}) {
    // Asks for the execute permission itself, since the scripts are started as programs.
    EXPECT_EQ(::access((root_ + "/" + script).c_str(), X_OK), 0) << script;
  }
  for (const char* name : {"DEFCorvo.ini", "DEFPJ.ini", "DEFEJ.ini", "DEFAstraJet.ini",
                           "DEFAstra.ini", "DEFGen.ini", "Test-Corvo.xml", "Test-PJ.xml",
                           "Test-EJ.xml", "Test-AstraJet.xml", "Test-Astra.xml", "Test-gen.xml"}) {
    EXPECT_TRUE(fs::exists(root_ + "/Template/" + name)) << name;
  }
  EXPECT_EQ(profile::getInt(config::listIni(), "COMPONENT", "NUMBER", 0), 17);

  // Working defaults for the simulated register.
  EXPECT_EQ(config::network(), 1u);
  EXPECT_EQ(config::portNumber(), 2001u);
  EXPECT_EQ(config::remotePortNumber(), 2001);
  EXPECT_GT(config::localPortNumber(), 0);
  EXPECT_TRUE(config::useLog());
  EXPECT_EQ(config::debugLevel(), 1);
  EXPECT_FALSE(config::ioRootChange());
  EXPECT_GE(config::fiscalTimeout(), 6000u);
  EXPECT_GE(config::vokTimeout(), 3000u);
  // Tested as a bound, so that the default may change as long as it stays within the limit.
  EXPECT_LE(config::numRetryCmd(), config::limits::kNumRetryCmdMax);
  EXPECT_NE(config::badgeComm(), 0u);
  EXPECT_TRUE(config::useCtrl(6));  // the badge reader is used exactly when BadgeCOMM is not 0
  // The printer and the badge reader must not be given the same port number.
  EXPECT_NE(config::printerPortDigit(), static_cast<int32_t>(config::badgeComm()));
  EXPECT_FALSE(config::serialPorts().empty());
  EXPECT_FALSE(config::computerName().empty());

  // Every control is found by its ProgID, down to the plugin's file next to the programs.
  const std::string libDir = stdfs::weakly_canonical(VOK_LIB_DIR).string();
  // Each step feeds the next: control number to ProgID, ProgID to class id, class id to library
  // file. A break at any point would leave the control without its plugin.
  for (int n = 0; n < 16; ++n) {
    SCOPED_TRACE(n);
    const std::string progId = config::ctrlProgId(n);
    EXPECT_EQ(progId, sim::kSimControlClasses[static_cast<size_t>(n)].progId);
    // Control 9 is the one of the sixteen that is switched off by default.
    EXPECT_EQ(config::useCtrl(n), n != 9);
    const std::string classId = config::classIdOfProgId(progId);
    // The table in class_ids.h holds the ids without braces, the registry with them.
    EXPECT_EQ(classId,
              "{" + std::string(sim::kSimControlClasses[static_cast<size_t>(n)].classId) + "}");
    EXPECT_EQ(config::inprocServerOfClassId(classId), libDir + "/libvoksim.so");
  }
  // This class is not among the sixteen of the loop and lives in a library of its own.
  EXPECT_EQ(config::inprocServerOfClassId(config::classIdOfProgId("VOKMI.VOKMIControl")),
            libDir + "/libvokmi.so");

  // The server log opens on this registry.
  log::ServerLog serverLog;
  ASSERT_TRUE(serverLog.OpenLog());
  EXPECT_EQ(serverLog.WriteLog("Start load component application", 1), 1);
  serverLog.CloseLog();
  std::string logText;
  ASSERT_TRUE(fs::readFile(config::fileLog(), logText));
  // rfind with position 0 can match at the very start only, so this tests the beginning of the
  // text.
  EXPECT_EQ(logText.rfind("//START-BLOCK [0]: ", 0), 0u);
  // The first block was written with number 0, and the registry already holds the number for the
  // next one.
  EXPECT_EQ(config::blockId(), 1u);
}

TEST_F(InstallerTest, SecondRunChangesNothing) {
  installInto();
  // Taken after the first run. Because inode and modification time are part of it, a file
  // rewritten with equal bytes would make the comparison below fail.
  const auto tree = treeSnapshot(root_);
  const auto registry = registrySnapshot();
  const RunResult again = installInto();
  EXPECT_NE(again.output.find("nothing to change"), std::string::npos) << again.output;
  EXPECT_EQ(treeSnapshot(root_), tree);
  EXPECT_EQ(registrySnapshot(), registry);
  // Without --root the installation is found through the registry.
  const RunResult found = install({});
  EXPECT_EQ(found.status, 0) << found.output;
  EXPECT_NE(found.output.find("nothing to change"), std::string::npos) << found.output;
  EXPECT_EQ(treeSnapshot(root_), tree);
  EXPECT_EQ(registrySnapshot(), registry);
}

TEST_F(InstallerTest, ExistingValuesStayAndResetRewritesTheDefaults) {
  installInto();
  // These three differ from what a fresh installation writes, so a later run that touched them
  // would be noticed.
  config::setNumRetryCmd(4);
  config::setUseLog(false);
  config::setBlockId(17);
  // A deleted value counts as missing and is written again without --reset, unlike a changed one.
  reg::deleteValue(Hive::LocalMachine, config::key::kControls, config::name::kVokTimeout);
  const std::string dictionary = root_ + "/VOKDictionary.ini";
  const std::string compiled = root_ + "/VOKDictionary.dic";
  ASSERT_TRUE(fs::writeFileAtomic(dictionary, "[TAG]\r\nnTag=0\r\n"));
  // Stands in for the translator's output. It may stay as long as the dictionary source is not
  // rewritten, and must go as soon as it is.
  ASSERT_TRUE(fs::writeFileAtomic(compiled, "compiled"));
  ASSERT_TRUE(fs::removeFile(root_ + "/Template/DEFEJ.ini"));
  // This file belongs to the program, so even a plain run puts the shipped content back.
  ASSERT_TRUE(fs::writeFileAtomic(root_ + "/VOKMessage.dat", "edited"));
  ::chmod((root_ + "/VOKClear.sh").c_str(), 0644);

  installInto();
  // The stored 4 equals neither the new default, 2, nor the previous one, also 2, so shouldWrite
  // leaves it alone.
  EXPECT_EQ(config::numRetryCmd(), 4u);
  EXPECT_FALSE(config::useLog());
  EXPECT_EQ(config::vokTimeout(), 3000u);  // missing again: written
  std::string data;
  ASSERT_TRUE(fs::readFile(dictionary, data));
  EXPECT_EQ(data, "[TAG]\r\nnTag=0\r\n");  // the administrator's file stays
  EXPECT_TRUE(fs::exists(compiled));
  EXPECT_TRUE(fs::exists(root_ + "/Template/DEFEJ.ini"));  // program files come back
  ASSERT_TRUE(fs::readFile(root_ + "/VOKMessage.dat", data));
  EXPECT_NE(data, "edited");
  // The content of the script was unchanged; the mode is compared separately and repaired.
  EXPECT_EQ(::access((root_ + "/VOKClear.sh").c_str(), X_OK), 0);

  installInto({"--reset"});
  // With --reset it no longer matters whether the value had been changed: a setting that differs
  // from its default is rewritten.
  EXPECT_EQ(config::numRetryCmd(), 2u);
  EXPECT_TRUE(config::useLog());
  EXPECT_EQ(config::blockId(), 17u);  // the logger's own counter is not a setting
  ASSERT_TRUE(fs::readFile(dictionary, data));
  EXPECT_NE(data.find("E_PAYMENT"), std::string::npos);
  EXPECT_FALSE(fs::exists(compiled));  // rebuilt by the translator from the new source
}

TEST_F(InstallerTest, MovedRootTakesTheDefaultsAlongAndKeepsTheChosenOnes) {
  installInto();
  const std::string customLog = dir_.file("elsewhere.log");
  // A path outside the old root matches no default, which marks it as chosen by the administrator.
  config::setFileLog(customLog);
  const std::string newRoot = dir_.file("moved");
  const RunResult r = install({"--root", newRoot});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(config::root(), newRoot);
  EXPECT_EQ(config::ioRoot(), newRoot + "/io");
  // These values still held their defaults under the old root, so they are recognised and
  // rewritten for the new one.
  EXPECT_EQ(config::ini(), newRoot + "/VOKEcr.ini");
  EXPECT_EQ(config::listIni(), newRoot + "/VOKComponents.ini");
  EXPECT_EQ(config::folderArchive(), newRoot + "/log/archive");
  EXPECT_EQ(config::fileLog(), customLog);
  // Made anew under the new root; the installer creates and writes there and does not move the old
  // tree.
  EXPECT_TRUE(fs::isDirectory(newRoot + "/io/IN"));

  // An IORoot of the administrator's choice stays when the root moves again.
  const std::string io = dir_.file("exchange");
  // Without --root the root comes from the registry, here newRoot, so this run changes the
  // exchange folder alone and turns the existing links to it.
  ASSERT_EQ(install({"--io", io}).status, 0);
  EXPECT_EQ(config::ioRoot(), io);
  EXPECT_EQ(stdfs::read_symlink(newRoot + "/VOKIN").string(), io + "/IN");
  const std::string third = dir_.file("third");
  ASSERT_EQ(install({"--root", third}).status, 0);
  // The previous IORoot was not newRoot + "/io", so it counts as chosen and does not follow.
  EXPECT_EQ(config::ioRoot(), io);
}

TEST_F(InstallerTest, DefaultRootIsUnderXdgDataHome) {
  // The registry names no root yet and --root is absent, which leaves defaultRoot() to decide; the
  // child reads this variable.
  testing::ScopedEnv data("XDG_DATA_HOME", dir_.file("xdg"));
  const RunResult r = install({});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(config::root(), dir_.file("xdg") + "/vok");
  EXPECT_EQ(config::ioRoot(), dir_.file("xdg") + "/vok/io");
  EXPECT_TRUE(fs::exists(dir_.file("xdg") + "/vok/Template/DEFGen.ini"));
}

TEST_F(InstallerTest, BadCommandLinesAndFoldersAreRefused) {
  const std::vector<std::vector<std::string>> usage = {
      {"--frobnicate"}, {"--root"}, {"--root="}, {"extra"}, {"--io"}};
  for (const auto& args : usage) {
    SCOPED_TRACE(args[0]);
    const RunResult r = install(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("Try 'vokinstall --help'"), std::string::npos) << r.output;
  }
  // 5 + 200 = 205 characters, over the limit of 127.
  const RunResult tooLong = install({"--root", "/tmp/" + std::string(200, 'x')});
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_NE(tooLong.output.find("longer than 127"), std::string::npos) << tooLong.output;
  // The length is checked before any writing, so not even the main key has been created.
  EXPECT_FALSE(reg::keyExists(Hive::LocalMachine, config::key::kMain));

  // A file where a share link belongs is left alone and reported.
  ASSERT_TRUE(fs::makeDirs(root_));
  // An ordinary file under the name of a share link: makeShareLinks reports it and goes on with
  // the next link.
  ASSERT_TRUE(fs::writeFileAtomic(root_ + "/VOKIN", "mine"));
  const RunResult r = install({"--root", root_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("is not a link"), std::string::npos) << r.output;
  std::string data;
  ASSERT_TRUE(fs::readFile(root_ + "/VOKIN", data));
  EXPECT_EQ(data, "mine");
  EXPECT_EQ(config::root(), root_);  // everything else was done
}

// AllowedClients starts empty (every client, as before), and the installation says how to name
// some; the command it prints does it, and a later installation keeps the list.
TEST_F(InstallerTest, AllowedClientsIsWrittenEmptyAndTheOutputSaysHowToSetIt) {
  const RunResult r = installInto();
  const auto stored =
      reg::getValue(Hive::LocalMachine, config::key::kMessageServer, config::name::kAllowedClients);
  // Keeps a value that is stored but empty apart from one that is missing; the check on words
  // below could not tell them apart on its own.
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->kind, reg::kMultiSz);
  EXPECT_TRUE(config::allowedClients().words.empty());
  EXPECT_EQ(config::read(config::setting::kOutcomeDays), config::kOutcomeDaysWhenMissing);
  // The single quotes are part of the printed command: they keep a shell from changing the
  // backslashes and from splitting the key at its spaces.
  const std::string command =
      "vokreg set 'HKLM\\Software\\Moravel Quadrix\\VOK Manager\\Message\\Server' "
      "AllowedClients --multi ";
  const size_t at = r.output.find(command);
  ASSERT_NE(at, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("AllowedClients is empty"), std::string::npos) << r.output;

  const std::string vokreg = std::string(VOK_BIN_DIR) + "/vokreg";
  // The skip leaves the test at this point, but the checks above have already been made.
  if (::access(vokreg.c_str(), X_OK) != 0) GTEST_SKIP() << "vokreg is not built in this tree";
  // The same arguments as in the printed command, without the quotes because no shell is involved.
  const RunResult set = runProgram(vokreg,
                                   {"set", "HKLM\\" + std::string(config::key::kMessageServer),
                                    "AllowedClients", "--multi", "192.168.1.0/24", "10.0.0.5"},
                                   dir_.file("set.txt"));
  ASSERT_EQ(set.status, 0) << set.output;
  EXPECT_EQ(config::allowedClients().words,
            (std::vector<std::string>{"192.168.1.0/24", "10.0.0.5"}));
  const RunResult again = installInto();
  // The hint depends on the list being empty, so it must be gone once clients are named.
  EXPECT_EQ(again.output.find("AllowedClients is empty"), std::string::npos) << again.output;
  EXPECT_EQ(config::allowedClients().words.size(), 2u);
}

TEST_F(InstallerTest, ExportOfTheResultIsReadable) {
  const std::string vokreg = std::string(VOK_BIN_DIR) + "/vokreg";
  if (::access(vokreg.c_str(), X_OK) != 0) GTEST_SKIP() << "vokreg is not built in this tree";
  installInto();
  // The captured output serves twice: as text for the checks here and as the file that is imported
  // below. Both streams go into it, so a stray message on standard error would end up in the
  // import.
  const RunResult r = runProgram(vokreg, {"export"}, dir_.file("export.reg"));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.rfind("Windows Registry Editor Version 5.00", 0), 0u)
      << r.output.substr(0, 200);
  EXPECT_NE(r.output.find("[HKEY_LOCAL_MACHINE\\Software\\Moravel Quadrix\\VOK Manager\\Controls]"),
            std::string::npos);
  // Hexadecimal 7d1 is 7 * 256 + 13 * 16 + 1 = 2001, the port expected after a fresh installation.
  EXPECT_NE(r.output.find("\"PortNumber\"=dword:000007d1"), std::string::npos);
  EXPECT_NE(r.output.find("\"Root\"=\"" + root_ + "\""), std::string::npos);
  // Imported into an empty registry it gives the same registry back.
  const auto before = registrySnapshot();
  {
    // Points both the vokreg process and the snapshot in this one at another store until the block
    // ends. That is why the snapshot of the original had to be taken before it.
    testing::ScopedEnv other("VOK_REGISTRY", dir_.file("imported.db"));
    const RunResult imported =
        runProgram(vokreg, {"import", dir_.file("export.reg")}, dir_.file("import.txt"));
    ASSERT_EQ(imported.status, 0) << imported.output;
    EXPECT_EQ(registrySnapshot(), before);
  }
}

}  // namespace
}  // namespace vok::install
