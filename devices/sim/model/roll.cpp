/*
 * Lays out text for a 40-column paper roll and appends it to a file. The layout methods all end in
 * line, which adds the station prefix and the attribute tag, and then in write, where the capture,
 * the paper guard and the file meet. Lines the guard refuses wait in lost_ until takeLost hands
 * them out for reprint.
 */
#include "devices/sim/model/roll.h"

namespace vok::sim {

// Bold with underline gives "{G,S}"; no attribute gives an empty string, without braces.
std::string PrintAttrs::tag() const {
  std::string t;
  auto add = [&t](const char* s) {
    if (!t.empty()) t += ',';
    t += s;
  };
  if (bold) add("G");
  if (doubleHeight) add("AD");
  if (doubleWidth) add("LD");
  if (underline) add("S");
  return t.empty() ? t : "{" + t + "}";
}

Roll::Roll(std::string path) : file_(std::move(path)) {}

void Roll::write(const std::string& text) {
  // Captured before the guard is asked, so a line held back for lack of paper still belongs to the
  // document.
  if (capturing_) captured_.push_back(text);
  if (guard_ && !guard_()) {
    lost_.push_back(text);
    return;
  }
  // One write per line, so two processes printing never mix their lines.
  if (!file_.append(text + "\n")) writeFailed_ = true;
}

void Roll::line(std::string_view text, PrintAttrs attrs, Station station) {
  std::string s;
  if (station == Station::Journal) s = "GIORNALE | ";
  if (station == Station::Slip) s = "SLIP | ";
  s += text;
  if (attrs.any()) {
    s += "  ";
    s += attrs.tag();
  }
  write(s);
}

void Roll::columns(std::string_view left, std::string_view right, PrintAttrs attrs,
                   Station station) {
  const int rightSize = static_cast<int>(right.size());
  // One column is kept for a space: a right part of 4 characters leaves 35 for the left, one of 39
  // or more leaves none.
  const int room = rightSize + 1 < kWidth ? kWidth - rightSize - 1 : 0;
  std::string s(left.substr(0, static_cast<size_t>(room)));
  const int gap = kWidth - static_cast<int>(s.size()) - rightSize;
  s.append(static_cast<size_t>(gap > 0 ? gap : 1), ' ');
  s += right;
  line(s, attrs, station);
}

void Roll::centered(std::string_view text, PrintAttrs attrs, Station station) {
  // Cut first, so that the unsigned subtraction below cannot wrap; 10 characters then get 15
  // spaces before them.
  std::string_view t = text.substr(0, kWidth);
  std::string s((kWidth - t.size()) / 2, ' ');
  s += t;
  line(s, attrs, station);
}

void Roll::rule(char c, Station station) { line(std::string(kWidth, c), {}, station); }

void Roll::barcode(std::string_view type, std::string_view data, Station station) {
  std::string bars;
  for (char c : data) bars += (c & 1) ? "|| " : "| ";
  centered(bars.substr(0, kWidth), {}, station);
  centered(std::string("BARCODE ") + std::string(type) + ": " + std::string(data), {}, station);
}

void Roll::reprint(const std::vector<std::string>& lines) {
  const bool wasCapturing = capturing_;
  // Capture is off meanwhile, or lines a document already holds would enter the open one again.
  capturing_ = false;
  for (const std::string& l : lines) write(l);
  capturing_ = wasCapturing;
}

void Roll::beginDocument() {
  file_.reopenIfRemoved();  // once a document: a roll taken away starts again
  capturing_ = true;
  captured_.clear();
}

std::vector<std::string> Roll::endDocument() {
  capturing_ = false;
  return std::move(captured_);
}

bool Roll::takeWriteFailure() {
  const bool f = writeFailed_;
  writeFailed_ = false;
  return f;
}

}  // namespace vok::sim
