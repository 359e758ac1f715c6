#include "lib/settings/config.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/settings/component_list.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "platform/text.h"

namespace vok::config {
namespace {

using reg::Hive;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The keys exist but hold no values, so a getter meets a missing value rather than a missing
    // key. StartApplication and SerialComm are left out: one test relies on the first being
    // absent, and another creates the second itself.
    for (std::string_view k : {key::kMain, key::kControls, key::kProgId, key::kMessageServer,
                               key::kMessageClient, key::kIoFolder, key::kLogServer, key::kChipCard,
                               key::kZefiraHardware, key::kProductOptions, key::kUsbPid}) {
      ASSERT_TRUE(reg::createKey(Hive::LocalMachine, k));
    }
  }
  // A failed ASSERT in a void helper returns from the helper alone, so the test carries on and its
  // later expectations may fail as well.
  static void put(std::string_view k, const reg::Value& v) {
    ASSERT_TRUE(reg::setValue(Hive::LocalMachine, k, v));
  }
  // Takes the kind and the bytes as they are, which lets a test store a kind that does not suit
  // the setting, or data with NUL characters inside.
  static reg::Value raw(std::string_view name, uint32_t kind, std::string data) {
    return reg::Value{std::string(name), kind, std::move(data)};
  }
  // As a member it is constructed before SetUp runs, so it is already in place when the keys are
  // created, and it lasts until the fixture is destroyed.
  testing::ScopedRegistry registry_;
};

TEST_F(ConfigTest, MissingValuesReadAsEmptyZeroOrNo) {
  EXPECT_EQ(root(), "");
  EXPECT_EQ(numRetryCmd(), 0u);
  EXPECT_FALSE(keyEvent());
  EXPECT_EQ(debugLevel(), 0);
  EXPECT_EQ(ctrlProgId(3), "");
  EXPECT_FALSE(useCtrl(3));
  // The optional form tells an absent value from a stored one that means no; useCtrl gives false
  // for both.
  EXPECT_EQ(useCtrlIfPresent(9), std::nullopt);
  // The chip card's serial parameters have their own defaults.
  EXPECT_EQ(cardBaudeRate(), "9600");
  EXPECT_EQ(bitNum(), "8");
  EXPECT_EQ(parity(), "n");
  EXPECT_EQ(stopBit(), "1");
  EXPECT_EQ(keyCard(), "");
  // The server's own timings too.
  EXPECT_EQ(listenerPauseMs(), kListenerPauseWhenMissing);
  EXPECT_EQ(timeOutStopJob(), kTimeOutStopJobWhenMissing);
}

// Setters do not create the key they write to. With the key absent they return false, and the
// getter afterwards still gives its fallback.
TEST_F(ConfigTest, MissingKeyReadsEmptyAndWritesNothing) {
  EXPECT_EQ(remoteHostName(), "");  // Message\Client exists but is empty
  EXPECT_FALSE(setAutoRun(true));   // StartApplication was not created
  EXPECT_FALSE(reg::keyExists(Hive::LocalMachine, key::kStartApplication));
  EXPECT_FALSE(autoRun());
  EXPECT_FALSE(setMatricolaEcr("0012345678"));
  EXPECT_EQ(matricolaEcr(), "");
}

