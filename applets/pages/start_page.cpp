/*
 * Builds the start-up options for either host, the applet's page or the server's dialog, from the
 * control numbers it is given. load() copies three flags from the settings into the check boxes;
 * save() copies them back and uses the first box again for the desktop's automatic start.
 */
#include "applets/pages/start_page.h"

#include <QVBoxLayout>

#include "applets/pages/autostart.h"
#include "applets/pages/widgets.h"
#include "lib/settings/config.h"

namespace vok::pages {

StartPage::StartPage(const res::StartIds& ids, const PageServices& services, QWidget* parent)
    : SettingsPage(ids.dialog, services, parent) {
  QGroupBox* group = makeGroup(ids.dialog, res::kGroup1, this);
  autoRun_ = makeCheckBox(ids.dialog, ids.autoRun, group);
  splash_ = makeCheckBox(ids.dialog, ids.splash, group);
  report_ = makeCheckBox(ids.dialog, ids.report, group);
  auto* boxes = new QVBoxLayout(group);
  for (QCheckBox* box : {autoRun_, splash_, report_}) boxes->addWidget(box);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addStretch(1);
}

void StartPage::load() {
  autoRun_->setChecked(config::autoRun());
  splash_->setChecked(config::showSplash());
  report_->setChecked(config::showReport());
}

bool StartPage::save() {
  (void)config::setAutoRun(autoRun_->isChecked());
  (void)config::setShowSplash(splash_->isChecked());
  (void)config::setShowReport(report_->isChecked());
  // The desktop's entry is a convenience beside the Run entry: its failure stops nothing.
  (void)writeAutoStart(autoRun_->isChecked());
  // The three flags have no invalid combination, so this page never keeps its dialog open.
  return true;
}

}  // namespace vok::pages
