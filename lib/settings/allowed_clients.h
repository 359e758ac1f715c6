// The setting AllowedClients read as a list of IPv4 addresses ("192.168.1.20") and CIDR ranges
// ("192.168.1.0/24"): the server's check of a datagram's sender, and the settings pages' check
// of what the operator typed. An empty list serves every client, as the original does.
//
// Thread: any (immutable once made).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vok::config {

// True for exactly "a.b.c.d" (four decimal parts) or "a.b.c.d/n" with n 0..32.
bool isAllowedClientEntry(std::string_view entry);

class AllowedClients {
 public:
  // Every client (the setting is empty).
  AllowedClients() = default;
  // From the setting's entries; an entry that is not isAllowedClientEntry is put into invalid
  // and serves nobody. A list whose entries are all invalid therefore serves no client: a
  // mistyped setting never opens the server to all.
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

}  // namespace vok::config