TEST_F(ConfigTest, WritersRoundTripWithTheRightKinds) {
  EXPECT_TRUE(setIoRoot("/srv/vok/io"));
  EXPECT_TRUE(setNumRetryCmd(3));
  EXPECT_TRUE(setKeyEvent(true));
  EXPECT_TRUE(setDebugLevel(2));
  EXPECT_TRUE(setReferenceNumber(-1));
  EXPECT_EQ(ioRoot(), "/srv/vok/io");
  EXPECT_EQ(numRetryCmd(), 3u);
  EXPECT_TRUE(keyEvent());
  EXPECT_EQ(debugLevel(), 2);
  EXPECT_EQ(referenceNumber(), -1);

  // Dereferences the optional without a check, so ask only for values that the setters above have
  // already written.
  auto kindOf = [](std::string_view k, std::string_view n) {
    return reg::getValue(Hive::LocalMachine, k, n)->kind;
  };
  // Numbers are stored in two forms: the retry count as a REG_DWORD, the debug level as decimal
  // text. Changing the form in a setter alone would make the matching getter fall back to zero.
  EXPECT_EQ(kindOf(key::kControls, name::kNumRetryCmd), reg::kDword);
  EXPECT_EQ(kindOf(key::kControls, name::kKeyEvent), reg::kSz);
  EXPECT_EQ(reg::getValue(Hive::LocalMachine, key::kControls, name::kKeyEvent)->data, "YES");
  EXPECT_EQ(kindOf(key::kLogServer, name::kDebugLevel), reg::kSz);  // a text number
  EXPECT_EQ(reg::getValue(Hive::LocalMachine, key::kLogServer, name::kDebugLevel)->data, "2");
  EXPECT_TRUE(setKeyEvent(false));
  EXPECT_EQ(reg::getValue(Hive::LocalMachine, key::kControls, name::kKeyEvent)->data, "NO");
}

struct FlagCase {
  const char* stored;
  bool ignoringCase;  // how KeyEvent, UseLOG (server), UseCTRLn read it
  bool exact;         // how Archive, IORootChange, UseLOG (editors) read it
};

TEST_F(ConfigTest, FlagsCompareWithYesAsEachSettingSays) {
  // The whole text is compared, without trimming: "YES " with a trailing space and "YESS" count as
  // no under both rules. Only the letter case separates the two columns, as "yes" shows.
  const FlagCase cases[] = {
      {"YES", true, true},  {"yes", true, false},   {"Yes", true, false},
      {"NO", false, false}, {"", false, false},     {"YES ", false, false},
      {"Y", false, false},  {"YESS", false, false}, {"DISABLE", false, false},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.stored);
    put(key::kControls, reg::textValue(name::kKeyEvent, c.stored));
    put(key::kLogServer, reg::textValue(name::kUseLog, c.stored));
    put(key::kLogServer, reg::textValue(name::kArchive, c.stored));
    put(key::kIoFolder, reg::textValue(name::kIoRootChange, c.stored));
    put(key::kProgId, reg::textValue(name::kUseCtrl[9], c.stored));
    EXPECT_EQ(keyEvent(), c.ignoringCase);
    EXPECT_EQ(useLog(), c.ignoringCase);
    EXPECT_EQ(useCtrl(9), c.ignoringCase);
    EXPECT_EQ(useCtrlIfPresent(9), std::optional<bool>(c.ignoringCase));
    // Reads the same stored UseLOG value as useLog above, so "yes" turns logging on for one reader
    // and leaves it off for the other.
    EXPECT_EQ(useLogForEditor(), c.exact);
    EXPECT_EQ(archive(), c.exact);
    EXPECT_EQ(ioRootChange(), c.exact);
  }
  // Depends on the last row of the table, whose text is still stored after the loop. A row added
  // after "DISABLE" would change this result.
  EXPECT_EQ(useCtrlText(9), "DISABLE");
}

