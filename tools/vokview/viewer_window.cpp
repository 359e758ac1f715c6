/*
 * Constant tables of commands, menus, toolbar items and shortcuts drive the window: its
 * constructor turns them into QActions and hangs those on the bars. A click, a shortcut or a
 * posted WM_COMMAND ends in runCommand(), which checks the action's enabled state and then calls
 * the handler. A handler that loads text passes the result to display() and then afterLoad(), and
 * an open goes on to afterOpen(); they share currentFile_. The actions must exist before the bars
 * are filled, and the status label and pane before the first load.
 */
#include "tools/vokview/viewer_window.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <span>

#include "platform/files.h"
#include "platform/qt/window_qt.h"
#include "platform/text.h"
#include "tools/uikit/published_window.h"
#include "tools/uikit/widgets.h"
#include "tools/vokview/resources.h"

namespace vok::view {

namespace {

using ui::idName;
using ui::qs;

// Marks a separator in the item lists below, so a command numbered 0 could not be placed in them.
constexpr int kSeparator = 0;
constexpr int kNoImage = -1;

struct ActionEntry {
  int command;
  std::string_view menuText;
  std::string_view toolText;  // the toolbar button's text, beside its image
  int image;                  // in the toolbar strip
  bool enabledAtStart;
};

constexpr ActionEntry kActions[] = {
    {kCmdOpen, text(S::MenuOpen), text(S::ToolOpen), 0, true},
    {kCmdOpenFiltered, text(S::MenuOpenFiltered), text(S::ToolOpenFiltered), 1, true},
    {kCmdCloseFile, text(S::MenuCloseFile), {}, kNoImage, false},
    {kCmdFilter, text(S::MenuFilter), text(S::ToolFilter), 2, false},
    {kCmdBlockList, text(S::MenuBlockList), text(S::ToolList), 3, false},
    {kCmdExit, text(S::MenuExit), {}, kNoImage, true},
    {kCmdAbout, text(S::MenuAbout), text(S::ToolAbout), 4, true},
};
// One more than the highest image index: with indexes 0 to 4 the strip is cut into 5 images.
// kNoImage is -1 and cannot win the maximum.
constexpr int kStripImages = 1 + std::ranges::max_element(kActions, {}, &ActionEntry::image)->image;

constexpr int kFileMenu[] = {kCmdOpen,      kCmdOpenFiltered, kCmdCloseFile, kCmdFilter,
                             kCmdBlockList, kSeparator,       kCmdExit};
constexpr int kHelpMenu[] = {kCmdAbout};
struct MenuEntry {
  std::string_view title;
  std::span<const int> items;
  bool atTheRight;
};
constexpr MenuEntry kMenus[] = {
    {text(S::MenuFile), kFileMenu, false},
    {text(S::MenuHelp), kHelpMenu, true},
};

constexpr int kToolBarItems[] = {kCmdOpen,      kCmdOpenFiltered, kCmdFilter,
                                 kCmdBlockList, kSeparator,       kCmdAbout};

struct AcceleratorEntry {
  const char* keys;
  int command;
};
constexpr AcceleratorEntry kAccelerators[] = {{"Alt+?", kCmdAbout}, {"Alt+/", kCmdAbout}};

// Close is in this list but not in kBlockCommands: a file whose blocks were too large to show in
// full can still be closed, while Filter and List are grayed.
constexpr int kFileCommands[] = {kCmdCloseFile, kCmdFilter, kCmdBlockList};
constexpr int kBlockCommands[] = {kCmdFilter, kCmdBlockList};

// The text pane's place in the client area below the toolbar.
constexpr int kPaneLeft = 20;
constexpr int kPaneTop = 2;
// Taken off the client's width: a client 700 wide gives a pane of 676 from x = 20, which leaves 4
// at the right.
constexpr int kPaneNarrower = 24;
// Twice kEdgeWidth, so the pane clears the sunken edge at the top and at the bottom.
constexpr int kPaneShorter = 4;
constexpr int kEdgeWidth = 2;
constexpr int kPaneFontPixels = 16;
constexpr const char* kPaneFontFamily = "Courier New";
constexpr QSize kDefaultSize(820, 560);

// The client area: the background pattern, a sunken edge, and the text pane in it.
class ViewerClient : public QWidget {
 public:
  ViewerClient(QWidget* parent, QWidget* pane)
      : QWidget(parent), pane_(pane), pattern_(ui::picture(kBackgroundPattern)) {
    // The pane arrives without a parent; from here the client owns it and deletes it.
    pane_->setParent(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The fill comes first because it covers the whole rectangle and would hide the edge. Without
    // a pattern picture the palette's window brush is used.
    p.fillRect(rect(), pattern_.isNull() ? palette().window() : QBrush(pattern_));
    qDrawShadePanel(&p, rect(), palette(), true, kEdgeWidth);
  }
  void resizeEvent(QResizeEvent*) override {
    // A client narrower than 24 or lower than 4 would give a negative size, hence the floor of 0.
    pane_->setGeometry(kPaneLeft, kPaneTop, std::max(0, width() - kPaneNarrower),
                       std::max(0, height() - kPaneShorter));
  }

 private:
  QWidget* pane_;
  QPixmap pattern_;
};

// "Courier New" of 16 pixels, or the desktop's fixed font when that is not fixed-width here.
QFont paneFont() {
  QFont font(QString::fromLatin1(kPaneFontFamily));
  font.setPixelSize(kPaneFontPixels);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  // QFontInfo describes the font that was really matched, while the QFont merely holds the
  // request; a proportional substitute is found out here.
  if (QFontInfo(font).fixedPitch()) return font;
  font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(kPaneFontPixels);
  return font;
}

// The file's CP1252 text with its line ends as the pane wants them.
QString paneText(const std::string& cp1252) {
  QString t = QString::fromStdString(text::cp1252ToUtf8(cp1252));
  // CR LF must go before the lone CR, or each pair would become two line ends. "a\r\nb\rc" becomes
  // "a\nb\nc".
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

}  // namespace

// The handler of each command number. A new command needs a row here as well as in kActions:
// without the action runCommand() refuses it, without this row it finds nothing to call.
const ViewerWindow::Command ViewerWindow::kCommands[] = {
    {kCmdOpen, &ViewerWindow::openFile},       {kCmdOpenFiltered, &ViewerWindow::openFiltered},
    {kCmdCloseFile, &ViewerWindow::closeFile}, {kCmdFilter, &ViewerWindow::filter},
    {kCmdBlockList, &ViewerWindow::blockList}, {kCmdExit, &ViewerWindow::exitProgram},
    {kCmdAbout, &ViewerWindow::about},
};

ViewerWindow::ViewerWindow(std::string commandLine, FileChooser chooser)
    : commandLine_(std::move(commandLine)), chooser_(std::move(chooser)) {
  setWindowTitle(qs(text(S::Title)));
  setWindowIcon(ui::iconOf({kIconLarge, kIconSmall}));
  // First of the three, because the menus and the toolbar look their actions up with action(),
  // which gives null for a number not yet made.
  makeActions();
  makeMenus();
  makeToolBar();
  QStatusBar* bar = statusBar();
  bar->setObjectName(idName(kStatusBar));
  bar->setSizeGripEnabled(true);
  status_ = new QLabel(qs(text(S::StatusReady)), bar);
  bar->addWidget(status_, 1);

  pane_ = new QPlainTextEdit;
  pane_->setReadOnly(true);
  pane_->setLineWrapMode(QPlainTextEdit::NoWrap);
  pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  pane_->setFont(paneFont());
  setCentralWidget(new ViewerClient(this, pane_));
  resize(kDefaultSize);

  // Puts the work in this window's event queue, so the message callback returns before a command
  // runs and is not held up by a modal dialog. Qt drops the queued call if the window is destroyed
  // first.
  const auto later = [this](std::function<void()> f) {
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
  };
  published_ = std::make_unique<ui::PublishedWindow>(
      std::string(text(S::WindowClass)), std::string(text(S::Title)),
      [this, later](win::UINT m, win::WPARAM w, win::LPARAM) -> std::optional<win::LRESULT> {
        if (m == win::WM_CLOSE) {
          later([this] {
            // A dialog of the viewer that is open goes first, then the window.
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal != this && isAncestorOf(modal)) modal->close();
            close();
          });
          return 0;
        }
        if (m == win::WM_COMMAND) {
          // The command number is the low word of wParam: 0x10007 gives 7.
          const int command = static_cast<int>(w & 0xFFFF);
          later([this, command] { (void)runCommand(command); });
          return 0;
        }
        return std::nullopt;
      });

