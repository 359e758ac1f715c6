/*
 * Turns the component list file and the message file into what the monitor and the start-up report
 * display. The names read by componentNames are passed to tilesFor, where a name's position is its
 * control number and the last name is the listener. startUpMessage works on its own and extracts
 * one status's block of text from the message file.
 */
#include "server/ui/components.h"

#include <algorithm>
#include <cstdio>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "server/ui/strings.h"

namespace vok::ui {

namespace {
constexpr const char* kCountSection = "COMPONENT";
constexpr const char* kCountKey = "NUMBER";
constexpr const char* kNameSection = "NAME";
constexpr const char* kNameKey = "CpName%d";
constexpr size_t kLineMax = 255;
constexpr size_t kMessageMax = 2048;
constexpr const char* kBlockEnd = "//END";
constexpr const char* kBlockStart = "//MSG%d";
}  // namespace

std::vector<std::string> componentNames(const std::string& listFile) {
  std::vector<std::string> names;
  if (listFile.empty() || !fs::exists(listFile)) return names;
  const int count = profile::getInt(listFile, kCountSection, kCountKey, 0);
  for (int i = 0; i < count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, kNameKey, i);
    // A missing key gives an empty name that still takes its place, because dropping it would
    // shift the control numbers of all later names.
    std::string name = profile::getString(listFile, kNameSection, key, "");
    // Cut before the conversion, while one byte is one character; cutting UTF-8 could split a
    // character.
    if (name.size() > kTileNameMax) name.resize(kTileNameMax);
    names.push_back(text::cp1252ToUtf8(name));
  }
  return names;
}

std::vector<Tile> tilesFor(const std::vector<std::string>& names) {
  std::vector<Tile> tiles;
  if (names.empty()) return tiles;
  const int listener = static_cast<int>(names.size()) - 1;
  for (const int control : kTileOrder) {
    const int clamped = std::min(control, kLastControl);
    // With four names the listener is index 3, so only controls 1 and 2 get tiles and the listener
    // becomes the third. A single name gives no tiles at all.
    if (clamped < listener) tiles.push_back({names[static_cast<size_t>(clamped)], clamped});
  }
  if (listener > 0) tiles.push_back({names[static_cast<size_t>(listener)], kNoControl});
  return tiles;
}

std::string startUpMessage(const std::string& messageFile, int32_t status) {
  std::string data;
  if (!fs::readFile(messageFile, data)) {
    char missing[128];
    std::snprintf(missing, sizeof missing, txt::kReportMissingMessage, static_cast<int>(status));
    return text::ansi(missing);
  }
  char start[32];
  std::snprintf(start, sizeof start, kBlockStart, static_cast<int>(status));
  std::string out;
  bool inBlock = false;
  size_t from = 0;
  while (from < data.size()) {
    size_t end = data.find('\n', from);
    // The last line may lack a line feed; from then moves past the end and the loop stops.
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(from, end - from);
    from = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!inBlock) {
      // "//MSG1" must not take the line "//MSG12": the number ends the marker.
      const size_t at = line.find(start);
      const size_t after =
          at == std::string::npos ? at : at + std::char_traits<char>::length(start);
      // Other text may follow the number on the marker line, but it is not part of the message.
      inBlock = at != std::string::npos &&
                (after >= line.size() || line[after] < '0' || line[after] > '9');
      continue;
    }
    if (line.find(kBlockEnd) != std::string::npos) break;
    if (line.size() > kLineMax) line.resize(kLineMax);
    // Blank lines at the start of a block vanish, since nothing has been collected yet; later ones
    // are kept.
    if (!out.empty()) out += "\r\n";
    out += line;
    if (out.size() >= kMessageMax) {
      out.resize(kMessageMax);
      break;
    }
  }
  // Empty when the file has no block for the status.
  return out;
}

}  // namespace vok::ui
