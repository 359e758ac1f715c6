/*
 * Turns the kernel's UDP table into a map from socket inode to local port, then walks the links in
 * the process's descriptor folder and keeps the ports whose inode one of them names. The
 * descriptors narrow the answer to one process, because the table covers its whole network
 * namespace. An unreadable table or folder gives nullopt, while a process without such sockets
 * gives an empty set.
 */
#include "platform/udp_ports.h"

#include <unistd.h>

#include <charconv>
#include <string>
#include <vector>

#include "platform/files.h"

namespace vok::net {

namespace {

constexpr std::string_view kSocketLinkPrefix = "socket:[";
constexpr size_t kLocalAddressField = 1;  // "0100007F:07D1"
constexpr size_t kInodeField = 9;

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Succeeds only when the number fills the whole text: "07D1" in base 16 gives 2001, while an empty
// text, trailing characters or a value too big for T fail.
template <typename T>
bool parseWhole(std::string_view s, T& value, int base) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::map<uint64_t, uint16_t> parseUdpTable(std::string_view table) {
  std::map<uint64_t, uint16_t> out;
  bool heading = true;
  while (!table.empty()) {
    const size_t eol = table.find('\n');
    const std::string_view line = table.substr(0, eol);
    // A last line without a newline leaves nothing behind, which ends the loop.
    table = eol == std::string_view::npos ? std::string_view() : table.substr(eol + 1);
    if (heading) {
      heading = false;
      continue;
    }
    const std::vector<std::string_view> f = fields(line);
    if (f.size() <= kInodeField) continue;
    const std::string_view local = f[kLocalAddressField];
    const size_t colon = local.find(':');
    uint16_t port = 0;
    uint64_t inode = 0;
    if (colon == std::string_view::npos || !parseWhole(local.substr(colon + 1), port, 16) ||
        !parseWhole(f[kInodeField], inode, 10) || inode == 0) {
      continue;
    }
    out[inode] = port;
  }
  return out;
}

std::optional<std::set<uint16_t>> boundUdpPorts(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string table;
  if (!fs::readFile(proc + "/net/udp", table)) return std::nullopt;
  const std::map<uint64_t, uint16_t> sockets = parseUdpTable(table);
  const std::string fdDir = proc + "/fd";
  // Checked before listing, so that a refused folder is not taken for one without sockets.
  if (::access(fdDir.c_str(), R_OK | X_OK) != 0) return std::nullopt;
  std::set<uint16_t> ports;
  // O(descriptors of the process), a few dozen for the server.
  for (const std::string& name : fs::listDir(fdDir)) {
    char target[64] = {};
    const std::string link = fdDir + "/" + name;
    // readlink writes no NUL, so the view takes its length from n; a descriptor closed since the
    // listing is skipped.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string_view t(target, static_cast<size_t>(n));
    if (!t.starts_with(kSocketLinkPrefix) || !t.ends_with(']')) continue;
    t = t.substr(kSocketLinkPrefix.size(), t.size() - kSocketLinkPrefix.size() - 1);
    uint64_t inode = 0;
    if (!parseWhole(t, inode, 10)) continue;
    if (const auto it = sockets.find(inode); it != sockets.end()) ports.insert(it->second);
  }
  return ports;
}

}  // namespace vok::net
