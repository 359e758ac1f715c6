/*
 * Implements four independent windows: the animated wait window, the job counter, the about box
 * and the control properties. The first two are plain widgets with no button of their own, so
 * other code shows and removes them, while the two dialogs end through accept(). The control
 * properties work in two steps: controlProperties() collects the values from the settings, the
 * class registration and the library's version, and the dialog then only displays them. Apart from
 * small helpers for names, text and colour they share nothing.
 */
#include "server/ui/dialogs/small_windows.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "lib/settings/config.h"
#include "platform/automation_create.h"
#include "platform/text.h"
#include "platform/version.h"
#include "server/ui/dialogs/message_dialog.h"
#include "server/ui/icons.h"
#include "server/ui/resources.h"
#include "server/ui/strings.h"

namespace vok::ui {

namespace {
// Widgets are named by their resource number in decimal.
QString name(int number) { return QString::number(number); }
QString u(const std::string& s) { return QString::fromStdString(s); }
QString u(const char* s) { return QString::fromUtf8(s); }
// The control properties' background.
const QColor kPanelColour(212, 208, 200);
}  // namespace

// --- 238 ----------------------------------------------------------------------------------------

WaitWindow::WaitWindow(QWidget* owner, int messageNumber)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint),
      bitmap_(messageNumber == msg::kAskingInformation ? res::kBitmapWaitInfo
                                                       : res::kBitmapWaitConnect) {
  setObjectName(name(res::kDlgWait));
  // Appears without taking the keyboard focus from the active window.
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* frame = new QFrame;
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Raised);
  animation_ = new QLabel;
  animation_->setObjectName(name(res::kWaitAnimation));
  animation_->setFixedSize(32, 32);
  // Shows the first frame at once instead of waiting for the timer's first tick.
  animation_->setPixmap(stripImage(bitmap_, 0));
  auto* text = new QLabel(str(messageNumber));
  text->setObjectName(name(res::kWaitText));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(16, 12, 20, 12);
  row->setSpacing(14);
  row->addWidget(animation_);
  row->addWidget(text);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  // The override holds for the whole application and is stacked, so each constructor call needs
  // the one restore in the destructor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  connect(&timer_, &QTimer::timeout, this, [this] { advance(); });
  timer_.start(kFrameMs);
  centreOn(this, owner);
}

// Without this the wait cursor would remain over the application after the window is gone.
WaitWindow::~WaitWindow() { QApplication::restoreOverrideCursor(); }

void WaitWindow::advance() {
  // The remainder wraps the strip: after frame kFrames - 1 comes frame 0, so the index never runs
  // past the last image.
  frame_ = (frame_ + 1) % kFrames;
  animation_->setPixmap(stripImage(bitmap_, frame_));
}

// --- 286 ----------------------------------------------------------------------------------------

JobLoadWindow::JobLoadWindow(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setObjectName(name(res::kDlgJobLoad));
  setWindowTitle(u(txt::kJobLoadCaption));
  count_ = new QLabel;
  count_->setObjectName(name(res::kJobLoadText));
  count_->setAlignment(Qt::AlignCenter);
  QFont f = count_->font();
  // Relative to the default font, so a 9 point font becomes 14.4 points.
  f.setPointSizeF(f.pointSizeF() * 1.6);
  f.setBold(true);
  count_->setFont(f);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 16, 24, 16);
  layout->addWidget(count_);
  // Gives the label its text before the window is first shown.
  setJobs(0);
  setMinimumWidth(180);
}

void JobLoadWindow::setJobs(int jobs) {
  // The string is used as a printf format and must take exactly one int.
  count_->setText(QString::asprintf(txt::kJobLoadCount, jobs));
}

