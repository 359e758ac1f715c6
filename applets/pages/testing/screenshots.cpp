// vokpages_screenshots DIR: renders every settings page and dialog (offscreen platform) to
// DIR/*.png, over a private installation (vokinstall into a temporary Root, with its own
// registry) so the windows show the values a fresh till has.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "applets/pages/client_applet_page.h"
#include "applets/pages/clients_page.h"
#include "applets/pages/folder_dialog.h"
#include "applets/pages/page_dialog.h"
#include "applets/pages/resources.h"
#include "applets/pages/server_dialogs.h"
#include "applets/pages/server_sheet.h"
#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing.h"

namespace pages = vok::pages;
namespace res = vok::pages::res;

namespace {

// The longest wait for the installer, in milliseconds: one minute.
constexpr int kInstallTimeoutMs = 60000;
QString g_dir;
// Pictures that could not be written. A failure does not stop the run, so the remaining windows
// are still rendered; main turns any count above zero into exit code 1.
int g_failures = 0;

// Handling one event can post others, such as a layout followed by a repaint, so a single pass may
// leave a window half drawn. The fixed number of passes also ends when events keep arriving, where
// looping until the queue is empty might not.
void settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

// Showing comes before grabbing because a settings page reads its values on its first show; a
// picture taken earlier would have unfilled controls. The caller keeps ownership of the widget,
// which is hidden again at the end and can be passed in once more, as the sheet is for each of its
// pages.
void save(QWidget* w, const QString& name) {
  w->show();
  w->raise();
  settle();
  const QString path = g_dir + "/" + name + ".png";
  // QPixmap::save does not create folders, so DIR must already exist; otherwise each picture ends
  // up here as a failure.
  if (!w->grab().save(path)) {
    std::fprintf(stderr, "vokpages_screenshots: %s not written\n", path.toLocal8Bit().data());
    ++g_failures;
  }
  w->hide();
}

// Runs the vokinstall that lies in the same folder as this executable and succeeds only when it
// exits with 0. main sets the private environment first, so the call must stay after those guards.
bool install(const std::string& root) {
  const std::string program =
      vok::fs::join(vok::fs::dirName(vok::proc::executablePath()), "vokinstall");
  const pid_t pid = vok::proc::startProgram(program, {"--root", root});
  return pid > 0 && vok::proc::waitProgram(pid, kInstallTimeoutMs) == 0;
}

// The messages the pages show, as the default message box shows them.
void messages() {
  struct Shown {
    const char* caption;
    pages::Program program;
    int number;
    const char* file;
  };
  const Shown shown[] = {
      {pages::caption::kAttention, pages::Program::ServerApplet, pages::str::kPortTaken,
       "message-applet-12"},
      {pages::caption::kAttention, pages::Program::ServerApplet, pages::str::kServerRunning,
       "message-applet-13"},
      {pages::caption::kNotice, pages::Program::Server, pages::str::kRestartNeeded,
       "message-server-110"},
      {pages::caption::kPortError, pages::Program::Server, pages::str::kPortTakenServer,
       "message-server-113"},
      {pages::caption::kNotice, pages::Program::Server, pages::str::kChipKeyLength,
       "message-server-130"},
      {pages::caption::kMatricolaError, pages::Program::Server, pages::str::kMatricolaMissing,
       "message-server-131"},
      {pages::caption::kMatricolaError, pages::Program::Server, pages::str::kMatricolaFormat,
       "message-server-132"},
      {pages::caption::kAttention, pages::Program::ServerApplet,
       pages::str::kBadAllowedClientApplet, "message-applet-14"},
      {pages::caption::kAttention, pages::Program::Server, pages::str::kBadAllowedClientServer,
       "message-server-134"},
  };
  for (const Shown& s : shown) {
    // The default notifier's box, shown without its own loop.
    // A text with a place for the wrong entry shows one.
    QString text = pages::programString(s.program, s.number);
    // Only texts with a place marker go through arg(), because Qt prints a warning when there is
    // nothing to replace. The sample is no valid IPv4 address, as 300 is above 255.
    if (text.contains("%1")) text = text.arg("10.0.0.300");
    QMessageBox box(QMessageBox::Warning, s.caption, text);
    box.addButton(pages::txt::kOk, QMessageBox::AcceptRole);
    save(&box, s.file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication picks its platform plugin while it is constructed, so the default has to be set
  // before that. A value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Checked after QApplication is made, since its constructor removes the options Qt itself
  // understands, such as -platform, from argc and argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: vokpages_screenshots DIR\n");
    return 2;
  }
  g_dir = QString::fromLocal8Bit(argv[1]);
  // Declared ahead of the guards and the windows, so it is destroyed after them.
  vok::testing::TempDir temp;
  vok::testing::ScopedEnv registry("VOK_REGISTRY", temp.file("registry.db"));
  vok::testing::ScopedEnv runtime("VOK_RUNTIME_DIR", temp.file("run"));
  vok::testing::ScopedEnv xdg("XDG_CONFIG_HOME", temp.file("config"));
  const std::string root = temp.file("root");
  if (!install(root)) {
    std::fprintf(stderr, "vokpages_screenshots: the installation in %s failed\n", root.c_str());
    return 1;
  }
  (void)vok::config::setServerName("localhost");
  // A till with four serial ports, whatever this machine has.
  for (int n = 1; n <= 4; ++n) {
    (void)vok::reg::setValue(
        vok::reg::Hive::LocalMachine, vok::config::key::kSerialComm,
        vok::reg::textValue("/dev/ttyS" + std::to_string(n - 1), "COM" + std::to_string(n)));
  }

  // The server applet's sheet, one picture per page.
  pages::ServerSheet sheet;
  sheet.resize(sheet.sizeHint());
  for (int i = 0; i < sheet.pageCount(); ++i) {
    sheet.showPage(i);
    // Names count from 1 while the index counts from 0: index 0, the start-up page with dialog
    // number 185, gives "applet-server-1-185".
    save(&sheet, QString("applet-server-%1-%2").arg(i + 1).arg(sheet.page(i)->dialog()));
  }
  {
    pages::PageDialog management(new pages::ClientManagementPage(pages::Program::ServerApplet, {}),
                                 nullptr);
    save(&management, "applet-server-184");
  }

  // The client applet and its about box.
  pages::PageDialog client(new pages::ClientAppletPage({}), nullptr);
  save(&client, "applet-client-101");
  pages::ClientAboutDialog about(nullptr);
  save(&about, "applet-client-106");

  // The server's dialogs, in the order of the main window's commands.
  for (const int command :
       {res::kCmdPorts, res::kCmdControls, res::kCmdClientServer, res::kCmdExchangeFolders,
        res::kCmdLogSettings, res::kCmdStartOptions, res::kCmdTopUp, res::kCmdChipCard}) {
    // The factory answers none for a command without a dialog, and the next line dereferences the
    // result, so the list may hold only commands that have one; kCmdTestJob must stay out.
    std::unique_ptr<QDialog> dialog = pages::makeServerSettingsDialog(command, nullptr);
    save(dialog.get(), "server-" + dialog->objectName());
  }
  {
    pages::PageDialog advanced(new pages::ClientManagementPage(pages::Program::Server, {}),
                               nullptr);
    save(&advanced, "server-206");
  }

  pages::FolderDialog folder(nullptr);
  // The brackets are part of the entry's text; without them it would not name a subfolder entry.
  folder.openEntry("[usr]");
  save(&folder, "folder-183");

  messages();
  std::printf("vokpages_screenshots: pictures in %s\n", g_dir.toLocal8Bit().data());
  return g_failures == 0 ? 0 : 1;
}
