// The test utility's form against a real vokserver on the simulated register, the form's
// control in local mode on the Qt loop: the server not running, a copy that fails the first
// time, the loop until "Ferma loop" (on a short unit of the slider's seconds), and the
// operator's answer to a job's error.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <atomic>
#include <thread>

#include "platform/files.h"
#include "platform/qt/window_qt.h"
#include "tests/e2e/e2e_support.h"
#include "tools/uikit/testing/ui_testing.h"
#include "tools/vokprobe/probe_window.h"

namespace vok::probe {
namespace {

using ui::testing::ModalAnswerer;
using ui::testing::spinFor;
using ui::testing::spinUntil;
using vok::e2e::Installation;
using vok::e2e::ServerProcess;

// A short receipt paid in cash.
constexpr const char* kReceiptJob =
    "<ECR>\r\n"
    "  <CMD><FISCALOPEN/></CMD>\r\n"
    "  <CMD><SALE><DESCRIPTION>CAFFE</DESCRIPTION><AMOUNT>120</AMOUNT>"
    "<DEPARTMENT>1</DEPARTMENT></SALE></CMD>\r\n"
    "  <CMD><PAYMENT><AMOUNT></AMOUNT><DESCRIPTION>Contati</DESCRIPTION></PAYMENT></CMD>\r\n"
    "  <CMD><FISCALCLOSE/></CMD>\r\n"
    "</ECR>\r\n";

constexpr int kShortStartMs = 20;

// What the form did, seen from outside.
struct Watch {
  std::vector<std::string> executed;
  std::vector<qint64> at;  // ms since the watch began
  QElapsedTimer clock;
  Watch() { clock.start(); }
  ProbeOptions options(int msPerSecond = 1000) {
    ProbeOptions o;
    o.msPerSecond = msPerSecond;
    o.startTimerMs = kShortStartMs;
    o.onExecuted = [this](const std::string& name) {
      executed.push_back(name);
      at.push_back(clock.elapsed());
    };
    return o;
  }
};

template <typename T>
T* child(QWidget& w, const char* name) {
  return w.findChild<T*>(QString::fromLatin1(name));
}

// Runs voksimctl while the Qt loop (and so the form's control) keeps running.
int simctl(const Installation& inst, const std::vector<std::string>& words) {
  std::atomic<int> status{-2};
  std::thread t([&] { status = inst.simctl(words); });
  spinUntil([&] { return status != -2; }, 30000);
  t.join();
  return status;
}

TEST(ProbeNoServer, TheWarningComesOnceAndTheButtonsAreDisabled) {
  ui::testing::ensureApp();
  Installation inst;
  ASSERT_TRUE(inst.ok());
  const win::qt::QueuePump pump;
  Watch watch;
  ModalAnswerer answerer;
  ProbeWindow w(watch.options());
  EXPECT_EQ(w.panel(0), QStringLiteral("In attesa"));
  EXPECT_EQ(w.panel(1), QStringLiteral("Connessione al Server in corso..."));
  ASSERT_TRUE(spinUntil([&] { return w.panel(0) == QStringLiteral("Non operativo"); }));
  spinFor(20 * kShortStartMs);  // many start periods: no second box
  ASSERT_EQ(answerer.seen().size(), 1u);
  EXPECT_EQ(answerer.seen()[0].title, QStringLiteral("Attenzione"));
  EXPECT_EQ(answerer.seen()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(answerer.seen()[0].text,
            QStringLiteral("Attenzione, il Server VOK-Manager non è attivo.\nAvviare VOK-Manager "
                           "Server e rieseguire l'applicazione. Grazie"));
  for (const char* name : {"CmdScontrino", "CmdLoop", "CmdLoopEnd", "ApriFile"})
    EXPECT_FALSE(child<QPushButton>(w, name)->isEnabled()) << name;
  EXPECT_EQ(w.panel(1), QString());
  EXPECT_FALSE(w.startTimer().isActive());
}

class ProbeE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::ensureApp();
    inst_ = new Installation();
    ASSERT_TRUE(inst_->ok());
    server_ = new ServerProcess(*inst_);
    ASSERT_TRUE(server_->start()) << server_->errors();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete inst_;
  }
  void SetUp() override { ASSERT_TRUE(server_->running()); }
  void TearDown() override { simctl(*inst_, {"clear"}); }

