// The About dialog the window programs share in shape: the program's icon at the left, a group
// with the program's lines, an OK button; fixed size, centred on its parent.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace vok::ui {

struct AboutTexts {
  QString caption;
  QString group;
  QStringList lines;
  QString ok;
};

class AboutBox : public QDialog {
 public:
  AboutBox(QWidget* parent, const QPixmap& icon, const AboutTexts& texts);
};

}  // namespace vok::ui
