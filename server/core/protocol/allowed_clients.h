// Which network clients the server serves: the setting AllowedClients (parsed in lib/settings,
// where the settings pages check it too). A datagram from any other sender is dropped before it
// is read: it gets no reply and changes nothing, and it is counted; each refused address is
// written to the server log at most once an hour.
//
// Thread: RefusedSenders the listener's thread; refusedDatagrams() any.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/settings/allowed_clients.h"

namespace vok::protocol {

// The setting's list (lib/settings), as the listener checks its senders.
using config::AllowedClients;

// The datagrams dropped since the server started (the check window's VOK_GETREFUSED, the
// GETREFUSED datagram, the main window).
std::atomic<uint64_t>& refusedDatagrams();
// The count as the answers carry it: a 32-bit number, held at its largest value.
int32_t refusedCountAnswer();

// The listener's record of refused senders: counts every drop and says when a sender is to be
// written to the log (the first time, then again once an hour has passed). At most kRemembered
// addresses are remembered; past that, new addresses are counted but not written one by one,
// and the log says so once an hour (a flood of forged senders cannot flood the log).
class RefusedSenders {
 public:
  static constexpr uint32_t kLogIntervalMs = 3600 * 1000;
  static constexpr size_t kRemembered = 1024;

  enum class Log { Sender, TooMany, Nothing };
  // One refused datagram from address (network order) at the tick count now.
  Log refused(in_addr_t address, uint32_t now);

 private:
  std::unordered_map<in_addr_t, uint32_t> lastLogged_;  // address -> tick of its last log line
  bool tooManyLogged_ = false;
  uint32_t tooManyAt_ = 0;
};

// "a.b.c.d" of an address in network byte order.
std::string dottedAddress(in_addr_t address);

}  // namespace vok::protocol
