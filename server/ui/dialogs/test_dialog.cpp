/*
 * Picks the job template that suits the configured register type, copies it into the exchange
 * folder and asks the core window to execute it. The dialog only builds its widgets and keeps the
 * core's handle; its run button calls startTestJob, which gets the file name from testJobFile. No
 * job state is kept here, so startTestJob also works without the dialog.
 */
#include "server/ui/dialogs/test_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "server/ui/dialogs/message_dialog.h"
#include "server/ui/endpoint.h"
#include "server/ui/icons.h"
#include "server/ui/resources.h"
#include "server/ui/strings.h"

namespace vok::ui {

namespace {
struct TypeJob {
  std::string_view type;
  std::string_view file;
};
constexpr TypeJob kTestJobs[] = {
    {"CORVO", "Test-Corvo.xml"},     {"CRF PJ", "Test-PJ.xml"},
    {"CRF EJ", "Test-EJ.xml"},       {"CRF ASTRA JET", "Test-AstraJet.xml"},
    {"CRF ASTRA", "Test-Astra.xml"},
};
constexpr std::string_view kOtherTypeJob = "Test-gen.xml";
constexpr const char* kEcrSection = "ECR";
constexpr const char* kTypeKey = "Type";
constexpr const char* kDefaultType = "CORVO";
constexpr const char* kTemplateFolder = "Template";
constexpr const char* kInFolder = "IN";
}  // namespace

// The comparison ignores case but covers the whole name: "crf pj" gives Test-PJ.xml, while an
// unlisted or empty type falls through to Test-gen.xml. The views refer to string literals, so the
// result stays valid.
std::string_view testJobFile(std::string_view ecrType) {
  for (const TypeJob& t : kTestJobs) {
    if (text::equalsNoCase(t.type, ecrType)) return t.file;
  }
  return kOtherTypeJob;
}

int32_t startTestJob(win::HWND core) {
  const std::string type = profile::getString(config::ini(), kEcrSection, kTypeKey, kDefaultType);
  const std::string file(testJobFile(type));
  const std::string from = fs::join(fs::join(config::root(), kTemplateFolder), file);
  const std::string to = fs::join(fs::join(config::ioRoot(), kInFolder), file);
  // The test for a zero handle comes first, so nothing is written to IN when there is no core
  // window to start the job.
  if (core == 0 || !fs::copyFile(from, to)) return 0;
  // The server's own job: a local client without a window.
  const jobs::ClientRecord self = localRecord(0);
  // Both parameters carry addresses of locals, the record and the file name without its folder;
  // they are valid only until this function returns.
  return static_cast<int32_t>(win::SendMessage(core, core::VOK_STARTEXECUTE, addressOf(&self),
                                               static_cast<win::LPARAM>(addressOf(file.c_str()))));
}

TestDialog::TestDialog(QWidget* owner, win::HWND core) : QDialog(owner), core_(core) {
  setObjectName(QString::number(res::kDlgTest));
  setWindowTitle(QString::fromUtf8(txt::kTestCaption));
  // The widgets are made without a parent; adding them to the layouts hands them to the group or
  // the dialog, which then deletes them.
  auto* group = new QGroupBox(QString::fromUtf8(txt::kTestGroup));
  auto* picture = new QLabel;
  picture->setPixmap(icon(res::kIconApplication).pixmap(32, 32));
  picture->setAlignment(Qt::AlignTop);
  auto* invite = new QLabel(QString::fromUtf8(txt::kTestInvite));
  invite->setWordWrap(true);
  auto* row = new QHBoxLayout(group);
  row->addWidget(picture);
  row->addWidget(invite, 1);
  auto* run = new QPushButton(QString::fromUtf8(txt::kTestRun));
  run->setObjectName(QString::number(res::kTestRun));
  auto* cancel = new QPushButton(QString::fromUtf8(txt::kCancel));
  cancel->setObjectName(QString::number(res::kCancel));
  connect(run, &QPushButton::clicked, this, [this] {
    (void)startTestJob(core_);
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(run);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  setMinimumWidth(420);
  centreOn(this, owner);
}

}  // namespace vok::ui
