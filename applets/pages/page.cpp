/*
 * Runs the life of a settings page: the first show event loads its values, and OK reaches save
 * through apply only if that load took place. The constructor fills in the missing services first,
 * so the page can call each of them without testing it. Message boxes and the centring of dialogs
 * are free functions beside the class.
 */
#include "applets/pages/page.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "applets/pages/folder_dialog.h"

namespace vok::pages {

PageServices withDefaults(PageServices services) {
  if (!services.notify) services.notify = showMessageBox;
  if (!services.chooseFolder) services.chooseFolder = FolderDialog::choose;
  if (!services.chooseLogFile) {
    services.chooseLogFile = [](QWidget* parent, const QString& current) -> std::optional<QString> {
      QFileDialog dialog(parent, txt::kLogFileTitle, current, txt::kLogFileFilters);
      // AnyFile accepts a name that does not exist yet, so a new log can be named here.
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
      }
      return dialog.selectedFiles().front();
    };
  }
  if (!services.registerSerialNumber) services.registerSerialNumber = [] { return std::string(); };
  return services;
}

SettingsPage::SettingsPage(int dialog, const PageServices& services, QWidget* parent)
    : QWidget(parent), dialog_(dialog), services_(withDefaults(services)) {
  setObjectName(QString::number(dialog));
}

void SettingsPage::ensureLoaded() {
  if (loaded_) return;
  // Set before load runs, so a show event raised during it cannot start a second one.
  loaded_ = true;
  load();
}

bool SettingsPage::apply() {
  // The controls of an unloaded page do not hold the settings, and saving them would overwrite the
  // stored values.
  if (!loaded_) return true;
  return save();
}

void SettingsPage::showEvent(QShowEvent* event) {
  ensureLoaded();
  QWidget::showEvent(event);
}

void SettingsPage::notify(const QString& caption, Program program, int number) {
  services_.notify(this, Message{caption, number, programString(program, number)});
}

void showMessageBox(QWidget* parent, const Message& message) {
  QMessageBox box(QMessageBox::Warning, message.caption, message.text, QMessageBox::NoButton,
                  parent);
  box.addButton(txt::kOk, QMessageBox::AcceptRole);
  box.exec();
}

void centreOn(QWidget* dialog, QWidget* owner) {
  QRect area;
  if (owner != nullptr && owner->isVisible() && !owner->isMinimized()) {
    area = owner->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  // For a window, move takes the corner of the frame, so the frame is what gets centred: an
  // 800x600 owner at (100,100) puts a 400x200 dialog at (300,300).
  QRect frame = dialog->frameGeometry();
  frame.moveCenter(area.center());
  dialog->move(frame.topLeft());
}

}  // namespace vok::pages
