/*
 * Turns received bytes into a keyword and an argument, finds what a keyword stands for in a fixed
 * table, and reads number pairs. No state is kept between calls.
 */
#include "client/transport/incoming_datagram.h"

#include <cstring>

#include "platform/text.h"

namespace vok::client {

namespace {
constexpr size_t kNumberTextMax = 32;
}

std::optional<Datagram> splitDatagram(const char* bytes, size_t n) {
  if (bytes == nullptr) return std::nullopt;
  std::string_view text(bytes, std::min(n, kReceiveCapacity));
  text = text.substr(0, text.find('\0'));
  const size_t close = text.find('>');
  if (close == std::string_view::npos) return std::nullopt;
  Datagram d;
  // With "<ABC>7-2", close is 4 and the keyword is the 3 characters from index 1. A '>' at index 0
  // or 1 leaves it empty, which lookupIncoming rejects.
  if (close > 1) d.keyword = std::string(text.substr(1, close - 1));
  d.argument = std::string(text.substr(close + 1));
  return d;
}

const IncomingEntry* lookupIncoming(std::string_view keyword) {
  if (keyword.empty() || keyword.size() > kIncomingKeywordMax) return nullptr;
  for (const IncomingEntry& e : kIncoming) {
    if (e.keyword == keyword) return &e;
  }
  if (kSetJobStatusEntry.keyword == keyword) return &kSetJobStatusEntry;
  return nullptr;
}

NumberPair splitPair(std::string_view argument) {
  NumberPair p;
  const size_t dash = argument.find('-');
  const std::string_view first = argument.substr(0, dash);
  p.a = text::atol32(first.substr(0, kNumberTextMax));
  // Later dashes stay in the second part: "7--2" gives 7 and -2.
  if (dash != std::string_view::npos) p.b = text::atol32(argument.substr(dash + 1));
  return p;
}

}  // namespace vok::client
