// What vokcli shows of the events (English: this program never sets up the catalogues), the
// operator's answers it takes, and where a fetched result file lands.
#include "client/vokcli/cli_output.h"

#include <gtest/gtest.h>

#include <string>

#include "client/vokmi_types.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace {

using vok::cli::Answer;
using vok::cli::Event;
namespace client = vok::client;
namespace fs = vok::fs;

// Checks each event in both forms side by side, so a change to the shared table shows in the
// wording and in the wire text.
TEST(VokcliOutput, EventsByNameAndAsTheServerSendsThem) {
  struct Case {
    Event event;
    std::string named;
    std::string raw;
  };
  // For input events the first number is the source and the second is unused. Source 9 has no row
  // and falls back to its number and bare text, and a badge with four parts is not split. The
  // information "41;0" of the command appears only in the named form.
  const Case cases[] = {
      {{Event::Input, client::SourceKeySwitch, 0, "3"}, "key switch: position 3", "<KEYEVENT>3"},
      {{Event::Input, client::SourceBadge, 0, "A1-B2-C3"},
       "badge: track 1 \"A1\", track 2 \"B2\", track 3 \"C3\"",
       "<BADGEEVENT>A1-B2-C3"},
      {{Event::Input, client::SourceBadge, 0, "A-B-C-D"}, "badge: A-B-C-D", "<BADGEEVENT>A-B-C-D"},
      {{Event::Input, client::SourceServer, 0, "END-APPSERVER"},
       "server: closing (END-APPSERVER)",
       "<SERVEREVENT>END-APPSERVER"},
      {{Event::Input, client::SourceServer, 0, "KILL-SESSION"},
       "server: it ended this client's lock and work session (KILL-SESSION)",
       "<SERVEREVENT>KILL-SESSION"},
      {{Event::Input, client::SourceDrawer, 0, "1:0"},
       "drawer: drawer 1, state 0",
       "<DRAWEREVENT>1:0"},
      {{Event::Input, client::SourceFiscalPrinter, 0, "FINE CARTA"},
       "fiscal printer: FINE CARTA",
       "<FISCALEVENT>FINE CARTA"},
      {{Event::Input, client::SourceKeyboard, 0, "12"}, "keyboard: 12", "<KBDEVENT>12"},
      {{Event::Input, client::SourceBarcode, 0, "8001234567890"},
       "barcode: 8001234567890",
       "<BARCODEEVENT>8001234567890"},
      {{Event::Input, 9, 0, "x"}, "event of source 9: x", "x"},
      {{Event::Job, 12, 0, ""}, "job 12 ended: code 0", "<END>12-0"},
      {{Event::Error, 12, 1004, ""},
       "job 12 asks how to go on after error 1004",
       "<QRYCLIENT>12-1004"},
      {{Event::Command, 7, 0, "41;0"},
       "command 7 ended: code 0, information \"41;0\"",
       "<ENDCOMMAND>7-0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vok::cli::eventLine(c.event), c.named);
    EXPECT_EQ(vok::cli::rawEventLine(c.event), c.raw);
  }
}

// Letter case, blanks around the word and the line end must not matter, and the accented form
// counts with either capital or small letter.
TEST(VokcliOutput, TheUsualAnswersAndNothingElse) {
  for (const char* yes :
       {"s", "S", "si", "Si", "s\xC3\xAC", "S\xC3\x8C", "y", "Y", "yes", "YES", "  yes \n"}) {
    EXPECT_EQ(vok::cli::parseAnswer(yes), Answer::Continue) << yes;
  }
  for (const char* no : {"n", "N", "no", "NO", " no\r\n"}) {
    EXPECT_EQ(vok::cli::parseAnswer(no), Answer::Abort) << no;
  }
  // Words that merely begin like an answer ("yess", "nope") must give None, as must an empty line,
  // so nothing is continued or aborted by accident.
  for (const char* other : {"", "\n", "maybe", "sure", "nope", "yess", "ja", "0", "1"}) {
    EXPECT_EQ(vok::cli::parseAnswer(other), Answer::None) << other;
  }
}

// Number 1 leaves the name unchanged and numbering shows from 2 on. Only the part after the last
// dot counts as extension, and a name without a dot gets the number at its end.
TEST(VokcliOutput, NumberedNamesKeepTheExtension) {
  EXPECT_EQ(vok::cli::numberedName("Test-gen.out", 1), "Test-gen.out");
  EXPECT_EQ(vok::cli::numberedName("Test-gen.out", 2), "Test-gen-2.out");
  EXPECT_EQ(vok::cli::numberedName("a.b.out", 10), "a.b-10.out");
  EXPECT_EQ(vok::cli::numberedName("plain", 3), "plain-3");
}

// Keeps fetched files and results in separate folders, so a test can look at the results folder
// alone.
class PlaceResult : public ::testing::Test {
 protected:
  // A fetched file with its text, ready to be placed.
  std::string fetched(const std::string& text) {
    // The same path is used on each call; this works because a successful placement moves the file
    // away.
    const std::string path = staging_.file("Test-gen.out");
    EXPECT_TRUE(fs::writeFileAtomic(path, text));
    return path;
  }
  std::string read(const std::string& path) {
    std::string text;
    EXPECT_TRUE(fs::readFile(path, text)) << path;
    return text;
  }
  vok::testing::TempDir out_;
  vok::testing::TempDir staging_;
};

// Three results of the same name arrive in turn, and the texts read back at the end prove that
// none was overwritten.
TEST_F(PlaceResult, ATakenNameGetsTheNextFreeOneAndNothingIsReplaced) {
  EXPECT_EQ(vok::cli::placeResult(fetched("first"), out_.path(), "Test-gen.out", false),
            out_.file("Test-gen.out"));
  EXPECT_EQ(vok::cli::placeResult(fetched("second"), out_.path(), "Test-gen.out", false),
            out_.file("Test-gen-2.out"));
  // Puts a foreign file at the next number. The third placement finds the plain name, 2 and 3
  // taken and must go on to 4.
  ASSERT_TRUE(fs::writeFileAtomic(out_.file("Test-gen-3.out"), "someone else's"));
  EXPECT_EQ(vok::cli::placeResult(fetched("third"), out_.path(), "Test-gen.out", false),
            out_.file("Test-gen-4.out"));
  // Reading the contents matters because a replaced file would still have the expected name.
  EXPECT_EQ(read(out_.file("Test-gen.out")), "first");
  EXPECT_EQ(read(out_.file("Test-gen-2.out")), "second");
  EXPECT_EQ(read(out_.file("Test-gen-3.out")), "someone else's");
  EXPECT_EQ(read(out_.file("Test-gen-4.out")), "third");
}

// With replace set, the old file gives way and no numbered copy appears beside the new one.
TEST_F(PlaceResult, ReplaceTakesThePlainName) {
  ASSERT_TRUE(fs::writeFileAtomic(out_.file("Test-gen.out"), "old"));
  EXPECT_EQ(vok::cli::placeResult(fetched("new"), out_.path(), "Test-gen.out", true),
            out_.file("Test-gen.out"));
  EXPECT_EQ(read(out_.file("Test-gen.out")), "new");
  EXPECT_FALSE(fs::exists(out_.file("Test-gen-2.out")));
}

// Covers the path where the name is reserved but the rename fails.
TEST_F(PlaceResult, AFailedMoveLeavesNoReservedName) {
  // Nothing was fetched: the move fails and the name it had taken is given back.
  EXPECT_EQ(vok::cli::placeResult(staging_.file("missing.out"), out_.path(), "Test-gen.out", false),
            std::nullopt);
  // The empty file that reserved the name would show up here if it were not removed after the
  // failure.
  EXPECT_TRUE(fs::listDir(out_.path()).empty());
}

}  // namespace