TEST_F(ConfigTest, ValuesOfTheWrongKindAreLeftUnread) {
  // A number where a text is expected, and a text where a number is.
  put(key::kMain, reg::numberValue(name::kRoot, 42));
  put(key::kControls, reg::numberValue(name::kKeyEvent, 1));
  put(key::kLogServer, reg::numberValue(name::kDebugLevel, 3));
  put(key::kMessageClient, reg::numberValue(name::kRemotePortNumber, 2001));
  put(key::kControls, reg::textValue(name::kNumRetryCmd, "3"));
  // The bytes d1 07 00 00 are 2001 in little-endian order (7 * 256 + 209), a usable port number if
  // the kind were ignored. The explicit length of 4 is needed because a plain literal would end at
  // the first NUL.
  put(key::kMessageServer, raw(name::kPortNumber, reg::kBinary, std::string("\xd1\x07\0\0", 4)));
  put(key::kMessageServer, raw(name::kNetwork, reg::kMultiSz, std::string("1\0\0", 3)));
  EXPECT_EQ(root(), "");
  EXPECT_FALSE(keyEvent());
  EXPECT_EQ(debugLevel(), 0);
  EXPECT_EQ(remotePortNumber(), 0);  // the client control does not convert a REG_DWORD
  EXPECT_EQ(remotePortNumberForApplet(), "");
  EXPECT_EQ(numRetryCmd(), 0u);
  EXPECT_EQ(portNumber(), 0u);
  EXPECT_EQ(network(), 0u);
  // A number with a default of its own reads that default.
  put(key::kMessageServer, reg::textValue(name::kTimeOutStopJob, "5000"));
  EXPECT_EQ(timeOutStopJob(), kTimeOutStopJobWhenMissing);
  // A stored 0 is a real value for this setting and is returned as 0; the default stands in only
  // for a missing or unreadable value. maxClients and outcomeDays differ, since they turn 0 into
  // their default.
  EXPECT_TRUE(setTimeOutStopJob(0));
  EXPECT_EQ(timeOutStopJob(), 0u);
}

TEST_F(ConfigTest, ServerReaderTakesBinaryAndMultiStringTextsClientReaderDoesNot) {
  // The length 24 covers the 19 characters of the path, one NUL and "junk". The reader stops at
  // the first NUL, so the junk does not reach the result.
  put(key::kMain, raw(name::kIni, reg::kBinary, std::string("/srv/vok/VOKEcr.ini\0junk", 24)));
  // Of a multi-string only the first string is returned: "EmbeddedNT", not "Terminal". The 21
  // bytes include the NUL after each string and the one that closes the list.
  put(key::kProductOptions,
      raw(name::kProductSuite, reg::kMultiSz, std::string("EmbeddedNT\0Terminal\0\0", 21)));
  put(key::kMessageClient, raw(name::kRemoteHostName, reg::kBinary, "server1"));
  EXPECT_EQ(ini(), "/srv/vok/VOKEcr.ini");
  EXPECT_EQ(productSuite(), "EmbeddedNT");
  EXPECT_TRUE(embeddedEdition());
  EXPECT_EQ(remoteHostName(), "");
  // The edition test ignores letter case, and the value is found whether it is stored as one text
  // or as a multi-string.
  put(key::kProductOptions, reg::textValue(name::kProductSuite, "embeddednt"));
  EXPECT_TRUE(embeddedEdition());
  put(key::kProductOptions, reg::textValue(name::kProductSuite, "Terminal Server"));
  EXPECT_FALSE(embeddedEdition());
}

TEST_F(ConfigTest, TextsOfAbsurdSizeAreNotRead) {
  // The longest text still read has 255 characters. At 256 the value is treated as unread rather
  // than cut short, so the getter gives its fallback and not a truncated path.
  const std::string fits(255, 'a');
  const std::string tooLong(256, 'b');
  const std::string huge(4 * 1024 * 1024, 'c');
  put(key::kMain, reg::textValue(name::kRoot, fits));
  put(key::kMain, reg::textValue(name::kIni, tooLong));
  put(key::kMain, reg::textValue(name::kListIni, huge));
  put(key::kChipCard, reg::textValue(name::kBaudeRate, tooLong));
  put(key::kLogServer, reg::textValue(name::kDebugLevel, huge));
  put(key::kControls, raw(name::kVokTimeout, reg::kBinary, huge));
  put(key::kLogServer, reg::textValue(name::kUseLog, "YES" + std::string(300, ' ')));
  EXPECT_EQ(root(), fits);
  EXPECT_EQ(ini(), "");
  EXPECT_EQ(listIni(), "");
  EXPECT_EQ(cardBaudeRate(), "9600");  // unread: the default
  EXPECT_EQ(debugLevel(), 0);
  EXPECT_EQ(vokTimeout(), 0u);
  EXPECT_FALSE(useLog());
}

