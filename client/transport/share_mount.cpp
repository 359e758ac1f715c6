/*
 * Turns a network share path into the path of its mount on this PC: the host part gives way to the
 * mount folder, and the rest follows with '/' separators.
 */
#include "client/transport/share_mount.h"

namespace vok::client {

namespace {
bool isSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

std::string localPathOfShare(std::string_view uncPath, std::string_view shareMount) {
  if (uncPath.size() < 3 || !isSeparator(uncPath[0]) || !isSeparator(uncPath[1])) {
    return std::string(uncPath);
  }
  std::string_view rest = uncPath.substr(2);
  size_t hostEnd = 0;
  while (hostEnd < rest.size() && !isSeparator(rest[hostEnd])) ++hostEnd;
  const std::string_view host = rest.substr(0, hostEnd);
  rest = rest.substr(hostEnd);  // "\SHARE\rest", or empty

  // For "\\SRV\VOKIN" host is "SRV" and rest "\VOKIN": without a setting that gives
  // "/mnt/SRV/VOKIN", with "/m" it gives "/m/VOKIN".
  std::string out = shareMount.empty() ? "/mnt/" + std::string(host) : std::string(shareMount);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  for (char c : rest) out += isSeparator(c) ? '/' : c;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace vok::client
