/*
 * Drives EcrProperties against in-memory controls and a temporary properties file, and checks what
 * ends up in the items, the file, the command answers and the dialog rows. fillRegister gives the
 * fake controls their values, the fixture hands them to the object under test with the path of a
 * file that does not exist yet, and the tests then refresh, load or query. The read counter of the
 * fake control tells whether the register was asked or the file was enough. The template copied
 * for a missing file follows the register type kept in a scoped registry.
 */
#include "server/exec/ecr_properties/ecr_properties.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "lib/codes/command_list.h"
#include "lib/codes/control_slots.h"
#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "platform/text.h"
#include "server/base/log/log.h"
#include "server/exec/ecr_properties/ecr_type.h"

namespace vok::ecr {
namespace {

using namespace vok::com;
using codes::Slot;

// A device control that answers property reads from a map; names not in it are unknown.
class PropertyControl final : public DispatchObject {
 public:
  // Resolves the first name alone. The id is the property's position in the sorted map, counted
  // from 1, so it holds until a property is added or removed.
  HRESULT getIDsOfNames(const Guid&, const std::string_view* names, uint32_t, Lcid,
                        DispId* ids) override {
    // Stays in place when no name matches. Real ids start at 1 and cannot collide with it, since
    // DISPID_UNKNOWN is -1.
    ids[0] = DISPID_UNKNOWN;
    int id = 1;
    for (const auto& [name, value] : values) {
      if (text::equalsNoCase(name, names[0])) ids[0] = id;
      ++id;
    }
    return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT invoke(DispId id, const Guid&, Lcid, uint16_t flags, const DispParams&, Variant* result,
                 ExcepInfo*, uint32_t*) override {
    // Property reads are the one kind of call answered; a write or a method call is refused.
    if (flags != DISPATCH_PROPERTYGET) return DISP_E_MEMBERNOTFOUND;
    auto it = values.begin();
    // Turns the id back into a position: id 1 is the first entry of the map.
    std::advance(it, id - 1);
    ++reads;
    // Tested after the counter has gone up, so a failing read still counts as the register being
    // asked.
    if (failing.count(it->first)) return DISP_E_EXCEPTION;
    *result = it->second;
    return S_OK;
  }
  std::map<std::string, Variant> values;
  // Looked up by the exact spelling in values, though the name itself resolves in any letter case.
  // Presence is what counts, not the bool.
  std::map<std::string, bool> failing;
  int reads = 0;
};

class FakeControls final : public devices::ControlLookup {
 public:
  // Null stands for a control that is not loaded. Otherwise the map keeps its reference and the
  // caller gets a plain pointer.
  Dispatch* control(Slot role) const override {
    auto it = controls.find(role);
    return it == controls.end() ? nullptr : it->second.get();
  }
  // Creates the control on first use, so calling this for a role that was erased brings it back,
  // empty.
  PropertyControl& at(Slot role) {
    Ref<PropertyControl>& c = controls[role];
    if (!c) c = Ref<PropertyControl>::adopt(new PropertyControl);
    return *c;
  }
  std::map<Slot, Ref<PropertyControl>> controls;
};

// The register the tests ask: every property of the item table with a value of its own.
void fillRegister(FakeControls& c) {
  auto& fp = c.at(Slot::FiscalPrinter).values;
  fp["Matricola"] = Variant::text("99MEY012345");
  fp["Tipo"] = Variant::text("CRF ASTRA JET");
  // The parts are year, month, day. The item comes out as the text "15/01/2003", which the tests
  // expect both in the file and from GetEcrItem.
  fp["DataFisc"] = Variant::date(*dateFromParts({2003, 1, 15}));
  fp["DataEuro"] = Variant::date(*dateFromParts({2002, 1, 1}));
  fp["ReleaseSW"] = Variant::text("7.04");
  fp["Nazionalita"] = Variant::text("ITA");
  fp["FrasiIntestazione"] = Variant::i2(6);
  // A 32-bit value among 16-bit ones, as controls may answer a number in either width.
  fp["FrasiCortesia"] = Variant::i4(3);
  fp["Valuta"] = Variant::i2(2);
  auto& cd = c.at(Slot::CustomerDisplay).values;
  cd["DisplayType"] = Variant::i2(1);
  cd["Rows"] = Variant::i2(2);
  cd["Columns"] = Variant::i2(20);
  cd["BrightCapable"] = Variant::boolean(true);
  cd["BlinkCapale"] = Variant::i2(0);
  auto& od = c.at(Slot::OperatorDisplay).values;
  od["DisplayType"] = Variant::i2(2);
  od["Rows"] = Variant::i2(1);
  od["Columns"] = Variant::i2(16);
  // Neither 0 nor 1 on purpose: item 18 is a flag and must come out as 1, not 5.
  od["BrightCapable"] = Variant::i2(5);
  od["BlinkCapale"] = Variant::boolean(true);
  auto& pr = c.at(Slot::Printer).values;
  pr["Cols"] = Variant::i2(42);
  pr["Fonts"] = Variant::i2(2);
  pr["Font"] = Variant::i2(1);
  for (const char* flag :
       {"Bold", "DoubleHeight", "DoubleWidth", "Underlined", "Cutter", "Journal", "Receipt"})
    pr[flag] = Variant::i2(1);
  c.at(Slot::Drawer).values["Drawers"] = Variant::i2(2);
  c.at(Slot::KeySwitch).values["Positions"] = Variant::i2(5);
  auto& pg = c.at(Slot::Piggy).values;
  pg["Positions"] = Variant::i2(4);
  pg["DisplayType"] = Variant::i2(3);
  pg["Rows"] = Variant::i2(2);
  pg["Columns"] = Variant::i2(40);
  pg["BrightCapable"] = Variant::i2(0);
  pg["BlinkCapale"] = Variant::i2(1);
  pg["Drawers"] = Variant::i2(1);
  auto& ei = c.at(Slot::EcrInfo).values;
  ei["VOKVersion"] = Variant::text("1.82.01");
  ei["VOKFiscVersion"] = Variant::text("1.22");
  ei["VOKGestVersion"] = Variant::text("1.12");
  ei["VOKDBVersion"] = Variant::text("1.06");
  ei["SWVersion"] = Variant::text("FW 2.10");
}

// The member order matters: file_ is built from root_, and props_ holds a pointer to controls_, so
// it is declared last and destroyed first.
class EcrPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs on a
    // half-built setup.
    ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kMain));
    ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kControls));
    ASSERT_TRUE(config::setRoot(root_.path()));
    ASSERT_TRUE(fs::makeDirs(root_.file("Template")));
    // One template per type, each naming its own file.
    for (const char* name : {"DEFCorvo", "DEFPJ", "DEFEJ", "DEFAstraJet", "DEFAstra", "DEFGen"}) {
      // Type carries the template's own name, which shows later which one was copied. Nazione and
      // Posizioni differ from the register's values, so a test can tell a copied value from a
      // queried one.
      ASSERT_TRUE(fs::writeFileAtomic(root_.file(std::string("Template/") + name + ".ini"),
                                      std::string("[ECR]\r\nSetting=NO\r\nType=") + name +
                                          "\r\nNazione=XXX\r\n\r\n[CHIAVE]\r\nPosizioni=3\r\n"));
    }
    fillRegister(controls_);
    props_.setControls(&controls_);
    // Stores the path without creating the file, so each test of the fixture starts with the file
    // missing.
    ASSERT_EQ(props_.SetPropertiesFile(file_), 1);
  }

  // For valid items; an invalid one is reported as a failure and gives an empty text.
  std::string item(int n) {
    std::string out;
    EXPECT_TRUE(props_.GetEcrItem(n, out));
    return out;
  }
  // The default makes an absent file, section or key distinguishable from an empty value.
  std::string fileValue(std::string_view section, std::string_view key) {
    return profile::getString(file_, section, key, "(missing)");
  }

  vok::testing::ScopedRegistry registry_;
  vok::testing::TempDir root_;
  std::string file_ = root_.file("VOKEcr.ini");
  FakeControls controls_;
  EcrProperties props_;
};

