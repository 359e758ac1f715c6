/*
 * Shows the outcome of the components' start-up and lets the operator have the connections tried
 * again. The constructor builds the widgets, creates the message endpoint, fills the view with
 * refresh() and then asks the core for the lock. A retry is asynchronous: retry() posts its
 * requests and returns with the dialog disabled, and handle() enables it and refreshes when the
 * core's completion message arrives. The lock id ties the closing paths together, since
 * releaseLock() clears it and so unlocks just once.
 */
#include "server/ui/dialogs/report_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

#include "lib/wire/messages.h"
#include "platform/text.h"
#include "server/ui/dialogs/message_dialog.h"
#include "server/ui/dialogs/small_windows.h"
#include "server/ui/icons.h"
#include "server/ui/resources.h"
#include "server/ui/strings.h"

namespace vok::ui {

namespace {
constexpr const char* kEndpointClass = "VOKREPORTCLASS";
constexpr int kTreeHeight = 300;
constexpr int kWidth = 680;
// The peripherals' lock without the session timer: the dialog does no work under it.
constexpr win::LPARAM kLockWithoutTimer = 1;
constexpr int32_t kStatusNoBox = 3;

QString u(const char* s) { return QString::fromUtf8(s); }

// The item image of a state: 100 image 1, 102 image 3, 101 and 103 image 4.
int imageOf(int32_t state) {
  if (state == kStatusConnected) return 1;
  if (state == kStatusNotUsed) return 3;
  return 4;
}
}  // namespace

ReportDialog::ReportDialog(QWidget* owner, win::HWND core, std::vector<Tile> tiles,
                           std::function<startup::ComponentReport()> readReport,
                           std::string messageFile)
    : QDialog(owner),
      core_(core),
      tiles_(std::move(tiles)),
      readReport_(std::move(readReport)),
      messageFile_(std::move(messageFile)) {
  setObjectName(QString::number(res::kDlgReport));
  setWindowTitle(u(txt::kReportCaption));
  group_ = new QGroupBox(u(txt::kReportGroup));
  group_->setObjectName(QString::number(res::kReportGroup));
  text_ = new QPlainTextEdit;
  text_->setObjectName(QString::number(res::kReportText));
  text_->setReadOnly(true);
  text_->setMinimumHeight(110);
  auto* inner = new QVBoxLayout(group_);
  inner->addWidget(text_);
  tree_ = new QTreeWidget;
  tree_->setObjectName(QString::number(res::kReportTree));
  tree_->setHeaderHidden(true);
  tree_->setIconSize(QSize(32, 32));
  tree_->setMinimumHeight(kTreeHeight);
  // Starts collapsed; toggleMore() shows the tree.
  tree_->hide();
  auto* ok = new QPushButton(u(txt::kOk));
  ok->setObjectName(QString::number(res::kOk));
  ok->setDefault(true);
  more_ = new QPushButton(u(txt::kReportMore));
  more_->setObjectName(QString::number(res::kReportMore));
  retry_ = new QPushButton(u(txt::kReportRetry));
  retry_->setObjectName(QString::number(res::kReportRetry));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(more_, &QPushButton::clicked, this, [this] { toggleMore(); });
  connect(retry_, &QPushButton::clicked, this, [this] { retry(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(more_);
  buttons->addWidget(retry_);
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group_);
  layout->addLayout(buttons);
  layout->addWidget(tree_, 1);
  // Makes the dialog follow its contents' size, so it grows and shrinks as the tree is shown and
  // hidden. The group's minimum width below keeps the contents from becoming narrower than kWidth.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(kWidth);
  group_->setMinimumWidth(kWidth);

  (void)endpoint_.create(
      kEndpointClass, "",
      [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) { return handle(h, m, w, l); },
      true);
  record_ = localRecord(endpoint_.hwnd());
  // Fills report_, which the summary test further down reads.
  refresh();
  const win::LRESULT lock =
      core_ != 0 ? win::SendMessage(core_, core::VOK_LOCK, addressOf(&record_), kLockWithoutTimer)
                 : 0;
  lockId_ = static_cast<uint32_t>(lock);
  // Covers both a refused lock and a missing core. With the button disabled, retry() cannot run
  // and post to a core window of 0.
  if (lockId_ == 0) {
    retry_->setEnabled(false);
    // Told once the dialog shows.
    QTimer::singleShot(0, this, [this] {
      (void)showMessage(this, u(txt::kAttentionCaption), msg::kReportNoLock, kMessageOk);
    });
  }
  if (report_.summary == kStatusNoBox) retry_->setEnabled(false);
  centreOn(this, owner);
}

// Catches a dialog destroyed without passing through done(); after done() the call does nothing.
ReportDialog::~ReportDialog() { releaseLock(); }

// Reads a fresh report and rebuilds the text and the whole tree from it, so no item of an earlier
// report remains.
void ReportDialog::refresh() {
  report_ = readReport_();
  text_->setPlainText(
      QString::fromStdString(text::cp1252ToUtf8(startUpMessage(messageFile_, report_.summary))));
  tree_->clear();
  for (const Tile& t : tiles_) {
    // The control number is the index into the status table below, so tiles without one have to be
    // skipped first.
    if (t.control == kNoControl) continue;
    const int32_t state = report_.status[static_cast<size_t>(t.control)];
    auto* item = new QTreeWidgetItem(tree_);
    // Cut after decoding, so the limit counts characters of the QString and not UTF-8 bytes.
    item->setText(0, QString::fromStdString(t.name).left(static_cast<qsizetype>(kReportNameMax)));
    item->setIcon(0, QIcon(stripImage(res::kBitmapComponents, imageOf(state))));
    // Adds a child line; the new item belongs to its parent item, which clear() deletes with it.
    auto line = [item](int number) { (new QTreeWidgetItem(item))->setText(0, str(number)); };
    if (state == kStatusNotUsed) {
      line(msg::kControlNotUsed);
    } else if (state == kStatusCreateFailed) {
      line(msg::kControlInterfaceError);
    } else {
      // States that are neither unused nor failed at creation get two lines: the control is
      // loaded, then whether its connection works.
      line(msg::kControlLoaded);
      line(state == kStatusConnected ? msg::kConnectionWorks : msg::kConnectionError);
    }
    item->setExpanded(true);
  }
}

void ReportDialog::toggleMore() {
  // isVisible() is true only while the dialog itself is shown, which holds here because the call
  // comes from a click.
  const bool show = !tree_->isVisible();
  tree_->setVisible(show);
  more_->setText(u(show ? txt::kReportLess : txt::kReportMore));
}

void ReportDialog::retry() {
  // A summary of 0 leaves nothing to reconnect, so the core is not asked.
  if (report_.summary == 0) {
    (void)showMessage(this, u(txt::kCancelledCaption), msg::kNothingToRetry, kMessageOk);
    return;
  }
  wait_ = std::make_unique<WaitWindow>(this, msg::kConnecting);
  wait_->show();
  // Blocks a second retry, and closing by the buttons, until handle() enables the dialog again.
  setEnabled(false);
  win::PostMessage(core_, core::VOK_TH_REDOBOXCONNECTION, 0, 0);
  // Posted, not sent, so the event loop keeps running and the wait window stays animated. The
  // endpoint's window goes along, and the completion is handled on that endpoint.
  win::PostMessage(core_, core::VOK_TH_REDOCONNECTION, endpoint_.hwnd(), 0);
}

win::LRESULT ReportDialog::handle(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
  // Completion counts only when it comes from this process; otherwise the message gets the default
  // handling.
  if (m == core::VOK_TH_REDOCONNECTION_DONE && !win::messageFromOtherProcess()) {
    // Destroying the wait window also restores the cursor it had overridden.
    wait_.reset();
    setEnabled(true);
    refresh();
    return 0;
  }
  return win::DefWindowProc(h, m, w, l);
}

void ReportDialog::releaseLock() {
  if (lockId_ == 0 || core_ == 0) return;
  (void)win::SendMessage(core_, core::VOK_UNLOCK, addressOf(&record_),
                         static_cast<win::LPARAM>(lockId_));
  // Cleared so that the destructor does not unlock again after done().
  lockId_ = 0;
}

// Accepting, rejecting and closing by the frame all end here, so the lock is released when the
// dialog closes, even if the object lives on.
void ReportDialog::done(int r) {
  releaseLock();
  QDialog::done(r);
}

}  // namespace vok::ui
