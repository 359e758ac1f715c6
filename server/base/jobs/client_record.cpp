/*
 * Builds client records, compares them and puts them into words. The mode decides which of the
 * other fields counts, so each function looks at it before it reads window or address.
 */
#include "server/base/jobs/client_record.h"

#include <cstdio>
#include <cstring>

namespace vok::jobs {

ClientRecord localClient(uint32_t window) {
  ClientRecord r;
  r.mode = kModeLocal;
  r.window = window;
  return r;
}

ClientRecord networkClient(const sockaddr_in& address) {
  ClientRecord r;
  r.mode = kModeNetwork;
  r.address = address;
  return r;
}

bool sameClient(const ClientRecord& a, const ClientRecord& b) {
  if (a.mode != b.mode) return false;
  if (a.mode == kModeNetwork) {
    // Only port and address are compared, not the whole structure, so differences in its other
    // fields do not split one client into two.
    return a.address.sin_port == b.address.sin_port &&
           a.address.sin_addr.s_addr == b.address.sin_addr.s_addr;
  }
  if (a.mode == kModeLocal) return a.window == b.window;
  return false;
}

AddressBytes addressBytes(const sockaddr_in& address) {
  unsigned char bytes[4];
  std::memcpy(bytes, &address.sin_addr.s_addr, sizeof bytes);
  return {{bytes[0], bytes[1], bytes[2], bytes[3]}};
}

std::string clientText(const ClientRecord& client) {
  char text[64];
  if (client.mode == kModeNetwork) {
    const AddressBytes a = addressBytes(client.address);
    // The port is not converted: on a little-endian machine port 80 is stored as bytes 0, 80 and
    // shows as 20480.
    std::snprintf(text, sizeof text, "[IP],[Port] %d.%d.%d.%d , %d", a.b[0], a.b[1], a.b[2], a.b[3],
                  static_cast<int>(client.address.sin_port));
  } else {
    std::snprintf(text, sizeof text, "Handle Window: %li", static_cast<long>(client.window));
  }
  return text;
}

std::string connectionText(const ClientRecord& client) {
  return client.mode == kModeNetwork ? "LAN" : "Locale";
}

}  // namespace vok::jobs
