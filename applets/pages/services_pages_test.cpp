// The server's dialogs of its two services: the phone top-up device (287) and the chip card
// (288).
#include "applets/pages/services_pages.h"

#include <QPushButton>

#include "applets/pages/page_dialog.h"
#include "applets/pages/resources.h"
#include "applets/pages/testing/page_testing.h"
#include "lib/settings/config.h"
#include "platform/registry.h"

namespace vok::pages {
namespace {

using namespace testing;

// The base constructor has already made the registry keys by the time this one stores a full set
// of values, so a test changes just the value it is about.
class PhoneTopUpTest : public PagesTest {
 protected:
  PhoneTopUpTest() {
    // COM2 is entered before COM1, while the opening test expects COM1 first, so the expected list
    // is not simply the order of entry.
    for (const char* port : {"COM2", "COM1"}) {
      EXPECT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kSerialComm,
                                reg::textValue(port, port)));
    }
    EXPECT_TRUE(config::setOrfeoComm("COM2"));
    EXPECT_TRUE(config::setOrfeoTelephoneNumber("0612345"));
    EXPECT_TRUE(config::setOrfeoDiskDrive("D:"));
    EXPECT_TRUE(config::setOrfeoDebugWindow("YES"));
    // Ten digits are stored and eight are shown: without its first two, 0087654321 appears in the
    // field as 87654321.
    EXPECT_TRUE(config::setMatricolaEcr("0087654321"));
  }
  std::unique_ptr<PageDialog> open(const std::string& serial = "") {
    PageServices s = services();
    // The page asks this callback for the register's serial number. The default empty string
    // leaves the stored serial in place and the field editable. The lambda holds its own copy of
    // the text, because the dialog outlives this call.
    s.registerSerialNumber = [serial] { return serial; };
    auto d = std::make_unique<PageDialog>(new PhoneTopUpPage(s), nullptr);
    showAndSettle(d.get());
    return d;
  }
  QLineEdit* matricola(const std::unique_ptr<PageDialog>& d) {
    return control<QLineEdit>(d.get(), res::kOrfeoMatricola);
  }
  void ok(const std::unique_ptr<PageDialog>& d) {
    click(control<QPushButton>(d.get(), res::kIdOk));
  }
};

TEST_F(PhoneTopUpTest, OpeningShowsTheValuesAndTheStoredSerialWithoutItsFirstTwo) {
  auto d = open();
  auto* port = control<QComboBox>(d.get(), res::kOrfeoPort);
  EXPECT_EQ(entries(port), (QStringList{"NO COM", "COM1", "COM2"}));
  EXPECT_EQ(port->currentText(), "COM2");
  EXPECT_EQ(control<QLineEdit>(d.get(), res::kOrfeoTelephone)->text(), "0612345");
  EXPECT_EQ(control<QLineEdit>(d.get(), res::kOrfeoTelephone)->maxLength(), 64);
  EXPECT_EQ(entries(control<QComboBox>(d.get(), res::kOrfeoDisk)), (QStringList{"C:", "D:"}));
  EXPECT_EQ(control<QComboBox>(d.get(), res::kOrfeoDisk)->currentText(), "D:");
  EXPECT_EQ(matricola(d)->text(), "87654321");
  EXPECT_FALSE(matricola(d)->isReadOnly());
  EXPECT_TRUE(control<QCheckBox>(d.get(), res::kOrfeoDebug)->isChecked());
}

TEST_F(PhoneTopUpTest, ShortStoredSerialsShowEmpty) {
  // The limit is four characters, not two: "007" would leave "7" if only the first two were cut,
  // yet the field must be empty. "0071" is the shortest of these that shows something, namely
  // "71".
  for (const char* stored : {"", "0", "007", "0071"}) {
    ASSERT_TRUE(config::setMatricolaEcr(stored));
    auto d = open();
    EXPECT_EQ(matricola(d)->text(), std::string_view(stored).size() < 4 ? "" : "71") << stored;
  }
}

