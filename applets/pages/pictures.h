// Our pictures of the settings windows (data/icons/settings, drawn by vokpages_icons), by their
// resource numbers; a bitmap strip's images by their index, from 1.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace vok::pages {

QPixmap picture(int number, int image = 1);
QIcon pictureIcon(int number, int image = 1);

}  // namespace vok::pages
