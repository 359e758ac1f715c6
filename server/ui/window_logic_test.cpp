// The windows' logic without a window: the console's encoding, the monitor buffer, the tiles of
// the component list and the start-up report's message file.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/testing.h"
#include "server/ui/components.h"
#include "server/ui/console_text.h"
#include "server/ui/dialogs/test_dialog.h"
#include "server/ui/job_drop.h"
#include "server/ui/monitor_buffer.h"

namespace vok::ui {
namespace {

// Each field is sent as one byte of 0x20 plus its length, followed by its characters: in "12;AB;C"
// the lengths 2, 2 and 1 become 0x22, 0x22 and 0x21. A trailing ';' adds an empty field, a lone
// 0x20. The limit of 4 characters holds for a text without ';'; with one, "12345" goes out behind
// 0x25.
TEST(ConsoleText, EncodesFieldsWithTheirLengthsAndRefusesWhatTheRuleForbids) {
  struct Case {
    std::string typed;
    std::optional<std::string> encoded;
  };
  const Case cases[] = {
      {"1234", std::string("\x24") + "1234"},
      {"12;AB;C", std::string("\x22") + "12" + "\x22" + "AB" + "\x21" + "C"},
      {"7;", std::string("\x21") + "7" + "\x20"},
      {"12345", std::nullopt},  // no ';' and more than 4 characters
      {"1A;X", std::nullopt},   // the code is not all digits
      {"", std::nullopt},       // empty
      {"12345;X", std::string("\x25") + "12345" + "\x21" + "X"},  // with fields any length
  };
  for (const Case& c : cases) {
    // Prints the typed text on failure, as the loop would not show otherwise which case it was.
    EXPECT_EQ(encodeConsoleText(c.typed), c.encoded) << c.typed;
  }
}

// The return value tells the window whether to add the new text to what it shows or to replace it
// all. Setting an empty text counts as Replaced, because it clears the buffer.
TEST(MonitorBuffer, AppendsEmptiesAndStartsAgainWhenFull) {
  MonitorBuffer b;
  EXPECT_EQ(b.set("abc"), MonitorBuffer::Change::Appended);
  EXPECT_EQ(b.set("def"), MonitorBuffer::Change::Appended);
  EXPECT_EQ(b.text(), "abcdef");
  EXPECT_EQ(b.set(""), MonitorBuffer::Change::Replaced);
  EXPECT_EQ(b.text(), "");
  // Two characters short of the limit, so that "12" fills the buffer exactly and is still
  // appended, while the next single character no longer fits.
  const std::string big(MonitorBuffer::kTextMax - 2, 'x');
  EXPECT_EQ(b.set(big), MonitorBuffer::Change::Appended);
  EXPECT_EQ(b.set("12"), MonitorBuffer::Change::Appended);  // exactly full
  EXPECT_EQ(b.text().size(), MonitorBuffer::kTextMax);
  EXPECT_EQ(b.set("3"), MonitorBuffer::Change::Replaced);  // would not fit: emptied first
  EXPECT_EQ(b.text(), "3");
  // Longer than the buffer itself: emptying it first is not enough here, and the text has to be
  // cut to kTextMax.
  const std::string huge(MonitorBuffer::kBufferBytes + 10, 'y');
  b.set(huge);
  EXPECT_EQ(b.text().size(), MonitorBuffer::kTextMax);
}

// Seventeen names give sixteen tiles: name 0 has no tile, names 1 to 15 belong to the controls and
// name 16 to the listener.
TEST(Components, TilesFollowTheReportOrderWithTheListenerLast) {
  std::vector<std::string> names;
  for (int i = 0; i <= 16; ++i) names.push_back("C" + std::to_string(i));
  const std::vector<Tile> tiles = tilesFor(names);
  ASSERT_EQ(tiles.size(), 16u);
  // The control shown in each row. Code that turns a row into a control, or back, depends on this
  // order; row 1, for instance, is control 6.
  const int expected[] = {1, 6, 2, 3, 5, 4, 8, 10, 7, 9, 11, 12, 13, 14, 15};
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(tiles[i].control, expected[i]);
    EXPECT_EQ(tiles[i].name, "C" + std::to_string(expected[i]));
  }
  EXPECT_EQ(tiles[kListenerTile].control, kNoControl);
  EXPECT_EQ(tiles[kListenerTile].name, "C16");
  // Without names there are no tiles at all, not even the listener's. A component file that can't
  // be found gives an empty name list, so the column then simply stays empty.
  EXPECT_TRUE(tilesFor({}).empty());
  EXPECT_TRUE(componentNames("/nonexistent/VOKComponents.ini").empty());
}

// A message is the text between its //MSG line and the next //END. Block 12 lies between blocks 1
// and 2 with a text of its own, which must not turn up under either number.
TEST(Components, MessageFileBlocksAndTheMissingFileText) {
  testing::TempDir dir;
  const std::string file = dir.file("VOKMessage.dat");
  ASSERT_TRUE(
      fs::writeFileAtomic(file,
                          "intro\r\n//MSG1\r\nuno\r\n//END\r\n//MSG12\r\nsbagliato\r\n//END\r\n"
                          "//MSG2\r\nriga a\r\nriga b\r\n//END\r\n"));
  EXPECT_EQ(startUpMessage(file, 1), "uno");
  // Line breaks inside a block are kept; the one before //END is dropped.
  EXPECT_EQ(startUpMessage(file, 2), "riga a\r\nriga b");
  // A file that exists but lacks the number gives an empty text; the fallback sentence with the
  // number appears when the file itself is missing.
  EXPECT_EQ(startUpMessage(file, 3), "");
  EXPECT_EQ(startUpMessage(dir.file("missing.dat"), 0),
            "Impossibile reperire il messaggio per lo Status: 0");
  EXPECT_EQ(startUpMessage(dir.file("missing.dat"), 2),
            "Impossibile reperire il messaggio per lo Status: 2");
}

// A job file that declares itself standalone is left alone, while one without a declaration needs
// the header. A missing file reports false, so no header is asked for where there is nothing to
// read.
TEST(JobDrop, StandaloneTestAndHeaderWriter) {
  testing::TempDir dir;
  const std::string plain = dir.file("a.xml");
  const std::string standalone = dir.file("b.xml");
  ASSERT_TRUE(fs::writeFileAtomic(plain, "<ECR><CMD><FISCALOPEN/></CMD></ECR>"));
  ASSERT_TRUE(fs::writeFileAtomic(standalone, "<?xml version=\"1.0\" standalone=\"yes\"?><ECR/>"));
  EXPECT_TRUE(needsJobHeader(plain));
  EXPECT_FALSE(needsJobHeader(standalone));
  EXPECT_FALSE(needsJobHeader(dir.file("missing.xml")));
  const std::string out = dir.file("out.xml");
  ASSERT_TRUE(writeWithJobHeader(plain, out, "/r/VOKJob.dtd"));
  std::string text;
  ASSERT_TRUE(fs::readFile(out, text));
  // Three lines ending in CRLF go in front, the last with the DTD path passed in, and the job's
  // own bytes follow unchanged.
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" standalone=\"no\"?>\r\n<?xml:stylesheet type=\"text/xsl\"?>\r\n"
            "<!DOCTYPE ECR SYSTEM \"/r/VOKJob.dtd\">\r\n<ECR><CMD><FISCALOPEN/></CMD></ECR>");
  // The destination must not exist yet; a missing source leaves nothing behind.
  EXPECT_FALSE(writeWithJobHeader(plain, out, "/r/VOKJob.dtd"));
  EXPECT_FALSE(writeWithJobHeader(dir.file("missing.xml"), dir.file("none.xml"), "d"));
  EXPECT_FALSE(fs::exists(dir.file("none.xml")));
}

// "CRF ASTRA JET" begins with "CRF ASTRA", so the longer name must not be taken for the shorter
// one. A type without a job of its own, here "CRF ZEF", gets the general test job.
TEST(TestDialog, TestJobByRegisterType) {
  EXPECT_EQ(testJobFile("CORVO"), "Test-Corvo.xml");
  EXPECT_EQ(testJobFile("CRF ASTRA JET"), "Test-AstraJet.xml");
  EXPECT_EQ(testJobFile("CRF ASTRA"), "Test-Astra.xml");
  EXPECT_EQ(testJobFile("CRF ZEF"), "Test-gen.xml");
}

}  // namespace
}  // namespace vok::ui