TEST_F(PhoneTopUpTest, TheRegistersSerialAcceptedByTheRuleIsStoredAtOnceAndLocksTheField) {
  // Both results have ten digits. Eight digits get "00" in front, so 12345678 becomes 0012345678.
  // Seven digits and a letter lose the letter and get "007" in front, so 1234567X becomes
  // 0071234567 and the field shows 71234567.
  const std::pair<const char*, const char*> cases[] = {{"12345678", "0012345678"},
                                                       {"1234567X", "0071234567"}};
  for (const auto& [serial, stored] : cases) {
    // Put back in each round, since opening the dialog in the round before has replaced the stored
    // serial.
    ASSERT_TRUE(config::setMatricolaEcr("0087654321"));
    auto d = open(serial);
    EXPECT_EQ(config::matricolaEcr(), stored);
    EXPECT_EQ(matricola(d)->text().toStdString(), std::string(stored).substr(2));
    EXPECT_TRUE(matricola(d)->isReadOnly());
    click(control<QPushButton>(d.get(), res::kIdCancel));
    EXPECT_EQ(config::matricolaEcr(), stored);  // stored on opening, whatever follows
  }
  // A serial the rule refuses changes nothing.
  ASSERT_TRUE(config::setMatricolaEcr("0087654321"));
  // Six digits fit neither accepted form, so the old serial stays and the field can still be typed
  // in.
  auto d = open("123456");
  EXPECT_EQ(config::matricolaEcr(), "0087654321");
  EXPECT_FALSE(matricola(d)->isReadOnly());
}

