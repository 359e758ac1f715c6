// One string table per program: the user texts (UTF-8 in the sources, Italian as the windows
// show them) by number. A program keeps its table as a constexpr array of StringEntry and looks
// texts up at compile time, so an id missing from the table, or an id given twice, does not
// build:
//   inline constexpr ui::StringEntry kStrings[] = {{103, "Log viewer utility"}, ...};
//   static_assert(ui::uniqueIds(kStrings));
//   consteval std::string_view text(S id) { return ui::findString(kStrings, int(id)); }
//
// Thread: any (constants); qs() makes a QString, usable on any thread.
#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

namespace vok::ui {

struct StringEntry {
  int id;
  std::string_view text;
};

template <size_t N>
consteval std::string_view findString(const StringEntry (&table)[N], int id) {
  for (const StringEntry& e : table) {
    if (e.id == id) return e.text;
  }
  // Not a constant expression: the lookup of a missing id fails the build.
  throw "a text id missing from the string table";
}

template <size_t N>
consteval bool uniqueIds(const StringEntry (&table)[N]) {
  for (size_t i = 0; i < N; ++i) {
    for (size_t j = i + 1; j < N; ++j) {
      if (table[i].id == table[j].id) return false;
    }
  }
  return true;
}

// A UTF-8 text of a table (or any UTF-8 text) as Qt shows it.
inline QString qs(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A resource number as the objectName of its control ("1035").
inline QString idName(int id) { return QString::number(id); }

}  // namespace vok::ui
