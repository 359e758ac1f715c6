/*
 * Places windows, loads pictures from the program's resources, cuts toolbar strips into icons and
 * saves a window as a PNG. The functions share no state; iconOf() builds on picture().
 */
#include "tools/uikit/widgets.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "tools/uikit/string_table.h"

namespace vok::ui {

void centerOn(QWidget& window, const QWidget* parent) {
  // WA_Resized is set once a size was given explicitly; without it the size is only Qt's default
  // and the layout's own is taken.
  if (window.size().isEmpty() || !window.testAttribute(Qt::WA_Resized)) window.adjustSize();
  QRect area;
  if (parent != nullptr) {
    area = parent->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
    area = screen->geometry();
  }
  if (area.isEmpty()) return;
  const QSize size = window.frameGeometry().size();
  // A window 400 wide on a parent at x 100 and 1000 wide goes to 100 + 500 - 200 = 400.
  window.move(area.x() + area.width() / 2 - size.width() / 2,
              area.y() + area.height() / 2 - size.height() / 2);
}

QPixmap picture(std::string_view name) {
  return QPixmap(QStringLiteral(":/pictures/") + qs(name) + QStringLiteral(".png"));
}

QIcon iconOf(std::initializer_list<std::string_view> names) {
  QIcon icon;
  for (std::string_view name : names) icon.addPixmap(picture(name));
  return icon;
}

std::vector<QIcon> stripIcons(const QPixmap& strip, int count, const QColor& transparent) {
  std::vector<QIcon> icons;
  const int side = strip.height();
  for (int i = 0; i < count; ++i) {
    // In a strip of 64 x 32 the side is 32, so image 1 is columns 32 to 63.
    QPixmap image = strip.copy(i * side, 0, side, side);
    image.setMask(image.createMaskFromColor(transparent, Qt::MaskInColor));
    icons.emplace_back(image);
  }
  return icons;
}

bool saveShot(QWidget& window, const QString& dir, const QString& name) {
  return window.grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"), "PNG");
}

}  // namespace vok::ui
