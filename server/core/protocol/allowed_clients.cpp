/*
 * Counts dropped datagrams in one process-wide atomic and decides, from a bounded table of address
 * ticks, which drops get a log line.
 */
#include "server/core/protocol/allowed_clients.h"

#include <arpa/inet.h>

#include <climits>

namespace vok::protocol {

std::atomic<uint64_t>& refusedDatagrams() {
  static std::atomic<uint64_t> count{0};
  return count;
}

int32_t refusedCountAnswer() {
  const uint64_t n = refusedDatagrams().load();
  // Compared before the cast: 2147483648 drops answer 2147483647, not a negative number.
  return n > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n);
}

RefusedSenders::Log RefusedSenders::refused(in_addr_t address, uint32_t now) {
  ++refusedDatagrams();
  const auto known = lastLogged_.find(address);
  if (known != lastLogged_.end()) {
    // Unsigned subtraction stays right when the tick count wraps: 0x00001000 - 0xFFFFF000 is 8192
    // ms.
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
  // Without the flag, the initial tooManyAt_ of 0 would silence the first such line at ticks below
  // an hour.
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