  // A connected form.
  std::unique_ptr<ProbeWindow> form(ProbeOptions options) {
    auto w = std::make_unique<ProbeWindow>(std::move(options));
    EXPECT_TRUE(spinUntil([&] { return w->panel(0) == QStringLiteral("Modalità operativa"); }));
    return w;
  }
  std::string jobFile(const std::string& name, const char* xml = kReceiptJob) {
    const std::string path = inst_->root() + "/" + name;
    EXPECT_TRUE(fs::writeFileAtomic(path, xml));
    return path;
  }
  static bool ended(const ProbeWindow& w, int code) {
    return w.panel(0).startsWith(QStringLiteral("Lavoro:")) &&
           w.panel(1) == QStringLiteral("Codice di ucita del lavoro: %1").arg(code);
  }
  std::string in() const { return inst_->ioRoot() + "/IN"; }

  static Installation* inst_;
  static ServerProcess* server_;
  const win::qt::QueuePump pump_;
};
Installation* ProbeE2E::inst_ = nullptr;
ServerProcess* ProbeE2E::server_ = nullptr;

TEST_F(ProbeE2E, AFailedFirstCopyIsRetriedAfterTheInputFolderIsEmptiedOfJobFiles) {
  Watch watch;
  ModalAnswerer answerer;
  std::unique_ptr<ProbeWindow> w = form(watch.options());
  // Left in IN by an earlier run: the same job's name, another job file, and a file that is
  // not a job.
  ASSERT_TRUE(fs::writeFileAtomic(in() + "/" + inst_->jobName("scontrino.xml"), "vecchio"));
  ASSERT_TRUE(fs::writeFileAtomic(in() + "/altro.XML", "<ECR/>"));
  ASSERT_TRUE(fs::writeFileAtomic(in() + "/note.txt", "tenere"));
  child<QLineEdit>(*w, "NomeFile")->setText(QString::fromStdString(jobFile("scontrino.xml")));
  child<QPushButton>(*w, "CmdScontrino")->click();
  EXPECT_EQ(watch.executed, std::vector<std::string>{"scontrino.xml"});  // its bare name
  EXPECT_FALSE(fs::exists(in() + "/altro.XML"));
  EXPECT_TRUE(fs::exists(in() + "/note.txt"));
  ASSERT_TRUE(spinUntil([&] { return ended(*w, 0); }, 30000)) << w->panel(1).toStdString();
  EXPECT_TRUE(answerer.seen().empty());
  // A file that cannot be copied at all: the error box, and nothing executed.
  child<QLineEdit>(*w, "NomeFile")->setText(QString::fromStdString(inst_->root() + "/manca.xml"));
  child<QPushButton>(*w, "CmdScontrino")->click();
  ASSERT_EQ(answerer.seen().size(), 1u);
  EXPECT_EQ(answerer.seen()[0].title, QStringLiteral("Errore"));
  EXPECT_EQ(answerer.seen()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(answerer.seen()[0].text,
            QStringLiteral("Errore nella copia del file di input nel folder di destinazione\n"
                           "Codice di errore: -5010"));
  EXPECT_EQ(watch.executed.size(), 1u);
  (void)fs::removeFile(in() + "/note.txt");
}

TEST_F(ProbeE2E, TheLoopExecutesTheFileEverySevenSecondsUntilFermaLoop) {
  constexpr int kUnitMs = 80;  // the slider's second, shortened
  Watch watch;
  ModalAnswerer answerer;
  std::unique_ptr<ProbeWindow> w = form(watch.options(kUnitMs));
  auto* slider = child<QSlider>(*w, "TimerLoop");
  EXPECT_EQ(slider->minimum(), 5);
  EXPECT_EQ(slider->maximum(), 15);
  EXPECT_EQ(child<QLabel>(*w, "TimerCaption")->text(), QStringLiteral("Attesa : 5 sec."));
  slider->setValue(7);
  EXPECT_EQ(child<QLabel>(*w, "TimerCaption")->text(), QStringLiteral("Attesa: 7 sec."));
  auto* loop = child<QPushButton>(*w, "CmdLoop");
  auto* loopEnd = child<QPushButton>(*w, "CmdLoopEnd");
  EXPECT_FALSE(loopEnd->isEnabled());
  child<QLineEdit>(*w, "NomeFile")->setText(QString::fromStdString(jobFile("ciclo.xml")));
  loop->click();
  EXPECT_EQ(watch.executed.size(), 1u);  // at once, then every interval
  EXPECT_TRUE(w->loopTimer().isActive());
  EXPECT_EQ(w->loopTimer().interval(), 7 * kUnitMs);
  EXPECT_FALSE(loop->isEnabled());
  EXPECT_TRUE(loopEnd->isEnabled());
  slider->setValue(12);  // a running loop keeps its interval
  EXPECT_EQ(w->loopTimer().interval(), 7 * kUnitMs);
  // Another file typed meanwhile does not change the loop's file.
  child<QLineEdit>(*w, "NomeFile")->setText(QString::fromStdString(inst_->root() + "/altro.xml"));
  ASSERT_TRUE(spinUntil([&] { return watch.executed.size() >= 4; }, 30000));
  loopEnd->click();
  const size_t count = watch.executed.size();
  EXPECT_FALSE(w->loopTimer().isActive());
  EXPECT_TRUE(loop->isEnabled());
  EXPECT_FALSE(loopEnd->isEnabled());
  spinFor(3 * 7 * kUnitMs);
  EXPECT_EQ(watch.executed.size(), count);
  EXPECT_EQ(watch.executed, std::vector<std::string>(count, "ciclo.xml"));
  // Three intervals at least between the first and the fourth.
  EXPECT_GE(watch.at[3] - watch.at[0], 3 * 7 * kUnitMs - kUnitMs);
  ASSERT_TRUE(spinUntil([&] { return ended(*w, 0); }, 30000));
  EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(ProbeE2E, AJobErrorAnsweredNoResumesTheJobWithContinueZero) {
  Watch watch;
  ModalAnswerer answerer;
  answerer.answerBoxWith(QMessageBox::No);
  std::unique_ptr<ProbeWindow> w = form(watch.options());
  ASSERT_EQ(simctl(*inst_, {"fault", "paper"}), 0);
  child<QLineEdit>(*w, "NomeFile")->setText(QString::fromStdString(jobFile("carta.xml")));
  child<QPushButton>(*w, "CmdScontrino")->click();
  ASSERT_TRUE(answerer.waitForCount(1, 30000));
  const ModalAnswerer::Seen& question = answerer.seen()[0];
  EXPECT_EQ(question.title, QStringLiteral("Richiesta azione da operatore"));
  EXPECT_EQ(question.icon, QMessageBox::Warning);
  EXPECT_EQ(question.buttons, (QStringList{"Sì", "No"}));
  EXPECT_TRUE(question.text.startsWith(QStringLiteral("Lavoro :"))) << question.text.toStdString();
  EXPECT_TRUE(question.text.contains(QStringLiteral("\nErrore: 1011 , ")));
  EXPECT_TRUE(question.text.endsWith(
      QStringLiteral("\nPremere il pulsante SI per continuare, NO per annullare l'elaborazione")));
  // Not continued: the job ends with the register's error.
  ASSERT_TRUE(spinUntil([&] { return ended(*w, 1011); }, 60000)) << w->panel(1).toStdString();
  EXPECT_EQ(answerer.seen().size(), 1u);  // asked once: the job did not try again
  const QString id = w->panel(0).mid(QStringLiteral("Lavoro:").size());
  EXPECT_TRUE(question.text.startsWith(QStringLiteral("Lavoro :") + id + QLatin1Char('\n')));
}

TEST_F(ProbeE2E, AJobErrorAnsweredYesGoesOn) {
  Watch watch;
  ModalAnswerer answerer;
  answerer.answerBoxWith(QMessageBox::Yes);
  // The paper is back before the operator says yes.
  answerer.onDialog([](QDialog&) { EXPECT_EQ(simctl(*inst_, {"clear", "paper"}), 0); });
  std::unique_ptr<ProbeWindow> w = form(watch.options());
  ASSERT_EQ(simctl(*inst_, {"fault", "paper"}), 0);
  child<QLineEdit>(*w, "NomeFile")->setText(QString::fromStdString(jobFile("riprendi.xml")));
  child<QPushButton>(*w, "CmdScontrino")->click();
  ASSERT_TRUE(answerer.waitForCount(1, 30000));
  ASSERT_TRUE(spinUntil([&] { return ended(*w, 0); }, 60000)) << w->panel(1).toStdString();
}

}  // namespace
}  // namespace vok::probe
