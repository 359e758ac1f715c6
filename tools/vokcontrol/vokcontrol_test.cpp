// The applet host: its library loading (as the program does it) and the program's answers.
#include "tools/vokcontrol/host.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/program_testing.h"
#include "platform/testing.h"

namespace vok::control {
namespace {

const std::string kProgram = std::string(VOK_BIN_DIR) + "/vokcontrol";

// Needs no QApplication, as no window is opened: applet 1 is turned down by the range check before
// the library is called.
TEST(AppletHost, LoadsAnAppletLibraryAndReadsItsApplets) {
  AppletLibrary library;
  ASSERT_TRUE(library.open(appletPath("vokservercpl"))) << library.error();
  ASSERT_EQ(library.applets().size(), 1u);
  EXPECT_EQ(library.applets()[0].info.idIcon, 101);
  EXPECT_EQ(library.applets()[0].name, "VOK-Manager Server");
  EXPECT_EQ(library.applets()[0].description,
            "Applicazione di configurazione per VOK-Manager Server");
  EXPECT_FALSE(library.doubleClick(1));  // no such applet
  library.close();
  EXPECT_TRUE(library.applets().empty());
}

// The same object is used for both attempts: a failed open() leaves it closed and ready for the
// next.
TEST(AppletHost, RefusesWhatIsNoAppletLibrary) {
  testing::TempDir dir;
  AppletLibrary library;
  EXPECT_FALSE(library.open(dir.file("missing.so")));
  EXPECT_FALSE(library.error().empty());
  // A shared library without CPlApplet.
  EXPECT_FALSE(library.open(std::string(VOK_LIB_DIR) + "/libvoksim.so"));
  EXPECT_NE(library.error().find("CPlApplet"), std::string::npos) << library.error();
}

TEST(AppletHost, TheFolderIsBesideTheProgramsOrTheEnvironmentsChoice) {
  EXPECT_EQ(appletPath("/x/y.so"), "/x/y.so");
  {
    // The setting lasts for this block only; the listing below looks in the usual folder again.
    testing::ScopedEnv env("VOK_APPLET_DIR", "/opt/applets");
    EXPECT_EQ(appletPath("vokmicpl"), "/opt/applets/vokmicpl.so");
  }
  const std::vector<std::string> libraries = appletLibraries();
  // The list is compared whole and in sorted order, so an applet added to the folder must be added
  // here too.
  EXPECT_EQ(libraries,
            (std::vector<std::string>{appletPath("vokmicpl"), appletPath("vokservercpl")}));
}

TEST(VokControl, ListsTheAppletsWithTheirTexts) {
  const testing::RunResult r = testing::runProgram(kProgram, {"--list"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The blank after "Interface" belongs to the applet's own text; the program puts the line end
  // straight after the description.
  EXPECT_EQ(r.out,
            "vokmicpl: VOK-Manager Interface - Applicazione di configurazione per VOK-Manager "
            "Interface \n"
            "vokservercpl: VOK-Manager Server - Applicazione di configurazione per VOK-Manager "
            "Server\n");
}

TEST(VokControl, WrongArgumentsAndUnknownAppletsAreRefused) {
  // Status 2 is a command line refused before a library is loaded, status 1 a library or applet
  // that is not there. So "x" as a number gives 2, while "1" is a valid number and gives 1 because
  // this library has only applet 0.
  const std::pair<std::vector<std::string>, int> cases[] = {{{}, 2},
                                                            {{"--list", "x"}, 2},
                                                            {{"vokservercpl", "x"}, 2},
                                                            {{"vokservercpl", "0", "1"}, 2},
                                                            {{"nosuchcpl"}, 1},
                                                            {{"vokservercpl", "1"}, 1}};
  for (const auto& [args, status] : cases) {
    const testing::RunResult r = testing::runProgram(kProgram, args);
    EXPECT_EQ(r.status, status) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(r.err.empty());
    // Messages go to stderr alone, so a caller reading the output does not take one for a listing.
    EXPECT_EQ(r.out, "");
  }
  // Help that was asked for goes to stdout with status 0; the same text after a mistake goes to
  // stderr with status 2.
  const testing::RunResult help = testing::runProgram(kProgram, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: vokcontrol"), std::string::npos);
}

}  // namespace
}  // namespace vok::control
