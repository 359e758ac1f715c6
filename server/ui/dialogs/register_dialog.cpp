/*
 * Builds the list of register properties from a fixed table and draws it with its own delegate.
 * registerRows() walks the table in order and lets the caller's function put the value into each
 * numbered item. RegisterDialog copies the finished rows into a list and stores the heading flag
 * under kHeadingRole, from which RowDelegate picks height, font and picture. The dialog works on a
 * snapshot: nothing is read again while it is open, and both buttons merely close it.
 */
#include "server/ui/dialogs/register_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "platform/text.h"
#include "server/ui/dialogs/message_dialog.h"
#include "server/ui/fonts.h"
#include "server/ui/icons.h"
#include "server/ui/resources.h"
#include "server/ui/strings.h"

namespace vok::ui {

namespace {

constexpr char kHeading = 'Y';
constexpr int kNoItem = 0;
// The text must hold at least the marker, because registerRows() reads its first character without
// a check.
struct RowSpec {
  const char* text;  // marker, then the format
  int item;
};
// The table's order is the display order. Each conversion, %s or %d, has to suit what the format
// function supplies for that item number.
constexpr RowSpec kRows[] = {
    {"YProprietà dell'ECR", kNoItem},
    {"NTipo macchina, %s", 2},
    {"NNumero di matricola, %s", 1},
    {"NVersione modulo fiscale, %s", 5},
    {"NVersione Vok, %s", 39},
    {"NVersione Vok Fiscale, %s", 40},
    {"NVersione Vok Gestionale, %s", 41},
    {"NVersione Vok Database, %s", 42},
    {"NVersione FW, %s", 43},
    {"NNazionalità del modulo, %s", 6},
    {"NData attivazione fiscale, %s", 3},
    {"NValuta utilizzata, %s", 9},
    {"NData attivazione dell' Euro, %s", 4},
    {"YDisplay Cliente", kNoItem},
    {"NNumero di linee, %d", 11},
    {"NNumero di caratteri, %d", 12},
    {"YDisplay Operatore", kNoItem},
    {"NNumero di linee, %d", 16},
    {"NNumero di caratteri, %d", 17},
    {"YStampante", kNoItem},
    {"NNumero di caratteri, %d", 20},
    {"YCassetto/i", kNoItem},
    {"NNumero di cassetti, %d", 37},
};

constexpr int kHeadingHeight = 32;
constexpr int kTextLeft = 37;
constexpr int kRowPad = 2;
// Written by the RegisterDialog constructor and read by the delegate; both must use the same role.
constexpr int kHeadingRole = Qt::UserRole;

class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool heading = index.data(kHeadingRole).toBool();
    // With a font 16 pixels high a row takes 18 pixels, while a heading keeps 32, the height of
    // its picture.
    return QSize(option.rect.width(),
                 heading ? kHeadingHeight : QFontMetrics(option.font).height() + kRowPad);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool heading = index.data(kHeadingRole).toBool();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QRect r = option.rect;
    // The view uses one painter for many rows, so the font and pen set here must not carry over to
    // the next one.
    p->save();
    // The base class's paint() is not called, so the background and the selection have to be drawn
    // here.
    p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
    if (heading) {
      p->drawPixmap(r.left(), r.top(), icon(res::kBitmapRegister).pixmap(32, 32));
      p->setFont(boldFont());
    } else {
      p->setFont(option.font);
    }
    p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    // Measured after the font is set, because headings are bold. In a 32 pixel heading a 16 pixel
    // font starts (32 - 16) / 2 = 8 pixels down.
    const int h = p->fontMetrics().height();
    const QRect textRect(r.left() + kTextLeft, r.top() + (r.height() - h) / 2,
                         r.width() - kTextLeft, h);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    p->restore();
  }
};

}  // namespace

// The function must be callable: it runs once for each row that has an item number, and an empty
// std::function would throw.
std::vector<RegisterRow> registerRows(
    const std::function<std::string(int item, std::string_view format)>& format) {
  std::vector<RegisterRow> rows;
  for (const RowSpec& r : kRows) {
    const std::string_view rowText(r.text);
    const bool heading = rowText.front() == kHeading;
    const std::string_view body = rowText.substr(1);
    // The item number decides, not the marker. A text without an item is used directly; the others
    // are converted to CP1252 for the function and its result back to UTF-8. Row {"NTipo macchina,
    // %s", 2} calls format(2, "Tipo macchina, %s").
    const std::string shown = r.item == kNoItem
                                  ? std::string(body)
                                  : text::cp1252ToUtf8(format(r.item, text::ansi(body)));
    rows.push_back({heading, QString::fromStdString(shown)});
  }
  return rows;
}

RegisterDialog::RegisterDialog(QWidget* owner, const std::vector<RegisterRow>& rows)
    : QDialog(owner) {
  setObjectName(QString::number(res::kDlgRegisterProperties));
  setWindowTitle(QString::fromUtf8(txt::kRegisterCaption));
  auto* group = new QGroupBox(QString::fromUtf8(txt::kRegisterGroup));
  list_ = new QListWidget;
  list_->setObjectName(QString::number(res::kRegisterList));
  // The view does not take ownership of a delegate, so the list is made its parent to have it
  // deleted.
  list_->setItemDelegate(new RowDelegate(list_));
  list_->setFont(normalFont());
  for (const RegisterRow& r : rows) {
    // Passing the list to the constructor appends the item, so the rows keep their order.
    auto* item = new QListWidgetItem(r.text, list_);
    item->setData(kHeadingRole, r.heading);
  }
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(list_);
  auto* ok = new QPushButton(QString::fromUtf8(txt::kOk));
  ok->setObjectName(QString::number(res::kOk));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8(txt::kCancel));
  cancel->setObjectName(QString::number(res::kCancel));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group, 1);
  layout->addLayout(buttons);
  setMinimumSize(480, 580);
  // Comes last because centreOn() sizes the dialog from its finished layout and minimum size.
  centreOn(this, owner);
}

}  // namespace vok::ui