TEST(EcrType, IndexByPrefixAndTemplateByIndex) {
  vok::testing::ScopedRegistry registry;
  ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kControls));
  struct Case {
    const char* type;
    int index;
    const char* templateFile;
  };
  // The cases pin a prefix match that ignores letter case. "crf astra jet" also begins with "crf
  // astra", so the longer prefix must win, while "CRF ASTRAJET" lacks the second space and gets
  // index 4. A leading space defeats the match, and " CORVO" falls to the generic index 5.
  for (const Case& c :
       {Case{"CORVO", 0, "Template/DEFCorvo.ini"}, Case{"corvo 2", 0, "Template/DEFCorvo.ini"},
        Case{"CRF PJ", 1, "Template/DEFPJ.ini"}, Case{"crf ej 200", 2, "Template/DEFEJ.ini"},
        Case{"crf astra jet", 3, "Template/DEFAstraJet.ini"},
        Case{"CRF ASTRA", 4, "Template/DEFAstra.ini"},
        Case{"CRF ASTRAJET", 4, "Template/DEFAstra.ini"}, Case{"CRF ZEF", 5, "Template/DEFGen.ini"},
        Case{"", 5, "Template/DEFGen.ini"}, Case{" CORVO", 5, "Template/DEFGen.ini"}}) {
    EXPECT_EQ(GetEcrTypeIndex(c.type), c.index) << c.type;
    ASSERT_TRUE(config::setEcrType(c.type));
    EXPECT_EQ(GetEcrTypeIndex(), c.index) << "from the registry: " << c.type;
    EXPECT_EQ(templateFileOf(GetEcrTypeIndex()), c.templateFile);
  }
  // With the value gone altogether, the result is the same as for the empty type above.
  ASSERT_TRUE(reg::deleteValue(reg::Hive::LocalMachine, config::key::kControls, "ECRType"));
  EXPECT_EQ(GetEcrTypeIndex(), kTypeGeneric) << "missing";
}

