/*
 * Makes the pages' controls and holds the rules they share for combo boxes, port names and number
 * fields. The make functions take their texts from the dialog template and store the control's
 * number as its object name, which addLabelledRow() later reads back to find the matching label.
 * UpDownEdit lets the user type freely and corrects the number only on an arrow step or when the
 * focus leaves; LabelledSlider rewrites its label on each change of value.
 */
#include "applets/pages/widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QPalette>
#include <QVBoxLayout>
#include <algorithm>

#include "applets/pages/pictures.h"
#include "applets/pages/texts.h"
#include "lib/settings/config.h"

namespace vok::pages {

namespace {
// The number is stored in decimal, so toInt() on the object name gives it back.
template <typename W>
W* named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}
}  // namespace

QCheckBox* makeCheckBox(int dialog, int id, QWidget* parent) {
  return named(new QCheckBox(dialogText(dialog, id), parent), id);
}

QRadioButton* makeRadio(int dialog, int id, QWidget* parent) {
  return named(new QRadioButton(dialogText(dialog, id), parent), id);
}

QPushButton* makeButton(int dialog, int id, QWidget* parent) {
  return named(new QPushButton(dialogText(dialog, id), parent), id);
}

QComboBox* makeCombo(int id, QWidget* parent) { return named(new QComboBox(parent), id); }

QLineEdit* makeEdit(int id, QWidget* parent) { return named(new QLineEdit(parent), id); }

QGroupBox* makeGroup(int dialog, int key, QWidget* parent) {
  return new QGroupBox(dialogText(dialog, key), parent);
}

QLabel* makeLabel(int dialog, int control, QWidget* buddy, QWidget* parent) {
  // A label's text is kept under the negated number of its control: control 1005 has its label at
  // key -1005.
  auto* label = new QLabel(dialogText(dialog, -control), parent);
  label->setBuddy(buddy);
  return label;
}

void makeReadOnly(QLineEdit* edit) {
  edit->setReadOnly(true);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  edit->setPalette(palette);
}

QLabel* makeStatic(int dialog, int id, QWidget* parent) {
  return named(new QLabel(dialogText(dialog, id), parent), id);
}

void addLabelledRow(QGridLayout* grid, int dialog, QWidget* field, QWidget* parent) {
  // An empty QGridLayout already reports one row, so the first field added to a new grid lands in
  // row 1.
  const int row = grid->rowCount();
  // The field must already carry its number as object name; any other name converts to 0 and looks
  // up the wrong key.
  grid->addWidget(makeLabel(dialog, field->objectName().toInt(), field, parent), row, 0);
  grid->addWidget(field, row, 1);
}

QToolButton* makeIconButton(int id, int picture, QWidget* parent) {
  auto* button = named(new QToolButton(parent), id);
  button->setIcon(pictureIcon(picture));
  button->setIconSize(QSize(16, 16));
  return button;
}

int selectByPrefix(QComboBox* combo, const QString& text) {
  for (int i = 0; i < combo->count(); ++i) {
    // The first match wins, so the order of the entries matters when several share the prefix.
    if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
      combo->setCurrentIndex(i);
      return i;
    }
  }
  return -1;
}

void selectOrKeep(QComboBox* combo, const QString& text) {
  if (selectByPrefix(combo, text) >= 0) return;
  combo->addItem(text);
  combo->setCurrentIndex(combo->count() - 1);
}

int lastDigit(const QString& portName) {
  // back() must not be called on an empty string.
  if (portName.isEmpty()) return 0;
  const QChar last = portName.back();
  return last.isDigit() ? last.digitValue() : 0;
}

QStringList sortedSerialPorts() {
  QStringList ports;
  for (const std::string& port : config::serialPorts()) ports << fromAnsi(port);
  // Sorted as text, not by number: COM10 comes before COM2.
  ports.sort();
  return ports;
}

UpDownEdit::UpDownEdit(int editId, int upDownId, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum) {
  edit_ = makeEdit(editId, this);
  // The validator limits typing only and ignores the minimum and maximum, so the edit can hold a
  // number outside the range.
  edit_->setValidator(new QIntValidator(0, 99999, edit_));
  edit_->setMaxLength(5);
  edit_->installEventFilter(this);
  auto* arrows = new QWidget(this);
  arrows->setObjectName(QString::number(upDownId));
  auto* column = new QVBoxLayout(arrows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  up_ = new QToolButton(arrows);
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(arrows);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFixedSize(18, 12);
    // Holding an arrow down repeats its clicked signal, and so the step.
    b->setAutoRepeat(true);
    column->addWidget(b);
  }
  connect(up_, &QToolButton::clicked, this, [this] { step(1); });
  connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  row->addWidget(edit_);
  row->addWidget(arrows);
}

// An empty edit counts as 0.
int UpDownEdit::value() const { return edit_->text().toInt(); }

void UpDownEdit::setValue(int value) { edit_->setText(QString::number(value)); }

void UpDownEdit::applyRule() {
  // Without a rule the text stays as typed; a rule's result is not clamped to the range.
  if (rule_) setValue(rule_(value()));
}

bool UpDownEdit::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and passed on, so the edit still does its own focus handling.
  if (watched == edit_ && event->type() == QEvent::FocusOut) applyRule();
  return QWidget::eventFilter(watched, event);
}

// With a range of 10 to 60, an edit holding 500 steps down to 60, since 499 is clamped; an empty
// one steps up to 10.
void UpDownEdit::step(int delta) {
  // The up-down control keeps its own position within the range, whatever the edit holds.
  setValue(std::clamp(value() + delta, minimum_, maximum_));
}

LabelledSlider::LabelledSlider(int sliderId, int labelId, int minimum, int maximum, int page,
                               int tick, std::function<QString(int)> format, QWidget* parent)
    : QWidget(parent), format_(std::move(format)) {
  slider_ = named(new QSlider(Qt::Horizontal, this), sliderId);
  slider_->setRange(minimum, maximum);
  slider_->setPageStep(page);
  slider_->setTickInterval(tick);
  slider_->setTickPosition(QSlider::TicksBelow);
  label_ = new QLabel(this);
  if (labelId != 0) label_->setObjectName(QString::number(labelId));
  // Room for the text at the maximum, so that the slider does not change width as the label grows
  // up to it.
  label_->setMinimumWidth(label_->fontMetrics().horizontalAdvance(format_(maximum)) + 8);
  connect(slider_, &QSlider::valueChanged, this, [this](int v) { label_->setText(format_(v)); });
  // valueChanged fires only on a change, so the starting value has to be written by hand.
  label_->setText(format_(slider_->value()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(slider_, 1);
  row->addWidget(label_);
}

}  // namespace vok::pages
