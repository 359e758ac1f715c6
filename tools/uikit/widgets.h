// Small window helpers the three programs share: placing a window, their pictures (Qt
// resources made from data/icons), the toolbar strips, and grabbing a window into a picture.
//
// Thread: the GUI thread.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <string_view>
#include <vector>

class QWidget;

namespace vok::ui {

// Centres the window on parent (its frame), or on the screen when parent is nullptr, at the
// window's present size (adjustSize() first when it has none yet).
void centerOn(QWidget& window, const QWidget* parent);

// The picture "<name>.png" of the program's resources (prefix /pictures); a null pixmap when
// the program does not carry it.
QPixmap picture(std::string_view name);

// An icon with the pictures of several sizes (e.g. the large and the small icon).
QIcon iconOf(std::initializer_list<std::string_view> names);

// A toolbar strip cut into count square images of the strip's height, the transparent colour
// masked out (the way a Windows toolbar bitmap names one colour as transparent).
std::vector<QIcon> stripIcons(const QPixmap& strip, int count, const QColor& transparent);

// Renders the window (shown or not) into dir/name.png; false when it could not be written.
bool saveShot(QWidget& window, const QString& dir, const QString& name);

}  // namespace vok::ui