// Covers the whole cycle: the missing file is copied from the template, its Setting "NO" leads to
// the query, and the result is written back with "SI".
TEST_F(EcrPropertiesTest, AFileNotFilledIsRefilledFromTheRegister) {
  ASSERT_TRUE(config::setEcrType("crf astra jet"));
  props_.RefreshEcrProperties(false);
  EXPECT_EQ(fileValue("ECR", "Setting"), "SI");
  // The template had "DEFAstraJet" here, so this value can come from the register alone.
  EXPECT_EQ(fileValue("ECR", "Type"), "CRF ASTRA JET");
  EXPECT_EQ(fileValue("ECR", "Number"), "99MEY012345");
  EXPECT_EQ(fileValue("ECR", "Nazione"), "ITA");
  EXPECT_EQ(fileValue("ECR", "DataFiscale"), "15/01/2003");
  // The file keeps the number of the currency item; the word "Euro" is made in GetEcrItem.
  EXPECT_EQ(fileValue("ECR", "Euro"), "1");
  EXPECT_EQ(fileValue("STAMPANTE", "Underline"), "1");
  EXPECT_EQ(fileValue("STAMPANTE", "Receive"), "1");
  EXPECT_EQ(fileValue("CHIAVE", "Posizioni"), "5");
  EXPECT_EQ(fileValue("PIG CONTROL", "Cols"), "40");
  EXPECT_EQ(fileValue("CASSETTI", "Drawners"), "2");
  EXPECT_EQ(fileValue("ECR", "VersioneSW"), "FW 2.10");
  EXPECT_EQ(item(1), "99MEY012345");
  EXPECT_EQ(item(9), "Euro");
  EXPECT_EQ(item(13), "1");
  EXPECT_EQ(item(18), "1") << "a flag is 1 for any value other than 0";

  // Filled now: the next refresh reads the file and asks nothing.
  const int reads = controls_.at(Slot::FiscalPrinter).reads;
  // Changed on the control while the file keeps the old number, so the item read next shows its
  // source.
  controls_.at(Slot::FiscalPrinter).values["Matricola"] = Variant::text("ALTRA");
  props_.RefreshEcrProperties(false);
  // The counter backs up the unchanged item: even a read with the same answer would raise it.
  EXPECT_EQ(controls_.at(Slot::FiscalPrinter).reads, reads);
  EXPECT_EQ(item(1), "99MEY012345");
  // Forced: asked again.
  props_.RefreshEcrProperties(true);
  EXPECT_EQ(item(1), "ALTRA");
  EXPECT_EQ(fileValue("ECR", "Number"), "ALTRA");
}