TEST_F(PhoneTopUpTest, OkTakesEightDigitsAndRefusesSevenAndEmptyWithTheirMessages) {
  struct Case {
    const char* typed;
    int message;  // 0: accepted
  };
  const Case cases[] = {
      {"", 131}, {"1234567", 132}, {"123456789", 132}, {"1234567A", 132}, {"12345678", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The recorded messages pile up over the rounds; emptied here, the count checked below belongs
    // to this entry alone.
    messages.clear();
    ASSERT_TRUE(config::setMatricolaEcr("0087654321"));
    auto d = open();
    choose(control<QComboBox>(d.get(), res::kOrfeoPort), "COM1");
    matricola(d)->setText(c.typed);
    ok(d);
    // The other values are written before the serial number is looked at.
    EXPECT_EQ(config::orfeoComm(), "COM1");
    // Back to COM2, so that finding COM1 in the next round proves a new write and not a leftover
    // of this one.
    ASSERT_TRUE(config::setOrfeoComm("COM2"));
    if (c.message == 0) {
      EXPECT_TRUE(messages.empty());
      EXPECT_FALSE(d->isVisible());
      EXPECT_EQ(config::matricolaEcr(), "0012345678");
      continue;
    }
    // This must stop the test on failure, because the lines below read the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Errore impostazione matricola");
    EXPECT_EQ(messages[0].number, c.message);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(config::matricolaEcr(), "0087654321");
  }
  EXPECT_EQ(programString(Program::Server, 132), "Il formato della matricola  non è corretto");
}

TEST_F(PhoneTopUpTest, OkWritesTheTelephoneOnlyWhenGivenAndTheDebugFlag) {
  auto d = open();
  control<QLineEdit>(d.get(), res::kOrfeoTelephone)->clear();
  choose(control<QComboBox>(d.get(), res::kOrfeoDisk), "C:");
  // The fixture stored "YES", so the box opens checked and this one click clears it, which is
  // stored as "NO".
  click(control<QCheckBox>(d.get(), res::kOrfeoDebug));
  ok(d);
  EXPECT_EQ(config::orfeoTelephoneNumber(), "0612345");
  EXPECT_EQ(config::orfeoDiskDrive(), "C:");
  EXPECT_EQ(config::orfeoDebugWindow(), "NO");
}

// Unlike the phone fixture, this one stores no values, so what a test does not set itself is
// missing from the registry and the page has to show its default.
class ChipCardTest : public PagesTest {
 protected:
  std::unique_ptr<PageDialog> open() {
    auto d = std::make_unique<PageDialog>(new ChipCardPage(services()), nullptr);
    showAndSettle(d.get());
    return d;
  }
  QComboBox* combo(const std::unique_ptr<PageDialog>& d, int id) {
    return control<QComboBox>(d.get(), id);
  }
  QLineEdit* key(const std::unique_ptr<PageDialog>& d, int id) {
    return control<QLineEdit>(d.get(), id);
  }
};

TEST_F(ChipCardTest, EachComboSelectsItsValueAndTheDefaultsOfMissingOnes) {
  // Stored in lower case on purpose: the entry MS2K must be found without regard to case.
  ASSERT_TRUE(config::setReaderType("ms2k"));
  ASSERT_TRUE(config::setCardType("Lettore di prova"));
  ASSERT_TRUE(config::setKeyCard("ABCD"));
  auto d = open();
  EXPECT_EQ(combo(d, res::kChipReader)->currentText(), "MS2K");
  for (const char* reader : {"TDA8029", "GCR410_8051", "MS2K"}) {
    EXPECT_GE(combo(d, res::kChipReader)->findText(reader), 0) << reader;
  }
  // A stored type no entry begins with stays, as an entry of its own.
  EXPECT_EQ(combo(d, res::kChipCardType)->currentText(), "Lettore di prova");
  EXPECT_EQ(combo(d, res::kChipPort)->currentText(), "NO COM");  // missing: the first entry
  EXPECT_EQ(combo(d, res::kChipBaud)->currentText(), "9600");
  EXPECT_EQ(combo(d, res::kChipBaud)->itemText(0), "75");
  EXPECT_EQ(combo(d, res::kChipBaud)->itemText(combo(d, res::kChipBaud)->count() - 1), "128000");
  EXPECT_EQ(entries(combo(d, res::kChipBits)), (QStringList{"4", "5", "6", "7", "8"}));
  EXPECT_EQ(combo(d, res::kChipBits)->currentText(), "8");
  EXPECT_EQ(entries(combo(d, res::kChipParity)),
            (QStringList{"None", "Odd", "Even", "Mark", "Space"}));
  EXPECT_EQ(combo(d, res::kChipParity)->currentText(), "None");  // "n" selects by its prefix
  EXPECT_EQ(entries(combo(d, res::kChipStopBits)), (QStringList{"1", "1.5", "2"}));
  EXPECT_EQ(combo(d, res::kChipStopBits)->currentText(), "1");
  EXPECT_EQ(key(d, res::kChipKeyCard)->text(), "ABCD");
  // With the fields limited to four characters, a key can only be too short, never too long, when
  // OK checks it.
  for (int id : {res::kChipKeyCard, res::kChipKeyBors, res::kChipKeyConc}) {
    EXPECT_EQ(key(d, id)->maxLength(), 4) << id;
  }
}

// The reader is changed together with the bad key to show the order of work: the keys are checked
// before the first write, so the stored reader stays TDA8029. The phone page does it the other way
// round and writes its other values before it looks at the serial number.
TEST_F(ChipCardTest, AKeyOfTwoCharactersIsRefusedWithMessage130AndNothingWritten) {
  ASSERT_TRUE(config::setKeyCard("ABCD"));
  ASSERT_TRUE(config::setReaderType("TDA8029"));
  auto d = open();
  choose(combo(d, res::kChipReader), "MS2K");
  key(d, res::kChipKeyBors)->setText("AB");
  click(control<QPushButton>(d.get(), res::kIdOk));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Avvertenza");
  EXPECT_EQ(messages[0].number, 130);
  EXPECT_EQ(messages[0].text,
            "La lunghezza della chiave, quando specificata, deve essere di 4 caratteri");
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(config::readerType(), "TDA8029");
  EXPECT_EQ(config::keyBors(), "");
}

TEST_F(ChipCardTest, OkWritesTheSelectedTextsAndTheKeysAnEmptyOneEmpty) {
  // A key is stored first, so that the empty result at the end shows it was overwritten.
  ASSERT_TRUE(config::setKeyConc("WXYZ"));
  auto d = open();
  choose(combo(d, res::kChipReader), "GCR410_8051");
  choose(combo(d, res::kChipCardType), "SLE4428");
  choose(combo(d, res::kChipBaud), "19200");
  choose(combo(d, res::kChipBits), "7");
  choose(combo(d, res::kChipParity), "Even");
  choose(combo(d, res::kChipStopBits), "1.5");
  key(d, res::kChipKeyCard)->setText("K1K2");
  key(d, res::kChipKeyConc)->clear();
  click(control<QPushButton>(d.get(), res::kIdOk));
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(config::readerType(), "GCR410_8051");
  EXPECT_EQ(config::cardType(), "SLE4428");
  // The port was not touched in this test; OK stores the default entry the combo was showing.
  EXPECT_EQ(config::cardComm(), "NO COM");
  EXPECT_EQ(config::cardBaudeRate(), "19200");
  EXPECT_EQ(config::bitNum(), "7");
  EXPECT_EQ(config::parity(), "Even");
  EXPECT_EQ(config::stopBit(), "1.5");
  EXPECT_EQ(config::keyCard(), "K1K2");
  EXPECT_EQ(config::keyBors(), "");
  EXPECT_EQ(config::keyConc(), "");
  // The getter returns an empty text for a missing value too, as the untouched Bors key shows.
  // Only reading the registry directly tells a key stored as empty text from one that was deleted.
  const std::optional<reg::Value> conc =
      reg::getValue(reg::Hive::LocalMachine, config::key::kChipCard, config::name::kKeyConc);
  ASSERT_TRUE(conc.has_value());
  EXPECT_EQ(conc->kind, reg::kSz);
}

}  // namespace
}  // namespace vok::pages