TEST_F(ConfigTest, TextNumbersReadAsAtoiReads) {
  // Leading blanks and a sign are accepted, and reading stops at the first character that is not a
  // digit, so "12abc" gives 12. The overflowing row takes its expected value from text::atoi32,
  // which pins agreement with that function and not a particular number.
  const std::pair<const char*, int32_t> cases[] = {
      {"2", 2},   {"  3", 3},
      {"-1", -1}, {"12abc", 12},
      {"abc", 0}, {"", 0},
      {"+7", 7},  {"99999999999999999999", text::atoi32("99999999999999999999")},
  };
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored);
    put(key::kLogServer, reg::textValue(name::kDebugLevel, stored));
    put(key::kMessageClient, reg::textValue(name::kLocalPortNumber, stored));
    EXPECT_EQ(debugLevel(), expected);
    EXPECT_EQ(localPortNumber(), expected);
  }
}

TEST_F(ConfigTest, ControlNumbersOutsideTheTableAreRefused) {
  // Valid control numbers run from 0 to 15, so -1 and 16 sit just outside the two ends. Getters
  // answer as for a missing value and setters return false.
  for (int n : {-1, 16, 1000}) {
    EXPECT_EQ(ctrlProgId(n), "");
    EXPECT_FALSE(useCtrl(n));
    EXPECT_FALSE(setUseCtrl(n, true));
    EXPECT_FALSE(setCtrlProgId(n, "X"));
    EXPECT_EQ(useCtrlIfPresent(n), std::nullopt);
  }
  EXPECT_TRUE(setCtrlProgId(15, "VokSim.EcrInfo"));
  EXPECT_EQ(ctrlProgId(15), "VokSim.EcrInfo");
  // The value name is spelled out here instead of taken from the name table, so a wrong entry in
  // the table would show.
  EXPECT_EQ(reg::getValue(Hive::LocalMachine, key::kProgId, "CTRL15")->data, "VokSim.EcrInfo");
}

TEST_F(ConfigTest, ClientAppletMatchesTheValueNameExactly) {
  // Stored in lower case on purpose: one reader finds it, while the applet's reader demands the
  // exact spelling and gives an empty text.
  put(key::kMessageClient, reg::textValue("remotehostname", "server1"));
  EXPECT_EQ(remoteHostName(), "server1");  // the control's reader: names ignore case
  EXPECT_EQ(remoteHostNameForApplet(), "");
  put(key::kMessageClient, reg::textValue("RemotePortNumber", "5001"));
  EXPECT_EQ(remotePortNumberForApplet(), "5001");
  EXPECT_EQ(remotePortNumber(), 5001);
}

TEST_F(ConfigTest, UsbDevicesAndSerialPortsEnumerateInRegistryOrder) {
  // Stored in reverse alphabetical order, so a result that had been sorted would fail the
  // comparison below.
  put(key::kUsbPid, reg::textValue("Zeta", "0002"));
  put(key::kUsbPid, reg::textValue("Alfa", "0001"));
  EXPECT_EQ(usbDevices(), (std::vector<std::string>{"Zeta", "Alfa"}));
  EXPECT_EQ(usbProductId("alfa"), "0001");
  EXPECT_EQ(usbProductId("Beta"), "");
  ASSERT_TRUE(reg::createKey(Hive::LocalMachine, key::kSerialComm));
  put(key::kSerialComm, reg::textValue("\\Device\\Serial1", "COM2"));
  // A value that is not text is skipped, and the ports around it are still listed.
  put(key::kSerialComm, reg::numberValue("Broken", 7));
  put(key::kSerialComm, reg::textValue("\\Device\\Serial0", "COM1"));
  EXPECT_EQ(serialPorts(), (std::vector<std::string>{"COM2", "COM1"}));
}

