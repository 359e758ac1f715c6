/*
 * Builds the whole About dialog in its constructor, from the icon and texts it is given, and
 * leaves only closing to the button.
 */
#include "tools/uikit/about_box.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/uikit/widgets.h"

namespace vok::ui {

AboutBox::AboutBox(QWidget* parent, const QPixmap& icon, const AboutTexts& texts)
    : QDialog(parent) {
  setWindowTitle(texts.caption);
  auto* picture = new QLabel(this);
  picture->setPixmap(icon);
  picture->setAlignment(Qt::AlignTop);
  auto* group = new QGroupBox(texts.group, this);
  auto* inside = new QVBoxLayout(group);
  for (const QString& line : texts.lines) inside->addWidget(new QLabel(line, group));
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addWidget(group, 1);
  auto* buttons = new QDialogButtonBox(this);
  // The accept role makes the button box emit accepted, which closes the dialog.
  buttons->addButton(texts.ok, QDialogButtonBox::AcceptRole)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  // Comes after the layout is filled: sizeHint is computed from the contents.
  setFixedSize(sizeHint());
  centerOn(*this, parent);
}

}  // namespace vok::ui
