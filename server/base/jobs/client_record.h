// The client record: who started a job or registered for events. Copied by value into job
// records and the client list (24 bytes).
#pragma once

#include <netinet/in.h>
#include <cstdint>
#include <string>

namespace vok::jobs {

inline constexpr uint32_t kModeNone = 0;
inline constexpr uint32_t kModeNetwork = 1;  // reached by datagrams at its address
inline constexpr uint32_t kModeLocal = 2;    // reached by window messages at its window

struct ClientRecord {
  uint32_t mode = kModeNone;  // how the client is reached: kModeNetwork, kModeLocal, or none
  uint32_t window = 0;        // local mode: the client's window; 0 otherwise
  sockaddr_in address{};      // network mode: IPv4, port in network byte order; zero otherwise
};
static_assert(sizeof(ClientRecord) == 24, "a client record is 24 bytes");

ClientRecord localClient(uint32_t window);
ClientRecord networkClient(const sockaddr_in& address);

// Two network records with the same port and IPv4 address, or two local records with the same
// window. Records of any other mode are never the same client, not even as themselves.
bool sameClient(const ClientRecord& a, const ClientRecord& b);

// The four address bytes in the order they are stored.
struct AddressBytes {
  int b[4];  // the IPv4 address, first byte first
};
AddressBytes addressBytes(const sockaddr_in& address);

// The client text of the client list view: "Handle Window: %li" for a local client,
// "[IP],[Port] %d.%d.%d.%d , %d" for a network one (the port as stored, network byte order).
std::string clientText(const ClientRecord& client);
// "LAN" for a network client, "Locale" otherwise.
std::string connectionText(const ClientRecord& client);

}  // namespace vok::jobs
