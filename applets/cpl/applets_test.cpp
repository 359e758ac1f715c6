// The two applet libraries, loaded with dlopen as their host loads them, answer the applet
// protocol; their desktop entries carry their texts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <fstream>
#include <string>

#include "applets/cpl/cpl.h"
#include "applets/pages/testing/page_testing.h"
#include "lib/settings/config.h"
#include "platform/text.h"

namespace vok::applets {
namespace {

using pages::testing::answerModal;

struct AppletCase {
  const char* library;
  int32_t icon;
  const char* name;
  const char* info;
  const char* window;  // the objectName of what CPL_DBLCLK shows
};
const AppletCase kApplets[] = {
    {"vokservercpl", 101, "VOK-Manager Server",
     "Applicazione di configurazione per VOK-Manager Server", "1"},
    {"vokmicpl", 105, "VOK-Manager Interface",
     "Applicazione di configurazione per VOK-Manager Interface ", "101"},
};

// One applet library, loaded for the scope.
class Loaded {
 public:
  // RTLD_NOW resolves the symbols at load time, so an unresolved one fails here and not in the
  // middle of a test. RTLD_LOCAL keeps the exports out of the global scope, since both libraries
  // define the same two names.
  explicit Loaded(const std::string& library)
      : handle_(::dlopen((std::string(VOK_LIB_DIR) + "/applets/" + library + ".so").c_str(),
                         RTLD_NOW | RTLD_LOCAL)) {
    // After a failed load both pointers stay null, which is what ok() reports.
    if (handle_ == nullptr) return;
    proc = reinterpret_cast<APPLET_PROC>(::dlsym(handle_, VOK_CPL_ENTRY));
    loadString = reinterpret_cast<VOK_LOAD_STRING_PROC>(::dlsym(handle_, VOK_CPL_LOAD_STRING));
  }
  ~Loaded() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  // The destructor closes the handle, so a copy would close it a second time.
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  bool ok() const { return proc != nullptr && loadString != nullptr; }
  // Uses loadString unchecked, so ok() must have been true. The returned length excludes the NUL,
  // and an unknown id gives length 0 and thus an empty string.
  std::string string(int32_t id) const {
    char buffer[256] = {};
    const int32_t n = loadString(static_cast<uint32_t>(id), buffer, sizeof buffer);
    return text::cp1252ToUtf8(std::string(buffer, static_cast<size_t>(n)));
  }

  // Both point into the loaded library and are valid only until the destructor closes it.
  APPLET_PROC proc = nullptr;
  VOK_LOAD_STRING_PROC loadString = nullptr;

 private:
  void* handle_;
};

// A value of a desktop entry's [Desktop Entry] group.
std::string desktopValue(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The "=" belongs to the prefix, so looking up "Name" does not match a line such as
    // "Name[it]=...". Position 0 limits rfind to the start of the line.
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  // A file that cannot be opened also ends here, because the loop then reads no line.
  return {};
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(AppletLibraries, AnswerTheAppletProtocolAsTheHostDrivesIt) {
  for (const AppletCase& a : kApplets) {
    SCOPED_TRACE(a.library);
    Loaded applet(a.library);
    ASSERT_TRUE(applet.ok()) << ::dlerror();
    EXPECT_EQ(applet.proc(0, CPL_INIT, 0, 0), 1);
    EXPECT_EQ(applet.proc(0, CPL_GETCOUNT, 0, 0), 1);
    // Each field starts at -1, a value none of the expected answers has, so a field the applet
    // failed to fill would show.
    CPLINFO info{-1, -1, -1, -1};
    EXPECT_EQ(applet.proc(0, CPL_INQUIRE, 0, reinterpret_cast<intptr_t>(&info)), 0);
    EXPECT_EQ(info.idIcon, a.icon);
    EXPECT_EQ(info.idName, 1);
    EXPECT_EQ(info.idInfo, 2);
    EXPECT_EQ(info.lData, 0);
    EXPECT_EQ(applet.string(info.idName), a.name);
    EXPECT_EQ(applet.string(info.idInfo), a.info);
    EXPECT_EQ(applet.string(9999), "");
    // Only applet 0 exists.
    EXPECT_NE(applet.proc(0, CPL_INQUIRE, 1, reinterpret_cast<intptr_t>(&info)), 0);
    // Applet 0 exists, but there is no record to fill.
    EXPECT_NE(applet.proc(0, CPL_INQUIRE, 0, 0), 0);
    for (uint32_t other : {uint32_t{CPL_SELECT}, uint32_t{CPL_STOP}, uint32_t{CPL_EXIT},
                           uint32_t{CPL_NEWINQUIRE}, uint32_t{99}}) {
      EXPECT_EQ(applet.proc(0, other, 0, 0), 0) << other;
    }
    // A short buffer takes what fits and its NUL.
    char small[8];
    // Eight bytes hold seven characters and the NUL: "VOK-Manager Server" is cut to "VOK-Man".
    EXPECT_EQ(applet.loadString(1, small, sizeof small), 7);
    EXPECT_EQ(std::string(small), std::string(a.name).substr(0, 7));
  }
}

TEST(AppletLibraries, TheDesktopEntriesCarryTheAppletsTexts) {
  for (const AppletCase& a : kApplets) {
    SCOPED_TRACE(a.library);
    const std::string entry =
        std::string(VOK_SOURCE_DIR) + "/data/applications/" + a.library + ".desktop";
    EXPECT_EQ(desktopValue(entry, "Name"), a.name);
    // The information text of vokmicpl ends in a space that its desktop entry does not carry,
    // hence the trimming.
    EXPECT_EQ(desktopValue(entry, "Comment"), trimmed(a.info));
    EXPECT_EQ(desktopValue(entry, "Exec"), std::string("vokcontrol ") + a.library);
    EXPECT_EQ(desktopValue(entry, "Icon"), a.library);
  }
}

class AppletWindows : public pages::testing::PagesTest {};

TEST_F(AppletWindows, DoubleClickShowsTheAppletsWindowOverTheRegistry) {
  // Must be stored before the window opens, because the client applet's page reads the host name
  // when it loads.
  ASSERT_TRUE(config::setRemoteHostName("cassa7"));
  for (const AppletCase& a : kApplets) {
    SCOPED_TRACE(a.library);
    Loaded applet(a.library);
    ASSERT_TRUE(applet.ok());
    ASSERT_EQ(applet.proc(0, CPL_INIT, 0, 0), 1);
    // Starts at a value dispatch does not return, so the 0 checked below must come from the call.
    int32_t result = -1;
    QString host;
    const QString shown = answerModal([&] { result = applet.proc(0, CPL_DBLCLK, 0, 0); },
                                      [&](QWidget* w) {
                                        if (auto* edit = w->findChild<QLineEdit*>("1000"))
                                          host = edit->text();
                                        // Closes the modal window; until then the CPL_DBLCLK call
                                        // does not return.
                                        static_cast<QDialog*>(w)->reject();
                                      });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, a.window);
    // Only this applet's window is expected to show the stored host name.
    if (std::string(a.library) == "vokmicpl") {
      EXPECT_EQ(host, "cassa7");
    }
    applet.proc(0, CPL_STOP, 0, 0);
    applet.proc(0, CPL_EXIT, 0, 0);
  }
}

}  // namespace
}  // namespace vok::applets
