#include "applets/pages/pictures.h"

#include <algorithm>
#include <iterator>

#include "applets/pages/resources.h"

namespace vok::pages {

namespace {

struct Picture {
  int number;
  int image;
  const char* file;  // in the resources' /settings folder
};

// One file may serve two numbers: the browse buttons of the applet and of the server show the
// same folder.
constexpr Picture kPictures[] = {
    {res::kIconServerApplet, 1, ":/settings/server-applet.png"},
    {res::kIconClientApplet, 1, ":/settings/client-applet.png"},
    {res::kIconBrowseApplet, 1, ":/settings/browse-folder.png"},
    {res::kIconBrowseServer, 1, ":/settings/browse-folder.png"},
    {res::kIconAbout, 1, ":/settings/about.png"},
    {res::kBitmapFolderUp, 1, ":/settings/folder-up.png"},
    {res::kBitmapFolder, 1, ":/settings/folder.png"},
    {res::kBitmapComponent, 1, ":/settings/component.png"},
    {res::kBitmapComponent, 2, ":/settings/component-events.png"},
};

}  // namespace

QPixmap picture(int number, int image) {
  const auto it = std::find_if(std::begin(kPictures), std::end(kPictures), [&](const Picture& p) {
    return p.number == number && p.image == image;
  });
  if (it == std::end(kPictures)) return {};
  return QPixmap(QString::fromLatin1(it->file));
}

QIcon pictureIcon(int number, int image) { return QIcon(picture(number, image)); }

}  // namespace vok::pages
