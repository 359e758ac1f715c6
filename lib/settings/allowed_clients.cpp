#include "lib/settings/allowed_clients.h"

#include <arpa/inet.h>

#include <charconv>

namespace vok::config {

namespace {

constexpr int kAddressBits = 32;

// "a.b.c.d" in strict dotted form (inet_pton: four decimal parts, no abbreviations).
bool parseAddress(std::string_view text, uint32_t* hostOrder) {
  const std::string copy(text);
  in_addr a{};
  if (::inet_pton(AF_INET, copy.c_str(), &a) != 1) return false;
  *hostOrder = ntohl(a.s_addr);
  return true;
}

bool parseBits(std::string_view text, int* bits) {
  if (text.empty() || text.size() > 2) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *bits);
  return error == std::errc{} && end == text.data() + text.size() && *bits >= 0 &&
         *bits <= kAddressBits;
}

uint32_t maskOf(int bits) { return bits == 0 ? 0u : ~uint32_t{0} << (kAddressBits - bits); }

// The entry's address and prefix length; false when it is neither an address nor a range.
bool parseEntry(std::string_view text, uint32_t* address, int* bits) {
  const size_t slash = text.find('/');
  *bits = kAddressBits;
  return parseAddress(text.substr(0, slash), address) &&
         (slash == std::string_view::npos || parseBits(text.substr(slash + 1), bits));
}

}  // namespace

bool isAllowedClientEntry(std::string_view entry) {
  uint32_t address = 0;
  int bits = 0;
  return parseEntry(entry, &address, &bits);
}

AllowedClients AllowedClients::fromEntries(const std::vector<std::string>& entries,
                                           std::vector<std::string>* invalid) {
  AllowedClients allowed;
  allowed.everyone_ = entries.empty();
  for (const std::string& entry : entries) {
    uint32_t address = 0;
    int bits = 0;
    if (!parseEntry(entry, &address, &bits)) {
      if (invalid != nullptr) invalid->push_back(entry);
      continue;
    }
    const uint32_t mask = maskOf(bits);
    allowed.ranges_.push_back(Range{address & mask, mask});
  }
  return allowed;
}

AllowedClients AllowedClients::nobody() {
  AllowedClients none;
  none.everyone_ = false;
  return none;
}

bool AllowedClients::allows(in_addr_t address) const {
  if (everyone_) return true;
  const uint32_t host = ntohl(address);
  for (const Range& r : ranges_) {
    if ((host & r.mask) == r.network) return true;
  }
  return false;
}

}  // namespace vok::config
