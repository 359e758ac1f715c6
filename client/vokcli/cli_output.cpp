/*
 * Turns the control's events into lines for people or into wire text, reads the operator's yes or
 * no, and stores fetched result files. Both event forms look up input events in one table by
 * source, which supplies the wire keyword and the function that words the text. Text that does not
 * have the expected fields is shown whole. Storing a file either replaces the plain name or
 * reserves a free numbered one before the move.
 */
#include "client/vokcli/cli_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "client/vokmi_types.h"
#include "lib/wire/event_codes.h"
#include "lib/wire/tokens.h"
#include "platform/files.h"
#include "platform/i18n.h"

namespace vok::cli {

namespace {

namespace tok = protocol::token;
using i18n::format;

// The input events by source: their datagram keyword and how vokcli names them.
struct InputEventRow {
  int32_t source;
  const events::EventCode* code;
  // Gets the event's text as received and returns the finished, translated line.
  std::string (*describe)(const std::string& text);
};

// Empty parts are kept, so "A--C" gives three parts with an empty middle one, and a text without
// the separator gives one part.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    // At the last part end is npos; the count is then far too large and substr cuts it at the end
    // of the text.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string keySwitch(const std::string& t) {
  return format(_("key switch: position %s"), t.c_str());
}
std::string badge(const std::string& t) {
  // The server joins the three tracks with '-'.
  const std::vector<std::string> tracks = split(t, '-');
  // A track that itself holds a '-' makes more than three parts, and the borders can no longer be
  // told: "A-B-C-D" is shown unsplit.
  if (tracks.size() != 3) return format(_("badge: %s"), t.c_str());
  return format(_("badge: track 1 \"%s\", track 2 \"%s\", track 3 \"%s\""), tracks[0].c_str(),
                tracks[1].c_str(), tracks[2].c_str());
}
std::string server(const std::string& t) {
  if (t == events::kEndAppServer) return format(_("server: closing (%s)"), t.c_str());
  if (t == events::kKillSession)
    return format(_("server: it ended this client's lock and work session (%s)"), t.c_str());
  return format(_("server: %s"), t.c_str());
}
std::string drawer(const std::string& t) {
  // The server writes the drawer's two values as "%d:%d".
  const std::vector<std::string> values = split(t, ':');
  if (values.size() != 2) return format(_("drawer: %s"), t.c_str());
  return format(_("drawer: drawer %s, state %s"), values[0].c_str(), values[1].c_str());
}
std::string fiscalPrinter(const std::string& t) {
  return format(_("fiscal printer: %s"), t.c_str());
}
std::string keyboard(const std::string& t) { return format(_("keyboard: %s"), t.c_str()); }
std::string barcode(const std::string& t) { return format(_("barcode: %s"), t.c_str()); }

// A new input source needs a row here; without one, eventLine shows its number and rawEventLine
// its bare text.
constexpr std::array<InputEventRow, 7> kInputEvents{{
    {client::SourceKeySwitch, &events::kKeyEvent, keySwitch},
    {client::SourceBadge, &events::kBadgeEvent, badge},
    {client::SourceServer, &events::kServerEvent, server},
    {client::SourceDrawer, &events::kDrawerEvent, drawer},
    {client::SourceFiscalPrinter, &events::kFiscalEvent, fiscalPrinter},
    {client::SourceKeyboard, &events::kKbdEvent, keyboard},
    {client::SourceBarcode, &events::kBarcodeEvent, barcode},
}};

// Returns nullptr for a source without a row; both callers test for that.
const InputEventRow* inputRow(int32_t source) {
  for (const InputEventRow& r : kInputEvents) {
    if (r.source == source) return &r;
  }
  return nullptr;
}

std::string trimmedLower(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  std::string out(s);
  // Only ASCII letters are folded, so the bytes of UTF-8 characters stay as they are whatever the
  // locale.
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Bounds the search for a free name in placeResult.
constexpr int kMaxNumberedNames = 10000;

}  // namespace

std::string eventLine(const Event& e) {
  switch (e.kind) {
    case Event::Job:
      return format(_("job %d ended: code %d"), e.a, e.b);
    case Event::Error:
      return format(_("job %d asks how to go on after error %d"), e.a, e.b);
    case Event::Command:
      // The extra information is optional, and an empty one leaves its field out of the line.
      if (e.text.empty()) return format(_("command %d ended: code %d"), e.a, e.b);
      return format(_("command %d ended: code %d, information \"%s\""), e.a, e.b, e.text.c_str());
    case Event::Input:
      if (const InputEventRow* r = inputRow(e.a)) return r->describe(e.text);
      return format(_("event of source %d: %s"), e.a, e.text.c_str());
  }
  return {};
}

std::string rawEventLine(const Event& e) {
  switch (e.kind) {
    case Event::Job:
      return protocol::tokenPair(tok::kEnd, e.a, e.b);
    case Event::Error:
      return protocol::tokenPair(tok::kQryClient, e.a, e.b);
    case Event::Command:
      // The extra information is not part of this form: command 7 with code 0 and "41;0" gives
      // "<ENDCOMMAND>7-0".
      return protocol::tokenPair(tok::kEndCommand, e.a, e.b);
    case Event::Input:
      if (const InputEventRow* r = inputRow(e.a))
        return protocol::tokenText(r->code->keyword, e.text);
      return e.text;
  }
  return {};
}

Answer parseAnswer(std::string_view line) {
  // The line may still carry its line end, which is trimmed along with the blanks.
  const std::string a = trimmedLower(line);
  // "sì" in UTF-8, also with its capital letter (the ASCII folding above leaves it).
  for (const char* yes : {"s", "si", "s\xC3\xAC", "s\xC3\x8C", "y", "yes"}) {
    if (a == yes) return Answer::Continue;
  }
  if (a == "n" || a == "no") return Answer::Abort;
  return Answer::None;
}

std::string numberedName(std::string_view name, int n) {
  if (n <= 1) return std::string(name);
  const size_t dot = name.rfind('.');
  // Without a dot, npos makes the stem the whole name and the extension is empty: "plain" with 3
  // gives "plain-3". For "a.b.out" with 10 the last dot counts, giving "a.b-10.out".
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  return std::string(stem) + "-" + std::to_string(n) + std::string(extension);
}

std::optional<std::string> placeResult(const std::string& fetched, const std::string& folder,
                                       std::string_view name, bool replace) {
  if (replace) {
    const std::string path = fs::join(folder, name);
    // rename swaps the file in as one step, so the old result stays whole if the move fails. It
    // works only within one file system.
    if (::rename(fetched.c_str(), path.c_str()) != 0) return std::nullopt;
    return path;
  }
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::string path = fs::join(folder, numberedName(name, n));
    // The name is taken first, so a file that appears meanwhile is never replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a taken name is worth another number; other errors, such as a missing folder, end the
      // search with errno as open set it.
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    ::close(fd);
    // Replaces the empty file just created, which holds the name until this moment.
    if (::rename(fetched.c_str(), path.c_str()) == 0) return path;
    // unlink may change errno, and the caller needs the reason the rename failed.
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
    return std::nullopt;
  }
  // Each numbered name was taken.
  errno = EEXIST;
  return std::nullopt;
}

}  // namespace vok::cli