  // The same steps as openFile(), with the path given instead of chosen. An empty path leaves the
  // start state of kActions.
  if (!commandLine_.empty()) {
    currentFile_ = commandLine_;
    const Loaded loaded = loadWholeFile(currentFile_);
    display(loaded);
    afterLoad(loaded.result);
    afterOpen(currentFile_, loaded.result);
  }
}

// Defined here, where PublishedWindow is a complete type; the header just declares it, and
// unique_ptr needs the full type to delete it.
ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::makeActions() {
  const QPixmap strip = ui::picture(kToolbarStrip);
  const std::vector<QIcon> images =
      ui::stripIcons(strip, kStripImages, QColor::fromRgb(kToolbarTransparent));
  for (const ActionEntry& e : kActions) {
    auto* a = new QAction(qs(e.menuText), this);
    a->setObjectName(idName(e.command));
    a->setData(e.command);
    if (!e.toolText.empty()) a->setIconText(qs(e.toolText));
    // An index beyond the icons that were cut leaves the action with its text alone.
    if (e.image != kNoImage && static_cast<size_t>(e.image) < images.size())
      a->setIcon(images[static_cast<size_t>(e.image)]);
    a->setEnabled(e.enabledAtStart);
    const int command = e.command;
    connect(a, &QAction::triggered, this, [this, command] { (void)runCommand(command); });
    actions_.emplace(e.command, a);
  }
  for (const AcceleratorEntry& e : kAccelerators) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(e.keys)), this);
    shortcut->setObjectName(idName(kAcceleratorTable));
    const int command = e.command;
    connect(shortcut, &QShortcut::activated, this, [this, command] { (void)runCommand(command); });
  }
}

