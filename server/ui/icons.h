// The pictures of the server's windows: the desktop theme's icon by name where one fits, else
// our own (data/icons, compiled into the library).
//
// Thread: the main thread (Qt's pictures).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vok::ui {

// The icon of a resource or command number (its 32- and 16-pixel forms).
QIcon icon(int number);
// One image of a strip: "<number>-<index>".
QPixmap stripImage(int number, int index);
// Our own picture of that number, without the theme (patterns, cursors).
QPixmap ownPicture(int number);

}  // namespace vok::ui
