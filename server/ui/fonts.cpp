/*
 * Builds the fonts by asking for a family by name and, when the desktop resolves it to another
 * one, applying the same size and weight to a fallback font.
 */
#include "server/ui/fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

namespace vok::ui {

namespace {
constexpr int kCellHeight16Em = 13;  // the em of a font whose cell is 16 pixels high
constexpr int kWeightMedium = 500;

QFont named(const char* family, QFont::Weight weight, const QFont& fallback) {
  QFont f{QString::fromLatin1(family)};
  f.setPixelSize(kCellHeight16Em);
  f.setWeight(weight);
  // QFont accepts an unknown family without an error; QFontInfo tells which family was really
  // matched, and only that shows a substitute.
  if (QFontInfo(f).family().compare(QString::fromLatin1(family), Qt::CaseInsensitive) == 0)
    return f;
  QFont d = fallback;
  d.setPixelSize(kCellHeight16Em);
  d.setWeight(weight);
  return d;
}
}  // namespace

QFont normalFont() { return named("Arial", QFont::Normal, QApplication::font()); }
QFont boldFont() { return named("Arial", QFont::Bold, QApplication::font()); }
QFont sansFont() {
  return named("MS Sans Serif", static_cast<QFont::Weight>(kWeightMedium), QApplication::font());
}
QFont monitorFont() {
  return named("Courier New", QFont::Normal, QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

}  // namespace vok::ui