TEST_F(ConfigTest, DerivedReadings) {
  // Nothing is stored yet, so the plain timeouts read 0 and these two give their minimum working
  // values. Further down, 2999 is raised to 3000 while 9000 passes unchanged.
  EXPECT_EQ(effectiveFiscalTimeout(), 6000u);
  EXPECT_EQ(effectiveVokTimeout(), 3000u);
  setFiscalTimeout(9000);
  setVokTimeout(2999);
  EXPECT_EQ(effectiveFiscalTimeout(), 9000u);
  EXPECT_EQ(effectiveVokTimeout(), 3000u);
  EXPECT_EQ(printerPortDigit(), 0);
  setPrinterPort("COM4");
  EXPECT_EQ(printerPortDigit(), 4);
  // Only the last character counts, so "COM12" gives 2, not 12. A last character that is not a
  // digit gives 0.
  setPrinterPort("COM12");
  EXPECT_EQ(printerPortDigit(), 2);
  setPrinterPort("COMX");
  EXPECT_EQ(printerPortDigit(), 0);
  // 4 is the largest retry count kept here; 5 becomes 0 and is not lowered to 4.
  EXPECT_EQ(limits::editedNumRetryCmd(4), 4u);
  EXPECT_EQ(limits::editedNumRetryCmd(5), 0u);
  EXPECT_EQ(limits::shownBaudeRate(19200), 19200u);
  EXPECT_EQ(limits::shownBaudeRate(1200), 2400u);
  // The client list's cap: missing and 0 give the default.
  EXPECT_EQ(maxClients(), 64u);
  ASSERT_TRUE(setMaxClients(0));
  EXPECT_EQ(maxClients(), 64u);
  ASSERT_TRUE(setMaxClients(3));
  EXPECT_EQ(maxClients(), 3u);
}

TEST_F(ConfigTest, ClassesAreFoundThroughTheClassesRoot) {
  EXPECT_EQ(classIdOfProgId("VokSim.Box"), "");
  // The lookup takes two steps: the class id is read from the ProgID's key, then the library path
  // from the InprocServer32 key of that class. Both keys must be created first, since setting a
  // value does not do it.
  ASSERT_TRUE(reg::createKey(Hive::ClassesRoot, progIdClassKey("VokSim.Box")));
  ASSERT_TRUE(reg::setValue(Hive::ClassesRoot, progIdClassKey("VokSim.Box"),
                            reg::textValue("", "{0185B1CC-5D2A-47E3-BDA0-A58EB15604CB}")));
  const std::string server = inprocServerKey("0185B1CC-5D2A-47E3-BDA0-A58EB15604CB");
  EXPECT_EQ(server, "CLSID\\{0185B1CC-5D2A-47E3-BDA0-A58EB15604CB}\\InprocServer32");
  ASSERT_TRUE(reg::createKey(Hive::ClassesRoot, server));
  ASSERT_TRUE(
      reg::setValue(Hive::ClassesRoot, server, reg::textValue("", "/opt/vok/lib/libvoksim.so")));
  const std::string classId = classIdOfProgId("VokSim.Box");
  EXPECT_EQ(classId, "{0185B1CC-5D2A-47E3-BDA0-A58EB15604CB}");
  EXPECT_EQ(inprocServerOfClassId(classId), "/opt/vok/lib/libvoksim.so");
  // The class id is accepted with or without its braces; both forms lead to the same key.
  EXPECT_EQ(inprocServerOfClassId("0185B1CC-5D2A-47E3-BDA0-A58EB15604CB"),
            "/opt/vok/lib/libvoksim.so");
  EXPECT_EQ(inprocServerOfClassId("{}"), "");
  EXPECT_EQ(classIdOfProgId(""), "");
}

