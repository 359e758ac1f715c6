// Which network clients the server serves: the setting AllowedClients, a list of IPv4
// addresses ("192.168.1.20") and CIDR ranges ("192.168.1.0/24"). An empty list serves every
// client, as the original does. A datagram from any other sender is dropped before it is read:
// it gets no reply and changes nothing, and it is counted; each refused address is written to
// the server log at most once an hour.
//
// Thread: AllowedClients any (immutable once made); RefusedSenders the listener's thread;
// refusedDatagrams() any.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vok::protocol {

class AllowedClients {
 public:
  // Every client (the setting is empty).
  AllowedClients() = default;
  // From the setting's entries; an entry that is neither an address nor a range (nor exactly
  // "a.b.c.d/n" with n 0..32) is put into invalid and serves nobody. A list whose entries are
  // all invalid therefore serves no client: a mistyped setting never opens the server to all.
  static AllowedClients fromEntries(const std::vector<std::string>& entries,
                                    std::vector<std::string>* invalid);
  // A list that serves no client (a setting that cannot be read).
  static AllowedClients nobody();

  bool everyone() const { return everyone_; }
  size_t rangeCount() const { return ranges_.size(); }
  // address in network byte order. O(N): the list is short.
  bool allows(in_addr_t address) const;

 private:
  struct Range {
    uint32_t network = 0;  // host byte order, masked
    uint32_t mask = 0;     // host byte order
  };
  bool everyone_ = true;
  std::vector<Range> ranges_;
};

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