void ViewerWindow::makeMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(idName(kMenu));
  for (const MenuEntry& m : kMenus) {
    QMenuBar* holder = bar;
    // A menu bar of its own in the corner holds such a menu, since the main bar lines its menus up
    // from the left.
    if (m.atTheRight) {
      // The Help menu stands at the right end of the menu bar.
      holder = new QMenuBar(bar);
      bar->setCornerWidget(holder, Qt::TopRightCorner);
    }
    QMenu* menu = holder->addMenu(qs(m.title));
    for (int item : m.items) {
      if (item == kSeparator) {
        menu->addSeparator();
      } else {
        menu->addAction(action(item));
      }
    }
  }
}

void ViewerWindow::makeToolBar() {
  QToolBar* bar = addToolBar(QString());
  bar->setObjectName(idName(kToolBar));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setIconSize(QSize(kToolbarImageSide, kToolbarImageSide));
  for (int item : kToolBarItems) {
    if (item == kSeparator) {
      bar->addSeparator();
    } else {
      // The same QAction object as in the menu, so graying a command changes both places at once.
      bar->addAction(action(item));
    }
  }
}

QAction* ViewerWindow::action(int command) const {
  const auto it = actions_.find(command);
  return it != actions_.end() ? it->second : nullptr;
}

QString ViewerWindow::statusText() const { return status_->text(); }

bool ViewerWindow::published() const { return published_ && published_->ok(); }

// True means that the handler ran, even if the user cancelled its dialog or the file could not be
// read.
bool ViewerWindow::runCommand(int command) {
  const QAction* a = action(command);
  // A grayed command does nothing, whoever asks for it.
  if (a == nullptr || !a->isEnabled()) return false;
  for (const Command& c : kCommands) {
    if (c.number == command) {
      (this->*c.handler)();
      return true;
    }
  }
  return false;
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
  // The base class settles first whether the close is accepted; a refused close must not end the
  // loop in run().
  QMainWindow::closeEvent(event);
  if (event->isAccepted() && onClosed_) onClosed_();
}

