/*
 * Shows the server's components as a column of tiles painted by a delegate. setTiles creates the
 * items and puts control number and state into their data roles; applyReport later overwrites the
 * states; the delegate reads nothing but these roles and the name when it paints. setTiles has to
 * come first, because applyReport only updates rows that exist, and a new setTiles puts every
 * state back to its initial value. linesOf is the one place where a state becomes text.
 */
#include "server/ui/tile_column.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "server/ui/fonts.h"
#include "server/ui/icons.h"
#include "server/ui/resources.h"
#include "server/ui/strings.h"

namespace vok::ui {

namespace {

const QColor kTileColour(212, 208, 200);
const QColor kCaptionSelected(170, 210, 255);
constexpr int kImageSize = 32;
constexpr int kMargin = 4;
constexpr int kNameHeight = 20;
constexpr int kFirstState = kStatusConnected;  // image index = state - 99
constexpr int kListenerImage = 0;

constexpr int kSmallestPixels = 9;

// A tile line in the normal font, made smaller when the tile (narrowed by the column's scroll
// bar) cannot hold it.
void drawFitted(QPainter* p, const QRect& r, const QString& text) {
  QFont f = normalFont();
  // Goes down one pixel at a time until the text fits or the size is 9; a text still too wide at 9
  // is drawn as it is. This relies on normalFont() being set in pixels: a font set in points
  // reports a pixelSize of -1 and would not shrink.
  while (QFontMetrics(f).horizontalAdvance(text) > r.width() && f.pixelSize() > kSmallestPixels)
    f.setPixelSize(f.pixelSize() - 1);
  p->setFont(f);
  p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
}

class TileDelegate : public QStyledItemDelegate {
 public:
  explicit TileDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(kTileColumnWidth, kTileHeight);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const int control = index.data(TileColumn::kControlRole).toInt();
    const int32_t state = index.data(TileColumn::kStateRole).toInt();
    // Leaves room for the two frames, as drawRect paints one pixel beyond the rectangle on the
    // right and bottom. For a tile covering x 0 to 179, r runs from 1 to 177; the grey frame
    // reaches 178 and the white one, shifted by one, ends at 179, still inside the tile.
    const QRect r = option.rect.adjusted(1, 1, -2, -2);
    // The view paints all its items with the same painter, so pen and font are put back at the
    // end.
    p->save();
    p->fillRect(r, selected ? option.palette.highlight().color() : kTileColour);
    // The etched frame.
    p->setPen(QColor(128, 128, 128));
    p->drawRect(r);
    p->setPen(Qt::white);
    p->drawRect(r.adjusted(1, 1, 1, 1));
    const QColor textColour = selected ? Qt::white : Qt::black;
    p->setFont(boldFont());
    p->setPen(selected ? kCaptionSelected : QColor(0, 0, 128));
    const QRect nameRect(r.left() + kMargin, r.top() + kMargin, r.width() - 2 * kMargin,
                         kNameHeight);
    p->drawText(
        nameRect, Qt::AlignCenter,
        p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, nameRect.width()));
    // The strip holds the listener's image first and the states after it: state 100 gives 100 -
    // 100 + 1 = 1, state 103 gives 4. The listener has no control, so its state is not looked at.
    const int image = control == kNoControl ? kListenerImage : state - kFirstState + 1;
    const int top = nameRect.bottom() + kMargin;
    p->drawPixmap(r.left() + 2 * kMargin, top + 2, stripImage(res::kBitmapComponents, image));
    const auto [line1, line2] = TileColumn::linesOf(control, state);
    p->setPen(textColour);
    // With r.left() at 1 the image starts at x 9 and the text at 1 + 12 + 32 = 45. With r.right()
    // at 177 the width left for text is 177 - 45 - 2 = 130 pixels; a scroll bar takes its share
    // from that, which is why the lines go through drawFitted.
    const int textLeft = r.left() + 3 * kMargin + kImageSize;
    const int width = r.right() - textLeft - kMargin / 2;
    const int lineHeight = QFontMetrics(normalFont()).height() + 2;
    const QRect first(textLeft, top + 2, width, lineHeight);
    drawFitted(p, first, QString::fromUtf8(line1));
    if (line2 != nullptr) drawFitted(p, first.translated(0, lineHeight), QString::fromUtf8(line2));
    p->restore();
  }
};

}  // namespace

TileColumn::TileColumn(QWidget* parent) : QListWidget(parent) {
  setObjectName(QString::number(res::kTileColumn));
  // The view doesn't take ownership of a delegate; the parent passed here is what deletes it.
  setItemDelegate(new TileDelegate(this));
  // Holds because sizeHint returns the same size for each tile; a tile of another height would
  // break it.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::StyledPanel);
}

// Replaces the whole list. Passing this as the item's parent appends the item and gives it to the
// list. Until a report arrives, the initial state shows a component as loaded but not connected.
void TileColumn::setTiles(const std::vector<Tile>& tiles) {
  clear();
  for (const Tile& t : tiles) {
    auto* item = new QListWidgetItem(QString::fromStdString(t.name), this);
    item->setData(kStateRole, kStatusConnectFailed);
    item->setData(kControlRole, t.control);
  }
}

void TileColumn::applyReport(const std::array<int32_t, startup::kComponentCount>& states) {
  for (int row = 0; row < count(); ++row) {
    const int control = controlAt(row);
    // The listener has no entry in the report's array, which is indexed by control number and not
    // by row.
    if (control == kNoControl) continue;
    item(row)->setData(kStateRole, states[static_cast<size_t>(control)]);
  }
  viewport()->update();
}

// Here and in controlAt the row must lie between 0 and count() - 1, because item() returns null
// outside that range.
int32_t TileColumn::stateAt(int row) const { return item(row)->data(kStateRole).toInt(); }
int TileColumn::controlAt(int row) const { return item(row)->data(kControlRole).toInt(); }

// The second text is null when the state needs one line, so callers must test it before use. A
// state without its own case, such as the initial one, reads as loaded and not connected.
std::pair<const char*, const char*> TileColumn::linesOf(int control, int32_t state) {
  if (control == kNoControl) return {txt::kTileSocket, txt::kTileListener};
  switch (state) {
    case kStatusConnected:
      return {txt::kTileLoaded, txt::kTileConnectedYes};
    case kStatusNotUsed:
      return {txt::kTileNotUsed, nullptr};
    case kStatusCreateFailed:
      return {txt::kTileError, nullptr};
    default:
      return {txt::kTileLoaded, txt::kTileConnectedNo};
  }
}

}  // namespace vok::ui
