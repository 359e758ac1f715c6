/*
 * Runs the test form from its first timer tick to its close. The start timer connects the control;
 * after that the buttons and the loop timer all lead to executeFile, which copies the file and has
 * it executed, and they share remembered_, the name that outlives a cleared text box. Events
 * brings the control's notices back: a job's end goes straight to the panels, while an error is
 * queued and put to the operator later from the Qt loop. The control needs its listener before
 * Initialize and must lose it before Release.
 */
#include "tools/vokprobe/probe_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "client/vokmi_types.h"
#include "platform/files.h"
#include "platform/qt/window_qt.h"
#include "platform/text.h"
#include "tools/uikit/open_dialog.h"
#include "tools/uikit/widgets.h"
#include "tools/vokprobe/probe_texts.h"

namespace vok::probe {

namespace {

using ui::qs;

// The minimum is also the starting value: a new QSlider stands at 0 and setRange lifts it to 5.
constexpr int kSliderMin = 5;  // seconds
constexpr int kSliderMax = 15;
constexpr int kFileNameWidth = 320;             // pixels: room for a path
// A sign and ten digits, as many characters as an int32_t can need.
constexpr int32_t kWidestNumber = -2147483647;  // the widest job id or code a panel shows
constexpr int kPanelPadding = 12;               // pixels around a panel's text
constexpr std::string_view kIcon = "vokprobe_icon";
constexpr std::string_view kJobExtension = ".xml";

// The box starts with no buttons, so that each maker adds its own with the table's captions. The
// unique_ptr deletes the box before its parent does, and Qt then takes it off the parent's list of
// children.
std::unique_ptr<QMessageBox> box(QWidget* parent, QMessageBox::Icon icon, std::string_view title,
                                 const QString& message) {
  auto b = std::make_unique<QMessageBox>(icon, qs(title), message, QMessageBox::NoButton, parent);
  return b;
}

// As the default button it answers to Enter; as the only button it also answers to Escape.
void addOk(QMessageBox& b) {
  b.setDefaultButton(b.addButton(qs(text(S::Ok)), QMessageBox::AcceptRole));
}

std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool isJobFile(std::string_view name) {
  // The length test must come first: for "xml" the subtraction 3 - 4 would wrap round and substr
  // would throw. For "a.xml" it is 5 - 4 = 1, and the part from 1 on is ".xml".
  return name.size() >= kJobExtension.size() &&
         text::equalsNoCase(name.substr(name.size() - kJobExtension.size()), kJobExtension);
}

std::optional<QString> chooseWithDialog(QWidget* parent) {
  QFileDialog dialog(parent, qs(text(S::DialogTitle)));
  dialog.setObjectName(QStringLiteral("CmdDialog"));
  ui::prepareOpenDialog(dialog);
  dialog.setNameFilter(qs(text(S::DialogFilter)));
  // A cancelled dialog gives nullopt, not an empty name, so that browse() can leave the text box
  // as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

QPushButton* namedButton(std::string_view label, const char* name, QWidget* parent) {
  auto* b = new QPushButton(qs(label), parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

}  // namespace

// The control's events, handed to the form.
class ProbeWindow::Events : public client::IVokmiEvents {
 public:
  explicit Events(ProbeWindow& w) : w_(w) {}
  void NotifyJob(int32_t jobId, int32_t jobCode) override { w_.jobEnded(jobId, jobCode); }
  void NotifyError(int32_t jobId, int32_t errorCode) override {
    // Stored before the call is posted, so the call finds it. Each notice posts one call; a call
    // that finds the queue already emptied does nothing. With the window as context object, Qt
    // drops calls still waiting when the window is destroyed.
    w_.questions_.push_back({jobId, errorCode});
    // The question waits for the operator: it is asked from the Qt loop, not from inside the
    // control's dispatch of the notice.
    QMetaObject::invokeMethod(
        &w_, [this] { w_.askOperator(); }, Qt::QueuedConnection);
  }

 private:
  // The window owns this object through events_, so the reference stays valid as long as the
  // listener exists.
  ProbeWindow& w_;
};

std::unique_ptr<QMessageBox> serverDownBox(QWidget* parent) {
  auto b = box(parent, QMessageBox::Warning, text(S::WarningTitle), qs(text(S::ServerDownText)));
  addOk(*b);
  return b;
}

std::unique_ptr<QMessageBox> initErrorBox(QWidget* parent, int32_t code) {
  auto b =
      box(parent, QMessageBox::Critical, text(S::ErrorTitle), qs(text(S::InitErrorText)).arg(code));
  addOk(*b);
  return b;
}

std::unique_ptr<QMessageBox> copyErrorBox(QWidget* parent, int32_t code) {
  auto b =
      box(parent, QMessageBox::Critical, text(S::ErrorTitle), qs(text(S::CopyErrorText)).arg(code));
  addOk(*b);
  return b;
}

std::unique_ptr<QMessageBox> questionBox(QWidget* parent, int32_t jobId, int32_t errorCode,
                                         const QString& description) {
  // Each arg() fills the lowest place number left: job 12 with error 5 gives "Lavoro :12" and
  // "Errore: 5 , " before the description. The description goes in last, so a "%1" inside it is
  // not taken for a place.
  auto b = box(parent, QMessageBox::Warning, text(S::QuestionTitle),
               qs(text(S::QuestionText)).arg(jobId).arg(errorCode).arg(description));
  // The standard Yes and No ids are kept, and only the captions change, because askOperator looks
  // the Yes button up by its id.
  QPushButton* yes = b->addButton(QMessageBox::Yes);
  yes->setText(qs(text(S::Yes)));
  QPushButton* no = b->addButton(QMessageBox::No);
  no->setText(qs(text(S::No)));
  b->setDefaultButton(yes);
  // Escape or closing the box counts as No, which cancels the job.
  b->setEscapeButton(no);
  return b;
}

AboutForm::AboutForm(QWidget* parent)
    : ui::AboutBox(parent, ui::picture(kIcon),
                   {qs(text(S::AboutTitle)),
                    qs(text(S::AboutFrame)),
                    {qs(text(S::AboutName)), qs(text(S::AboutRelease))},
                    qs(text(S::Ok))}) {}

ProbeWindow::ProbeWindow(ProbeOptions options)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      options_(std::move(options)),
      events_(std::make_unique<Events>(*this)) {
  // Filled in before a button can be pressed, so browse() calls it without testing for an empty
  // function.
  if (!options_.chooseFile) options_.chooseFile = chooseWithDialog;
  control_.SetEventListener(events_.get());
  setWindowTitle(qs(text(S::FormTitle)));
  setWindowIcon(QIcon(ui::picture(kIcon)));

  QMenu* file = menuBar()->addMenu(qs(text(S::MenuFile)));
  connect(file->addAction(qs(text(S::MenuClose))), &QAction::triggered, this, [this] { close(); });
  QMenu* help = menuBar()->addMenu(qs(text(S::MenuHelp)));
  connect(help->addAction(qs(text(S::MenuAbout))), &QAction::triggered, this, [this] { about(); });

  auto* form = new QWidget(this);
  auto* fileFrame = new QGroupBox(qs(text(S::FrameFile)), form);
  fileName_ = new QLineEdit(fileFrame);
  fileName_->setObjectName(QStringLiteral("NomeFile"));
  fileName_->setMinimumWidth(kFileNameWidth);
  browse_ = namedButton(text(S::ButtonBrowse), "ApriFile", fileFrame);
  execute_ = namedButton(text(S::ButtonExecute), "CmdScontrino", fileFrame);
  auto* fileRow = new QGridLayout(fileFrame);
  fileRow->addWidget(fileName_, 0, 0);
  fileRow->addWidget(browse_, 0, 1);
  fileRow->addWidget(execute_, 1, 1);

  auto* loopFrame = new QGroupBox(qs(text(S::FrameLoop)), form);
  interval_ = new QSlider(Qt::Horizontal, loopFrame);
  interval_->setObjectName(QStringLiteral("TimerLoop"));
  // Set before valueChanged is connected below, so lifting the value to 5 does not call
  // showInterval and the starting caption stays.
  interval_->setRange(kSliderMin, kSliderMax);
  interval_->setPageStep(1);
  interval_->setTickPosition(QSlider::TicksBelow);
  interval_->setTickInterval(1);
  caption_ = new QLabel(qs(text(S::CaptionAtStart)), loopFrame);
  caption_->setObjectName(QStringLiteral("TimerCaption"));
  loop_ = namedButton(text(S::ButtonLoop), "CmdLoop", loopFrame);
  loopEnd_ = namedButton(text(S::ButtonLoopEnd), "CmdLoopEnd", loopFrame);
  auto* loopRow = new QGridLayout(loopFrame);
  loopRow->addWidget(interval_, 0, 0);
  loopRow->addWidget(loop_, 0, 1);
  loopRow->addWidget(caption_, 1, 0);
  loopRow->addWidget(loopEnd_, 1, 1);

  auto* layout = new QVBoxLayout(form);
  layout->addWidget(fileFrame);
  layout->addWidget(loopFrame);
  setCentralWidget(form);

  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StsBar"));
  bar->setSizeGripEnabled(false);
  // Each panel is wide enough for the longest of its texts.
  const std::array<QStringList, kPanels> panelTexts = {
      QStringList{qs(text(S::PanelWaiting)), qs(text(S::PanelOperating)),
                  qs(text(S::PanelNotOperating)), qs(text(S::PanelJob)).arg(kWidestNumber)},
      QStringList{qs(text(S::PanelConnecting)), qs(text(S::PanelJobCode)).arg(kWidestNumber)}};
  for (size_t i = 0; i < kPanels; ++i) {
    // A reference to the array's element, so that the new label is stored in panels_.
    QLabel*& p = panels_[i];
    p = new QLabel(bar);
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    int width = 0;
    for (const QString& t : panelTexts[i])
      width = std::max(width, p->fontMetrics().horizontalAdvance(t));
    p->setMinimumWidth(width + kPanelPadding);
    bar->addWidget(p, 1);
  }

  connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
  connect(execute_, &QPushButton::clicked, this, [this] { executeOnce(); });
  connect(loop_, &QPushButton::clicked, this, [this] { startLoop(); });
  connect(loopEnd_, &QPushButton::clicked, this, [this] { stopLoop(); });
  // Moving the slider changes only the caption. A running loop keeps its period, as startLoop
  // alone reads the value.
  connect(interval_, &QSlider::valueChanged, this, [this](int v) { showInterval(v); });
  startTimer_.setObjectName(QStringLiteral("StartTimer"));
  loopTimer_.setObjectName(QStringLiteral("LoopTimer"));
  // Qt's default coarse timer may be off by 5 percent, which is 0.75 seconds at the slider's 15.
  loopTimer_.setTimerType(Qt::PreciseTimer);
  connect(&startTimer_, &QTimer::timeout, this, [this] { connectToServer(); });
  connect(&loopTimer_, &QTimer::timeout, this, [this] { loopTick(); });

  // The form's load.
  panels_[0]->setText(qs(text(S::PanelWaiting)));
  panels_[1]->setText(qs(text(S::PanelConnecting)));
  // Override cursors form a stack in Qt, so this one must be taken off exactly once. waitCursor_
  // records that it is still on, and whichever comes first, the end of connectToServer or the
  // destructor, takes it off.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  waitCursor_ = true;
  loopEnd_->setEnabled(false);
  // A repeating timer; connectToServer stops it at its first tick.
  startTimer_.start(options_.startTimerMs);

  // Must follow the building of all the widgets, since the size hint is worked out from them.
  setFixedSize(sizeHint());
  ui::centerOn(*this, nullptr);
}

ProbeWindow::~ProbeWindow() {
  // Taken off first, so no notice can reach a half-destroyed window. It is also needed because
  // events_ is declared after control_ and so is destroyed before it.
  control_.SetEventListener(nullptr);
  // The program's one control: its end unregisters the process from the server.
  (void)control_.Release(1);
  if (waitCursor_) QApplication::restoreOverrideCursor();
}

// at() throws std::out_of_range for an index of 2 or more.
QString ProbeWindow::panel(size_t index) const { return panels_.at(index)->text(); }

void ProbeWindow::closeEvent(QCloseEvent* event) {
  startTimer_.stop();
  loopTimer_.stop();
  QMainWindow::closeEvent(event);
  // Told only when the close is accepted; in run() this is what ends the event loop.
  if (event->isAccepted() && onClosed_) onClosed_();
}

void ProbeWindow::connectToServer() {
  // Once: the timer stops before any box can open, so a box waiting for the operator never
  // sees a second tick.
  startTimer_.stop();
  const int32_t r = control_.Initialize(client::LocalActivation);
  if (r == client::isSuccess) {
    panels_[0]->setText(qs(text(S::PanelOperating)));
  } else {
    (r == client::isErrServerNoRun ? serverDownBox(this) : initErrorBox(this, r))->exec();
    // Comes after the box, which exec() holds open until the operator answers.
    setOperative(false);
    panels_[0]->setText(qs(text(S::PanelNotOperating)));
  }
  panels_[1]->clear();
  if (waitCursor_) QApplication::restoreOverrideCursor();
  waitCursor_ = false;
}

// Leaves the text box, the slider and the menus usable, so the form can still be closed from its
// menu.
void ProbeWindow::setOperative(bool on) {
  for (QPushButton* b : {execute_, loop_, loopEnd_, browse_}) b->setEnabled(on);
}

void ProbeWindow::browse() {
  if (const std::optional<QString> chosen = options_.chooseFile(this)) fileName_->setText(*chosen);
}

void ProbeWindow::executeOnce() {
  const QString typed = fileName_->text();
  // With nothing typed and nothing remembered there is no file to run. After "a.xml" has run,
  // clearing the box and pressing again runs "a.xml" once more.
  if (typed.isEmpty() && remembered_.isEmpty()) return;
  // An empty box keeps the remembered name: executing "" would empty the input folder.
  if (!typed.isEmpty()) remembered_ = typed;
  executeFile(remembered_);
}

void ProbeWindow::startLoop() {
  // Here the remembered name comes before the text box, the other way round from executeOnce. The
  // box is read only when no file has been remembered yet.
  if (remembered_.isEmpty()) remembered_ = fileName_->text();
  if (remembered_.isEmpty()) return;
  executeFile(remembered_);
  // The first run is made at once, by the call above, and the timer gives the later ones: at 5 on
  // the slider and 1000 ms a second, every 5000 ms.
  loopTimer_.start(interval_->value() * options_.msPerSecond);
  loop_->setEnabled(false);
  loopEnd_->setEnabled(true);
}

void ProbeWindow::loopTick() {
  if (remembered_.isEmpty()) remembered_ = fileName_->text();
  if (remembered_.isEmpty()) return;
  executeFile(remembered_);
}

// Only ends the ticks; a job already handed to the control goes on and still reports its end.
void ProbeWindow::stopLoop() {
  loop_->setEnabled(true);
  loopEnd_->setEnabled(false);
  loopTimer_.stop();
}

void ProbeWindow::showInterval(int seconds) {
  caption_->setText(qs(text(S::Caption)).arg(seconds));
}

void ProbeWindow::executeFile(const QString& path) {
  const std::string p = pathBytes(path);
  // Execute takes the bare name because the file now lies in the input folder: "/tmp/a.xml" is
  // executed as "a.xml".
  const std::string name(fs::baseName(p));
  int32_t r = control_.SendFileToINFolder(p);
  if (r != 0) {
    // One more try after making room. If that fails too, its code is the one shown, and neither
    // Execute nor onExecuted is called.
    emptyInputFolder();
    r = control_.SendFileToINFolder(p);
    if (r != 0) {
      copyErrorBox(this, r)->exec();
      return;
    }
  }
  (void)control_.Execute(name);  // the job's end comes as NotifyJob
  if (options_.onExecuted) options_.onExecuted(name);
}

void ProbeWindow::emptyInputFolder() {
  const std::string folder = control_.FolderInput();
  if (folder.empty()) return;
  // The result of each removal is ignored: if a file that stays still blocks the copy,
  // executeFile's second try reports it.
  for (const std::string& name : fs::listDir(folder)) {
    // A job file the server is working on stays.
    if (isJobFile(name)) (void)fs::removeIfUnused(fs::join(folder, name));
  }
}

// Each notice overwrites the last, so the panels show only the job that ended most recently.
void ProbeWindow::jobEnded(int32_t jobId, int32_t jobCode) {
  panels_[0]->setText(qs(text(S::PanelJob)).arg(jobId));
  panels_[1]->setText(qs(text(S::PanelJobCode)).arg(jobCode));
}

void ProbeWindow::askOperator() {
  // One question at a time: those that come while one is open wait for their turn.
  if (asking_) return;
  asking_ = true;
  while (!questions_.empty()) {
    // A copy, not a reference, because pop_front destroys the element.
    const auto [jobId, errorCode] = questions_.front();
    questions_.pop_front();
    // The control's text is treated as CP1252, while fromStdString expects UTF-8; without the step
    // accented letters would be garbled.
    const QString description =
        QString::fromStdString(text::cp1252ToUtf8(control_.GetErrorDescription(errorCode)));
    const std::unique_ptr<QMessageBox> question = questionBox(this, jobId, errorCode, description);
    question->exec();
    // Yes resumes the job with 1, any other way out of the box with 0.
    const bool goOn = question->clickedButton() == question->button(QMessageBox::Yes);
    (void)control_.ResumeJob(jobId, goOn ? 1 : 0);
  }
  asking_ = false;
}

void ProbeWindow::about() { AboutForm(this).exec(); }

int run(ProbeOptions options) {
  // Made before the window and so destroyed after it: the control inside the window has the pump
  // for its whole life.
  const win::qt::QueuePump pump;
  ProbeWindow window(std::move(options));
  QEventLoop loop;
  // Closing the window ends exec() below with 0, which becomes the program's exit status.
  window.setOnClosed([&loop] { loop.exit(0); });
  window.show();
  return loop.exec();
}

}  // namespace vok::probe