void ViewerWindow::openFile() {
  const std::optional<OpenChoice> choice = chooser_(this, false);
  if (!choice) return;
  // Set before the load, so a file that cannot be opened still replaces the former one; the block
  // commands are then grayed. A cancelled choice returns earlier and changes nothing.
  currentFile_ = choice->path;
  const Loaded loaded = loadWholeFile(currentFile_);
  display(loaded);
  afterLoad(loaded.result);
  afterOpen(currentFile_, loaded.result);
}

void ViewerWindow::openFiltered() {
  const std::optional<OpenChoice> choice = chooser_(this, true);
  if (!choice) return;
  currentFile_ = choice->path;
  const Loaded loaded = loadBlocks(currentFile_, choice->first, choice->last);
  display(loaded);
  afterLoad(loaded.result);
  afterOpen(currentFile_, loaded.result);
}

// currentFile_ keeps its path, but the commands that read it stay grayed until the next open.
void ViewerWindow::closeFile() {
  pane_->clear();
  setFileCommands(false);
  status_->setText(qs(text(S::StatusReady)));
}

// No afterOpen() here: the file is the same, so the status line and Close stay as they are.
void ViewerWindow::filter() {
  FilterDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  const Loaded loaded = loadBlocks(currentFile_, dialog.first(), dialog.last());
  display(loaded);
  afterLoad(loaded.result);
}

void ViewerWindow::blockList() {
  // A file gone since it was opened lists no block.
  const std::vector<BlockRow> rows = listBlocks(currentFile_).value_or(std::vector<BlockRow>{});
  BlockListDialog dialog(this, rows);
  if (dialog.exec() != QDialog::Accepted || !dialog.chosenBlock()) return;
  const uint32_t block = *dialog.chosenBlock();
  // The one block is both ends of the range: choosing block 12 loads 12 to 12.
  const Loaded loaded = loadBlocks(currentFile_, block, block);
  display(loaded);
  afterLoad(loaded.result);
}

void ViewerWindow::exitProgram() { close(); }

void ViewerWindow::about() { AboutDialog(this).exec(); }

void ViewerWindow::display(const Loaded& loaded) { pane_->setPlainText(paneText(loaded.text)); }

void ViewerWindow::afterLoad(LoadResult result) {
  // Set before the notice, because exec() runs an event loop in which a posted command can still
  // arrive.
  setBlockCommands(result == LoadResult::Ok);
  if (result == LoadResult::TooLarge) makeNoticeBox(this)->exec();
}

void ViewerWindow::afterOpen(const std::string& path, LoadResult result) {
  // TooLarge counts as shown: part of the text is in the pane, so Close is enabled and the path is
  // named.
  const bool shown = result != LoadResult::CannotOpen;
  action(kCmdCloseFile)->setEnabled(shown);
  status_->setText(shown ? qs(text(S::StatusReading)).arg(QFile::decodeName(path.c_str()))
                         : qs(text(S::StatusReady)));
}

void ViewerWindow::setFileCommands(bool on) {
  for (int command : kFileCommands) action(command)->setEnabled(on);
}

void ViewerWindow::setBlockCommands(bool on) {
  for (int command : kBlockCommands) action(command)->setEnabled(on);
}

// The inner braces destroy the window before the file is removed. A failed removal is ignored and
// does not change the exit code.
int run(const std::string& commandLine, FileChooser chooser) {
  int code = 0;
  {
    // Declared before the window, so it is destroyed after it.
    const win::qt::QueuePump pump;
    ViewerWindow window(commandLine, std::move(chooser));
    QEventLoop loop;
    window.setOnClosed([&loop] { loop.exit(0); });
    window.QMainWindow::show();
    code = loop.exec();
  }
  // The command line's file is the viewer's own copy: it goes with the viewer.
  if (!commandLine.empty()) (void)fs::removeFile(commandLine);
  return code;
}

}  // namespace vok::view
