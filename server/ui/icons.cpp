/*
 * Turns picture numbers into resource paths of compiled-in PNG files and loads them, letting a
 * theme icon take precedence for the few numbers in the name table.
 */
#include "server/ui/icons.h"

#include <QFile>

#include "server/ui/resources.h"

namespace vok::ui {

namespace {

// Theme icons (freedesktop names) for the pictures that have a common meaning.
struct ThemeName {
  int number;
  const char* name;
};
constexpr ThemeName kThemeNames[] = {
    {res::kCmdClearMonitor, "edit-clear"}, {res::kCmdLogViewer, "text-x-generic"},
    {res::kCmdExchangeFolders, "folder"},  {res::kCmdControls, "preferences-system"},
    {res::kIconMessage, "dialog-warning"},
};

QString resourcePath(const QString& name) { return QStringLiteral(":/icons/%1.png").arg(name); }

QIcon ownIcon(int number) {
  QIcon i;
  const QString n = QString::number(number);
  i.addFile(resourcePath(n));
  const QString small = resourcePath(n + "-16");
  // The 16-pixel form is optional, so it is added only when the resource exists.
  if (QFile::exists(small)) i.addFile(small);
  return i;
}

}  // namespace

QIcon icon(int number) {
  const QIcon own = ownIcon(number);
  // O(N): a handful of names.
  for (const ThemeName& t : kThemeNames) {
    // The theme is asked by name, and our own icon serves as the fallback when the theme lacks it.
    if (t.number == number) return QIcon::fromTheme(QString::fromLatin1(t.name), own);
  }
  return own;
}

QPixmap stripImage(int number, int index) {
  return QPixmap(resourcePath(QStringLiteral("%1-%2").arg(number).arg(index)));
}

QPixmap ownPicture(int number) { return QPixmap(resourcePath(QString::number(number))); }

}  // namespace vok::ui
