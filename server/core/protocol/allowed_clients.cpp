/*
 * Turns the configured entries into masked address ranges, tests senders against them, and keeps
 * the process-wide count of dropped datagrams along with the decision when a drop deserves a log
 * line. Ranges are held in host byte order, while callers pass addresses in network order, as they
 * stand in a sockaddr_in. RefusedSenders raises the shared counter itself, so its caller must not
 * count the same drop again.
 */
#include "server/core/protocol/allowed_clients.h"

#include <arpa/inet.h>

#include <charconv>
#include <climits>
#include <string_view>

namespace vok::protocol {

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
  // from_chars stops at the first character that is no digit, so "2x" fails on end; it does accept
  // a minus, so "-1" is parsed and falls to the range test.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *bits);
  return error == std::errc{} && end == text.data() + text.size() && *bits >= 0 &&
         *bits <= kAddressBits;
}

// Shifting a 32-bit value by 32 is undefined, so /0 gets its mask apart; /24 shifts by 8 and gives
// 0xFFFFFF00.
uint32_t maskOf(int bits) { return bits == 0 ? 0u : ~uint32_t{0} << (kAddressBits - bits); }

}  // namespace

AllowedClients AllowedClients::fromEntries(const std::vector<std::string>& entries,
                                           std::vector<std::string>* invalid) {
  AllowedClients allowed;
  // Taken from the entries and not from ranges_, which also stays empty when each entry was
  // invalid.
  allowed.everyone_ = entries.empty();
  for (const std::string& entry : entries) {
    const std::string_view text(entry);
    const size_t slash = text.find('/');
    uint32_t address = 0;
    int bits = kAddressBits;
    const bool ok = parseAddress(text.substr(0, slash), &address) &&
                    (slash == std::string_view::npos || parseBits(text.substr(slash + 1), &bits));
    if (!ok) {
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

std::atomic<uint64_t>& refusedDatagrams() {
  static std::atomic<uint64_t> count{0};
  return count;
}

int32_t refusedCountAnswer() {
  const uint64_t n = refusedDatagrams().load();
  // Clamped before the cast, since a larger count would otherwise come out negative.
  return n > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n);
}

RefusedSenders::Log RefusedSenders::refused(in_addr_t address, uint32_t now) {
  ++refusedDatagrams();
  const auto known = lastLogged_.find(address);
  if (known != lastLogged_.end()) {
    // Unsigned subtraction gives the right distance even when the tick count has wrapped in
    // between.
    if (now - known->second < kLogIntervalMs) return Log::Nothing;
    known->second = now;
    return Log::Sender;
  }
  if (lastLogged_.size() >= kRemembered) {
    // Forget the senders whose hour has passed; O(N) only when the table is full.
    std::erase_if(lastLogged_, [now](const auto& e) { return now - e.second >= kLogIntervalMs; });
  }
  if (lastLogged_.size() < kRemembered) {
    lastLogged_.emplace(address, now);
    return Log::Sender;
  }
  // The flag is needed because tooManyAt_ starts at 0, which is also a valid tick.
  if (tooManyLogged_ && now - tooManyAt_ < kLogIntervalMs) return Log::Nothing;
  tooManyLogged_ = true;
  tooManyAt_ = now;
  return Log::TooMany;
}

std::string dottedAddress(in_addr_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace vok::protocol
