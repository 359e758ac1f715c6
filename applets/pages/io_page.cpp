/*
 * Lets the user edit the root of the exchange folders and decides on OK whether a new root takes
 * effect at once or at the next start. The root edit is the only input: each change of it, typed
 * or browsed, recomputes the two read-only folder edits. Saving compares the edit with the stored
 * root, then either starts the folder-move program and stores the new root, or records a pending
 * change.
 */
#include "applets/pages/io_page.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "applets/pages/widgets.h"
#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/window.h"

namespace vok::pages {

namespace {
constexpr int kPathWidth = 320;
}  // namespace

// With no title given, the window class alone decides.
bool serverRunning() { return win::FindWindow(core::kMainWindowClass, nullptr) != 0; }

IoPage::IoPage(const res::IoIds& ids, Program program, const PageServices& services,
               QWidget* parent)
    : SettingsPage(ids.dialog, services, parent), program_(program) {
  const int d = ids.dialog;
  QGroupBox* group = makeGroup(d, res::kGroup1, this);
  root_ = makeEdit(ids.root, group);
  browse_ = makeIconButton(ids.browse, ids.browseIcon, group);
  in_ = makeEdit(ids.in, group);
  out_ = makeEdit(ids.out, group);
  for (QLineEdit* e : {in_, out_}) makeReadOnly(e);
  root_->setMinimumWidth(kPathWidth);
  auto* grid = new QGridLayout(group);
  grid->addWidget(root_, 0, 0, 1, 2);
  grid->addWidget(browse_, 0, 2);
  grid->addWidget(makeLabel(d, ids.in, in_, group), 1, 0);
  grid->addWidget(in_, 1, 1, 1, 2);
  grid->addWidget(makeLabel(d, ids.out, out_, group), 2, 0);
  grid->addWidget(out_, 2, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addStretch(1);

  connect(root_, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(browse_, &QToolButton::clicked, this, [this] {
    // A cancelled dialog gives no value, and the edit keeps its text.
    if (const std::optional<QString> folder = this->services().chooseFolder(this)) {
      root_->setText(*folder);
    }
  });
}

void IoPage::load() {
  root_->setText(fromAnsi(config::ioRoot()));
  // setText signals only a real change, so an empty stored root in the still empty edit would
  // leave the two folders blank without this call.
  refresh();
}

void IoPage::refresh() {
  const std::string root = toAnsi(root_->text());
  in_->setText(fromAnsi(fs::join(root, txt::kInFolder)));
  out_->setText(fromAnsi(fs::join(root, txt::kOutFolder)));
}

// The root is stored before the flag that announces it.
void IoPage::storeForNextStart(const std::string& root) {
  (void)config::setIoRootNew(root);
  (void)config::setIoRootChange(true);
}

bool IoPage::save() {
  const std::string root = toAnsi(root_->text());
  if (program_ == Program::Server) {
    storeForNextStart(root);
    return true;
  }
  // Folder names tell letter case apart here: a root that differs only in case is another one.
  const std::string old = config::ioRoot();
  // Leaves before the server is looked for, so an unchanged root brings up no message.
  if (root == old) return true;
  if (serverRunning()) {
    notify(caption::kAttention, program_, str::kServerRunning);
    storeForNextStart(root);
    return true;
  }
  // The program moves the folders on its own; the host's end reaps it.
  const std::string batch = config::ioBatchFile();
  // An empty program name gives -1 without starting anything and so takes the same way as a failed
  // start.
  const pid_t mover =
      batch.empty() ? -1 : proc::startProgram(fs::join(config::root(), batch), {old, root});
  if (mover < 0) {
    storeForNextStart(root);
    return true;
  }
  (void)config::setIoRoot(root);
  return true;
}

}  // namespace vok::pages