TEST_F(EcrPropertiesTest, TheQuirkyNamesKeepOneNationalityAndOneKeySwitchSection) {
  // Two rounds, the second forced, so the file is written both over the template and over its own
  // earlier output.
  props_.RefreshEcrProperties(false);
  props_.RefreshEcrProperties(true);
  std::string data;
  ASSERT_TRUE(fs::readFile(file_, data));
  size_t nationality = 0;
  // Counts in the raw text, because a lookup by key would not reveal a second entry. The template
  // already has one Nazione, which the write has to replace rather than add to.
  for (size_t at = data.find("Nazione"); at != std::string::npos; at = data.find("Nazione", at + 1))
    ++nationality;
  EXPECT_EQ(nationality, 1u) << data;
  // Seven is the number of section names in the item table, so the template's [CHIAVE] was reused.
  EXPECT_EQ(profile::sectionNames(file_).size(), 7u) << data;
  EXPECT_EQ(fileValue("CHIAVE", "Posizioni"), "5");
  EXPECT_EQ(fileValue("ECR", "Nazione"), "ITA");
}

TEST_F(EcrPropertiesTest, SettingInOtherLettersCountsAsFilled) {
  // Setting is compared with "NO" letter for letter, so "no" takes the branch that reads the file.
  ASSERT_TRUE(fs::writeFileAtomic(file_,
                                  "[ECR]\r\nSetting=no\r\nType=DAL FILE\r\nHeader=4\r\n"
                                  "[CHIAVE]\r\nPosizioni=7\r\n"));
  props_.RefreshEcrProperties(false);
  EXPECT_EQ(controls_.at(Slot::FiscalPrinter).reads, 0);
  EXPECT_EQ(item(2), "DAL FILE");
  EXPECT_EQ(item(7), "4");
  EXPECT_EQ(item(38), "7");
  // Keys the file lacks.
  EXPECT_EQ(item(1), "<No Setting>");
  EXPECT_EQ(item(43), "<No Setting>");
  // Absent numbers become 0, unlike absent texts, and a currency of 0 shows as "Lire".
  EXPECT_EQ(item(20), "0");
  EXPECT_EQ(item(9), "Lire");
  EXPECT_EQ(fileValue("ECR", "Setting"), "no") << "reading writes nothing";
}

TEST_F(EcrPropertiesTest, AMissingFileComesFromTheTemplateOfTheRegisterType) {
  ASSERT_TRUE(config::setEcrType("crf astra jet"));
  props_.LoadEcrProperties();
  // Read from the file, not from the items: a load that finds no file copies the template and
  // returns before reading it.
  EXPECT_EQ(fileValue("ECR", "Type"), "DEFAstraJet");
  EXPECT_EQ(item(2), "") << "made from the template, nothing read";
  EXPECT_EQ(controls_.at(Slot::FiscalPrinter).reads, 0);

  // Existing now: loading reads it, though the template says not filled, asks the register
  // nothing and writes nothing (a load follows a start with a failed component).
  std::string before, after;
  ASSERT_TRUE(fs::readFile(file_, before));
  props_.LoadEcrProperties();
  // The template's own values, now in the items although Setting is still "NO"; a refresh would
  // have asked the register here.
  EXPECT_EQ(item(2), "DEFAstraJet");
  EXPECT_EQ(item(6), "XXX");
  EXPECT_EQ(item(38), "3");
  EXPECT_EQ(controls_.at(Slot::FiscalPrinter).reads, 0);
  ASSERT_TRUE(fs::readFile(file_, after));
  EXPECT_EQ(after, before);
  // A filled file is read likewise.
  ASSERT_TRUE(profile::writeString(file_, "ECR", "Setting", "SI"));
  ASSERT_TRUE(profile::writeString(file_, "ECR", "Number", "DAL FILE"));
  props_.LoadEcrProperties();
  EXPECT_EQ(item(1), "DAL FILE");
  EXPECT_EQ(controls_.at(Slot::FiscalPrinter).reads, 0);

  for (const auto& [type, expected] :
       {std::pair{"CRF ZEF", "DEFGen"}, std::pair{"", "DEFGen"}, std::pair{"Corvo", "DEFCorvo"}}) {
    // Without the removal the next load would find the file and read it instead of copying the
    // template for the new type.
    ASSERT_TRUE(fs::removeFile(file_));
    ASSERT_TRUE(config::setEcrType(type));
    props_.LoadEcrProperties();
    EXPECT_EQ(fileValue("ECR", "Type"), expected) << type;
  }
}