// --- 103 ----------------------------------------------------------------------------------------

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(name(res::kDlgAbout));
  setWindowTitle(u(txt::kAboutCaption));
  auto* group = new QGroupBox(u(txt::kAboutGroup));
  auto* picture = new QLabel;
  picture->setPixmap(icon(res::kIconApplication).pixmap(32, 32));
  picture->setAlignment(Qt::AlignTop);
  const std::optional<version::VersionInfo> info = version::readSelf();
  // Missing version information and an empty private build are treated alike: the build line is
  // left out.
  const std::string build = info ? info->privateBuild() : std::string();
  QString lines = u(txt::kAboutProduct) + "\n" + u(txt::kAboutRelease);
  // arg() fills the string's %1 place, unlike the printf formats used elsewhere.
  if (!build.empty()) lines += "\n" + u(txt::kAboutBuild).arg(u(build));
  auto* text = new QLabel(lines);
  text->setObjectName(name(res::kAboutText));
  auto* row = new QHBoxLayout(group);
  row->addWidget(picture);
  row->addSpacing(8);
  row->addWidget(text, 1);
  auto* ok = new QPushButton(u(txt::kOk));
  ok->setObjectName(name(res::kOk));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  // Widgets made without a parent become the dialog's children once its layout takes them in, so
  // they are deleted with it.
  layout->addWidget(group);
  layout->addLayout(buttons);
  setMinimumWidth(320);
  centreOn(this, owner);
}

// --- 258 ----------------------------------------------------------------------------------------

ControlProperties controlProperties(int control, const std::string& componentName) {
  // Filled step by step. Each failure returns what is known so far, so a control whose class is
  // not registered still shows its name and ProgID, with the later fields empty.
  ControlProperties p;
  p.name = componentName;
  p.progId = text::cp1252ToUtf8(config::ctrlProgId(control));
  com::Guid clsid;
  // Negative results are failures, as with HRESULTs. The lookup takes the configured CP1252 text,
  // not the UTF-8 copy kept for display.
  if (p.progId.empty() || com::clsidFromProgId(config::ctrlProgId(control), &clsid) < 0) return p;
  std::string braced = com::guidText(clsid);
  // Strips the braces for display: "{AB}" has size 4, and substr(1, 2) leaves "AB". The size test
  // comes first because front() and back() need a text that is not empty.
  if (braced.size() >= 2 && braced.front() == '{' && braced.back() == '}')
    braced = braced.substr(1, braced.size() - 2);
  p.clsid = braced;
  std::string library;
  // Only a class with an in-process library has a file to read the version from.
  if (com::inprocServerPath(clsid, &library) < 0) return p;
  if (const std::optional<version::VersionInfo> v = version::read(library)) {
    p.fileVersion = v->fileVersion();
  }
  return p;
}

namespace {
// The owner-drawn "Chiudi" button: a flat panel button drawn in the dialog's colours.
class CloseButton : public QPushButton {
 public:
  CloseButton() : QPushButton(QString::fromUtf8(txt::kClose)) { setMinimumSize(90, 28); }

 protected:
  // Replaces the style's drawing completely, so the pressed look and the focus mark have to be
  // drawn here.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, isDown() ? kPanelColour.darker(115) : kPanelColour.lighter(108));
    // Light top and left edges with dark bottom and right ones look raised; swapping the colours
    // while the button is down makes it look sunken.
    p.setPen(isDown() ? Qt::darkGray : Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(isDown() ? Qt::white : Qt::darkGray);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, text());
    // Drawn 3 pixels inside the edge to keep clear of the border lines.
    if (hasFocus()) p.drawRect(r.adjusted(3, 3, -3, -3));
  }
};
}  // namespace

ControlPropertiesDialog::ControlPropertiesDialog(QWidget* owner, const ControlProperties& p)
    : QDialog(owner) {
  setObjectName(name(res::kDlgControlProperties));
  setWindowTitle(u(txt::kPropCaption));
  setAutoFillBackground(true);
  QPalette pal = palette();
  // Only the Window role changes; the other colours stay those of the current palette.
  pal.setColor(QPalette::Window, kPanelColour);
  setPalette(pal);
  auto* form = new QFormLayout;
  // Adds one labelled row. An empty value still gets its row, so a failed lookup shows as a blank
  // beside its label.
  auto field = [form](int id, const char* label, const std::string& value) {
    auto* v = new QLabel(u(value));
    v->setObjectName(name(id));
    // Lets the operator select and copy values such as the CLSID.
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(u(label) + ":", v);
  };
  field(res::kPropName, txt::kPropName, p.name);
  field(res::kPropProgId, txt::kPropProgId, p.progId);
  field(res::kPropClsid, txt::kPropClsid, p.clsid);
  field(res::kPropVersion, txt::kPropVersion, p.fileVersion);
  auto* close = new CloseButton;
  close->setObjectName(name(res::kPropClose));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  setMinimumWidth(420);
  // Called after the layout is complete, since the dialog is resized to its contents before being
  // placed.
  centreOn(this, owner);
}

}  // namespace vok::ui
