// The register properties dialog (211, "Proprietà dei componenti"): an owner-drawn list of the
// register description, headings (marker "Y", bitmap 214 and the bold font, 32 pixels high) and
// rows (marker "N", the font's height + 2), each row's text drawn at 37 pixels from the left.
//
// Thread: the main thread.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <functional>
#include <string>
#include <string_view>

namespace vok::ui {

struct RegisterRow {
  bool heading;
  QString text;  // without the marker
};
// The rows, formatted by format(item, format) (CP1252 in and out).
std::vector<RegisterRow> registerRows(
    const std::function<std::string(int item, std::string_view format)>& format);

class RegisterDialog : public QDialog {
 public:
  RegisterDialog(QWidget* owner, const std::vector<RegisterRow>& rows);
  QListWidget* list() const { return list_; }

 private:
  QListWidget* list_;
};

}  // namespace vok::ui