TEST_F(ConfigTest, AllowedClientsReadAsWordsOfAMultiStringOrOfOneText) {
  using Words = std::vector<std::string>;
  EXPECT_TRUE(allowedClients().readable);
  EXPECT_TRUE(allowedClients().words.empty());
  EXPECT_TRUE(allowedClientsText().readable);
  EXPECT_EQ(allowedClientsText().text, "");
  // words: as the server reads them; text: as an editor shows them.
  struct Case {
    reg::Value value;
    Words words;
    std::string text;
  };
  const std::string longText(300, 'x');  // past the 256 bytes of the text buffers: still read
  const Case cases[] = {
      {reg::multiValue(name::kAllowedClients, {"192.168.1.0/24", "10.0.0.5"}),
       {"192.168.1.0/24", "10.0.0.5"},
       "192.168.1.0/24 10.0.0.5"},
      {reg::multiValue(name::kAllowedClients, {" 10.0.0.1, 10.0.0.2 ", "10.0.0.3"}),
       {"10.0.0.1", "10.0.0.2", "10.0.0.3"},
       " 10.0.0.1, 10.0.0.2  10.0.0.3"},
      {reg::multiValue(name::kAllowedClients, {}), {}, ""},
      {reg::textValue(name::kAllowedClients, "10.0.0.1,10.0.0.2\t10.0.0.3\r\n,, 10.0.0.4"),
       {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"},
       "10.0.0.1,10.0.0.2\t10.0.0.3\r\n,, 10.0.0.4"},
      {reg::textValue(name::kAllowedClients, "   "), {}, "   "},
      {reg::textValue(name::kAllowedClients, longText + " 10.0.0.9"),
       {longText, "10.0.0.9"},
       longText + " 10.0.0.9"},
  };
  for (const Case& c : cases) {
    put(key::kMessageServer, c.value);
    const ListRead r = allowedClients();
    EXPECT_TRUE(r.readable);
    EXPECT_EQ(r.words, c.words) << c.value.data;
    EXPECT_EQ(listWords(allowedClientsText().text), c.words) << c.value.data;
    EXPECT_EQ(allowedClientsText().text, c.text) << c.value.data;
  }
  put(key::kMessageServer, reg::numberValue(name::kAllowedClients, 1));
  EXPECT_FALSE(allowedClients().readable);
  EXPECT_TRUE(allowedClients().words.empty());
  EXPECT_FALSE(allowedClientsText().readable);
  ASSERT_TRUE(setAllowedClients({"127.0.0.2", "10.0.0.0/8"}));
  const std::optional<reg::Value> stored =
      reg::getValue(Hive::LocalMachine, key::kMessageServer, name::kAllowedClients);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->kind, reg::kMultiSz);
  EXPECT_EQ(allowedClients().words, (Words{"127.0.0.2", "10.0.0.0/8"}));
}

TEST_F(ConfigTest, OutcomeDaysAreThirtyUnlessSet) {
  EXPECT_EQ(outcomeDays(), 30u);
  // The write succeeds, yet a stored 0 reads as 30, the same as a missing value.
  ASSERT_TRUE(setOutcomeDays(0));
  EXPECT_EQ(outcomeDays(), 30u);
  ASSERT_TRUE(setOutcomeDays(7));
  EXPECT_EQ(outcomeDays(), 7u);
}

}  // namespace
}  // namespace vok::config

namespace vok::config {
namespace {

// Uses no registry fixture, because the names come from a file alone.
TEST(ComponentList, NamesInTheirNumbersOrderCutAt64AndNoneWithoutAFile) {
  testing::TempDir dir;
  const std::string file = dir.file("list.ini");
  // The file has not been written yet, so this covers a path that does not exist.
  EXPECT_TRUE(componentNames(file).empty());
  EXPECT_TRUE(componentNames("").empty());
  const std::string longName(70, 'x');
  ASSERT_TRUE(fs::writeFileAtomic(file,
                                  "[COMPONENT]\r\nNUMBER=3\r\n[NAME]\r\nCpName0=Box\r\n"
                                  "CpName2=" +
                                      longName + "\r\n"));
  // CpName1 is absent from the file and keeps its place as an empty name, so an index in the
  // result matches the number in the file. The 70-character name is cut to kComponentNameMax.
  EXPECT_EQ(componentNames(file),
            (std::vector<std::string>{"Box", "", std::string(kComponentNameMax, 'x')}));
}

}  // namespace
}  // namespace vok::config