TEST_F(EcrPropertiesTest, WithoutATemplateTheFileIsWrittenKeyByKey) {
  // No register type has been set in this test, so DEFGen is the template that would be copied,
  // and removing it is enough.
  ASSERT_TRUE(fs::removeFile(root_.file("Template/DEFGen.ini")));
  props_.LoadEcrProperties();
  EXPECT_FALSE(fs::exists(file_));
  // The absent file gives the default "NO" for Setting, so this refresh queries the register and
  // the write creates the file.
  props_.RefreshEcrProperties(false);
  EXPECT_EQ(fileValue("ECR", "Setting"), "SI");
  EXPECT_EQ(fileValue("ECR", "Type"), "CRF ASTRA JET");
}

TEST_F(EcrPropertiesTest, InformationCommandsAnswerTheirItems) {
  // Six bytes over the 64 of a command answer and well under the 512 of a text item, so the two
  // limits can be told apart.
  controls_.at(Slot::EcrInfo).values["SWVersion"] = Variant::text(std::string(70, 'v'));
  props_.RefreshEcrProperties(true);
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETDRWINFO), 1), "2");
  // The command answers one item. Without the check on its count, index 2 would run on into item
  // 38, the key switch.
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETDRWINFO), 2), "");
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETECRINFO), 6), "");
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETECRINFO), 5),
            std::string(64, 'v'));
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETECRINFO), 1), "1.82.01");
  // Item 15 + 3 - 1 = 17, the columns of the operator display.
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETDSOINFO), 3), "16");
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETDSYINFO), 1), "1");
  // The last index of the printer command: 20 + 10 - 1 = 29, the receipt station.
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETPRNINFO), 10), "1");
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETPIGINFO), 4), "40");
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETKEYINFO), 1), "5");
  // Indexes start at 1; 0 would otherwise reach item 37, the drawers.
  EXPECT_EQ(props_.GetEcrInfoForCommand(codes::indexOf(codes::Cmd::GETKEYINFO), 0), "");
  EXPECT_EQ(props_.GetEcrInfoForCommand(41, 1), "") << "not an information command";
  EXPECT_EQ(props_.text(43).size(), 70u) << "kept whole, cut only in the answer";

  // Filled beforehand, so the check below can tell that a refused item leaves the output alone.
  std::string untouched = "x";
  EXPECT_FALSE(props_.GetEcrItem(0, untouched));
  EXPECT_FALSE(props_.GetEcrItem(44, untouched));
  EXPECT_EQ(untouched, "x");
}

