// The building blocks of the pages: controls made from a dialog template (objectName = the
// control's number, text = the template's), the edit with an up-down control, the slider with
// its label, and the few rules on combo boxes the pages share.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace vok::pages {

// Controls of a dialog template: named by their number, with the template's text.
QCheckBox* makeCheckBox(int dialog, int id, QWidget* parent);
QRadioButton* makeRadio(int dialog, int id, QWidget* parent);
QPushButton* makeButton(int dialog, int id, QWidget* parent);
QComboBox* makeCombo(int id, QWidget* parent);
QLineEdit* makeEdit(int id, QWidget* parent);
// A group box with the template's text for the key (res::kGroup1, ...).
QGroupBox* makeGroup(int dialog, int key, QWidget* parent);
// The static label of a control (res::labelOf), its buddy set.
QLabel* makeLabel(int dialog, int control, QWidget* buddy, QWidget* parent);
// A read-only edit drawn on the window's colour, so it does not look editable.
void makeReadOnly(QLineEdit* edit);
// A static text of the template named by its own number.
QLabel* makeStatic(int dialog, int id, QWidget* parent);
// A new row of the grid: the field's template label, then the field.
void addLabelledRow(QGridLayout* grid, int dialog, QWidget* field, QWidget* parent);
// A button showing one of our pictures.
QToolButton* makeIconButton(int id, int picture, QWidget* parent);

// CB_SELECTSTRING: selects the first entry that begins with the text, ignoring case (an empty
// text selects the first entry). Returns the index, or -1 (the selection is then left alone).
int selectByPrefix(QComboBox* combo, const QString& text);
// Selects the text's entry as above; a text no entry begins with is added as an entry of its
// own and selected, so a stored value the list does not know is kept on OK.
void selectOrKeep(QComboBox* combo, const QString& text);
// The number of a port name's last character ("COM3" -> 3, "NO COM" -> 0).
int lastDigit(const QString& portName);
// The serial ports of the registry (SERIALCOMM) as the lists show them, sorted.
QStringList sortedSerialPorts();

// An edit with an up-down control beside it (the edit takes digits only). The buttons step the
// number within the range; when the edit loses the focus, the rule given turns its number.
class UpDownEdit : public QWidget {
 public:
  UpDownEdit(int editId, int upDownId, int minimum, int maximum, QWidget* parent);
  QLineEdit* edit() const { return edit_; }
  int value() const;
  void setValue(int value);
  // Applied to the number when the edit loses the focus.
  void setFocusOutRule(std::function<int(int)> rule) { rule_ = std::move(rule); }
  // The rule applied now (as losing the focus does).
  void applyRule();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void step(int delta);

  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
  int minimum_;
  int maximum_;
  std::function<int(int)> rule_;
};

// A horizontal slider with its label, which shows the slider's value through a format.
class LabelledSlider : public QWidget {
 public:
  LabelledSlider(int sliderId, int labelId, int minimum, int maximum, int page, int tick,
                 std::function<QString(int)> format, QWidget* parent);
  QSlider* slider() const { return slider_; }
  QLabel* label() const { return label_; }
  int value() const { return slider_->value(); }
  void setValue(int value) { slider_->setValue(value); }

 private:
  QSlider* slider_;
  QLabel* label_;
  std::function<QString(int)> format_;
};

}  // namespace vok::pages
