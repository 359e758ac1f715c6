// The names the server gives its clients for its exchange folders and its job DTD: the server's
// host name (ServerName), the share names of IN and OUT, and the DTD path as seen on the server.
// Set during the core start-up, read by the datagram listener and the dispatcher.
//
// Thread: any.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace vok::protocol {

inline constexpr std::string_view kShareIn = "VOKIN";
inline constexpr std::string_view kShareOut = "VOKOUT";

class ServerNames {
 public:
  void setServerName(std::string_view name);
  void setDtdPath(std::string_view path);
  std::string serverName() const;
  std::string dtdPath() const;
  // "\\server\VOKIN" and "\\server\VOKOUT": the shares as a client on another PC names them.
  std::string shareIn() const;
  std::string shareOut() const;

 private:
  mutable std::mutex lock_;
  std::string serverName_;
  std::string dtdPath_;
};

}  // namespace vok::protocol
