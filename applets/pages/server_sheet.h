// The server applet's property sheet "VOK-Manager Server": its seven pages in order (start-up,
// events, ports and devices, exchange folders, clients, log, version) and the buttons OK,
// "Annulla" and "Applica". The pages' captions stand in a list on the left, as the desktop's
// settings windows have them (seven long captions do not fit one row of tabs); choosing one
// shows its page. OK writes every page that was shown, in page order, and closes;
// "Annulla" closes writing nothing more (the check boxes that write at once have written);
// "Applica" writes nothing, so it stays disabled.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <vector>

#include "applets/pages/page.h"

namespace vok::pages {

class ServerSheet : public QDialog {
 public:
  explicit ServerSheet(const PageServices& services = {}, QWidget* parent = nullptr);
  // The list of the pages' captions.
  QListWidget* captions() const { return captions_; }
  SettingsPage* page(int index) const { return pages_.at(static_cast<size_t>(index)); }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  // Shows page `index` (as choosing its caption does).
  void showPage(int index);
  int currentPage() const { return stack_->currentIndex(); }
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QListWidget* captions_;
  QStackedWidget* stack_;
  std::vector<SettingsPage*> pages_;
};

}  // namespace vok::pages