// Queries directly, without a refresh, so no file is involved and items that were not read still
// show their initial 0.
TEST_F(EcrPropertiesTest, TheRegisterIsReadWithItsKindsAndFailuresKeepValues) {
  auto& fp = controls_.at(Slot::FiscalPrinter);
  fp.values["Valuta"] = Variant::i2(1);
  // Too large for 16 bits: the low half is kept, 70000 - 65536 = 4464.
  fp.values["FrasiIntestazione"] = Variant::i4(70000);
  controls_.at(Slot::Printer).failing["Cols"] = true;
  // From here on control() returns null for this role, as for a control that is not loaded.
  controls_.controls.erase(Slot::KeySwitch);
  props_.QueryEcrProperties();
  EXPECT_EQ(item(9), "Lire");
  EXPECT_EQ(props_.number(7), static_cast<int16_t>(70000 & 0xFFFF)) << "the 16-bit value";
  EXPECT_EQ(item(3), "15/01/2003");
  EXPECT_EQ(item(20), "0") << "a failed read keeps the value";
  EXPECT_EQ(item(38), "0") << "a missing control leaves its items";

  // The printer properties alone, the file untouched.
  fp.values["Valuta"] = Variant::i2(2);
  // A change that must not show up, since the serial number is not among the properties read
  // again.
  fp.values["Matricola"] = Variant::text("NUOVA");
  controls_.at(Slot::Printer).values["Bold"] = Variant::i2(0);
  props_.RefreshPrinterProperties();
  EXPECT_EQ(item(9), "Euro");
  EXPECT_EQ(item(23), "0");
  EXPECT_EQ(item(1), "99MEY012345");
  // Neither the query nor the printer refresh writes the file; that happens in
  // RefreshEcrProperties.
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(EcrPropertiesTest, DialogRowsFormatTheirItems) {
  props_.QueryEcrProperties();
  EXPECT_EQ(props_.FormatEcrItem(2, "NTipo macchina, %s"), "NTipo macchina, CRF ASTRA JET");
  EXPECT_EQ(props_.FormatEcrItem(9, "NValuta utilizzata, %s"), "NValuta utilizzata, Euro");
  EXPECT_EQ(props_.FormatEcrItem(20, "%d"), "42");
  // "%d" becomes 2 and "%%" a single percent sign, so formats follow printf habits without being
  // handed to printf.
  EXPECT_EQ(props_.FormatEcrItem(37, "NNumero di cassetti, %d (100%%)"),
            "NNumero di cassetti, 2 (100%)");
  // Item 13 has a value, but it is a flag and in neither group of dialog items.
  EXPECT_EQ(props_.FormatEcrItem(13, "%d"), "") << "not a dialog row";
  EXPECT_EQ(props_.FormatEcrItem(44, "%s"), "");
  // Item 2 is a text, so "%d" is copied through unchanged and the first "%s" is replaced.
  EXPECT_EQ(props_.FormatEcrItem(2, "%d %s"), "%d CRF ASTRA JET")
      << "only the item's own conversion";
  controls_.at(Slot::EcrInfo).values["VOKVersion"] = Variant::text(std::string(80, 'w'));
  // The items hold copies, so the new value reaches the row only after another query.
  props_.QueryEcrProperties();
  // The prefix has 15 characters and the value 80; the 95 are cut to 63.
  EXPECT_EQ(props_.FormatEcrItem(39, "NVersione Vok, %s").size(), 63u);
}

TEST_F(EcrPropertiesTest, TheLogTellsTypeSerialAndReleases) {
  std::vector<std::string> lines;
  std::mutex lock;
  log::serverLog().SetMonitorSink([&](std::string_view line) {
    std::lock_guard g(lock);
    // Drops the first character and the last two, which leaves the message to compare. It relies
    // on lines of at least three characters.
    lines.emplace_back(line.substr(1, line.size() - 3));
  });
  log::serverLog().SetMonitorOn(true);
  // The forced refresh asks the register and leaves Setting "SI", so the second one takes the file
  // branch. Both have to log the same four lines.
  props_.RefreshEcrProperties(true);
  props_.RefreshEcrProperties(false);
  log::serverLog().SetMonitorOn(false);
  // The sink refers to the local lines and lock, so it is removed before they go out of scope.
  log::serverLog().SetMonitorSink(nullptr);
  const std::vector<std::string> once = {"Tipo ECR: CRF ASTRA JET", "Matricola: 99MEY012345",
                                         "Release Software Fiscale: 7.04",
                                         "Release Software: FW 2.10"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(lines, twice) << "written after the query, and read back from the file";
}

TEST_F(EcrPropertiesTest, ThePathMustBeGivenAndFit) {
  EXPECT_EQ(props_.SetPropertiesFile(""), 0);
  // One byte over kPathMax, the shortest path that is refused.
  EXPECT_EQ(props_.SetPropertiesFile(std::string(256, 'p')), 0);
  // Both refused calls left the path from SetUp in place.
  EXPECT_EQ(props_.propertiesFile(), file_);
  EXPECT_EQ(props_.SetPropertiesFile(root_.file("altro.ini")), 1);
  EXPECT_EQ(props_.propertiesFile(), root_.file("altro.ini"));
}

}  // namespace
}  // namespace vok::ecr
