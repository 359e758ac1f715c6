// The paper roll: every line the register prints is appended to roll.txt in a readable layout.
// A line printed with attributes ends with a tag: "{G}" bold, "{AD}" double height, "{LD}"
// double width, "{S}" underlined (joined by commas). Lines of the journal station alone start
// with "GIORNALE | ", lines of the slip printer with "SLIP | ".
//
// Lines printed between beginDocument and endDocument are also handed back, for the journal.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/sim/model/append_file.h"

namespace vok::sim {

struct PrintAttrs {
  bool bold = false;
  bool doubleHeight = false;
  bool doubleWidth = false;
  bool underline = false;

  bool any() const { return bold || doubleHeight || doubleWidth || underline; }
  std::string tag() const;
};

enum class Station { Receipt = 1, Journal = 2, Both = 3, Slip = 4 };

class Roll {
 public:
  static constexpr int kWidth = 40;

  explicit Roll(std::string path);

  void line(std::string_view text, PrintAttrs attrs = {}, Station station = Station::Receipt);
  // Text on the left, amount on the right, within the width (the text is cut to make room).
  void columns(std::string_view left, std::string_view right, PrintAttrs attrs = {},
               Station station = Station::Receipt);
  void centered(std::string_view text, PrintAttrs attrs = {}, Station station = Station::Receipt);
  void rule(char c = '-', Station station = Station::Receipt);
  void barcode(std::string_view type, std::string_view data, Station station = Station::Receipt);

  void beginDocument();
  std::vector<std::string> endDocument();
  bool capturing() const { return capturing_; }

  // Asked before each line reaches the paper: false when there is no paper. Such a line is
  // kept (takeLost) so that the print recovery can print it; the document still captures it.
  void setPaperGuard(std::function<bool()> guard) { guard_ = std::move(guard); }
  std::vector<std::string> takeLost() { return std::move(lost_); }
  bool hasLost() const { return !lost_.empty(); }
  // Prints lines kept by takeLost (the guard still applies).
  void reprint(const std::vector<std::string>& lines);

  const std::string& path() const { return file_.path(); }
  // Whether writing the file has failed since the last check (the line is then lost).
  bool takeWriteFailure();

 private:
  void write(const std::string& text);

  AppendFile file_;  // open from the first line on
  bool capturing_ = false;
  bool writeFailed_ = false;
  std::vector<std::string> captured_;
  std::vector<std::string> lost_;
  std::function<bool()> guard_;
};

}  // namespace vok::sim
