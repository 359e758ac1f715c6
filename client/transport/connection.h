// The control module's connection to the server: the datagram socket and its receive thread,
// the client log, the instance counter ReferenceNumber, the registration mode, the server name
// and port overrides, and the DTD path the server reported at Initialize. The listener window
// is the notices' (notices.h); the requests that travel over this connection are requests.h's.
//
// Thread: the control's thread (the thread of the process's first Initialize); at process end
// the exit helper thread, while the control's thread waits for it to finish. None of the fields
// below is touched by another thread at the same time: the receive thread reaches only the
// socket (which is safe for that, datagram_socket.h) and the handler it was started with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client/transport/client_log.h"
#include "client/transport/datagram_socket.h"

namespace vok::client {

inline constexpr std::string_view kModuleMutexName = "VOKMI.Mutext.100";
inline constexpr uint32_t kModuleMutexWaitMs = 2000;  // the instance counter's mutex

class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the client log, takes an instance number, creates the socket towards the server (the
  // overrides, else the settings) and starts the receive thread, which hands every datagram of
  // the server to onDatagram. False, with everything it made undone, when the socket or the
  // thread cannot be made. True at once while started.
  [[nodiscard]] bool start(DatagramSocket::Handler onDatagram);
  // Closes the log, forgets the DTD path, ends the receive thread and closes the socket, gives
  // the instance number back. Nothing when not started. The registration is ended before
  // (requests.h), while the socket still works.
  void stop();
  bool started() const { return started_; }

  DatagramSocket& socket() { return socket_; }
  ClientLog& log() { return log_; }

  // RegistertoVOKServer's outcome: 0 not registered, or the mode it registered in.
  int32_t registrationMode() const { return registration_; }
  void setRegistrationMode(int32_t mode) { registration_ = mode; }
  // The instance number this connection took (ReferenceNumber after its increment); 0 when
  // not started.
  int32_t referenceNumber() const { return referenceNumber_; }
  // Overrides taking effect at the next start (name: at most 127 characters; port 0: none).
  void setServerNameOverride(std::string_view name);
  void setServerPortOverride(int32_t port) { portOverride_ = port; }

  const std::string& dtdPath() const { return dtdPath_; }
  void setDtdPath(std::string_view path) { dtdPath_ = std::string(path); }

 private:
  // Instance counter under the mutex "VOKMI.Mutext.100": adds delta, answers the new value.
  static int32_t changeReferenceNumber(int32_t delta);

  bool started_ = false;         // start succeeded and stop has not run
  int32_t registration_ = 0;     // 0, kNetworkActivation or kLocalActivation
  DatagramSocket socket_;        // the socket and its receive thread
  ClientLog log_;                // the client log, open while started
  std::string dtdPath_;          // the server's DTD path (CP1252), cleared by stop
  std::string nameOverride_;     // SetCurrentServerName; empty: the RemoteHostName setting
  int32_t portOverride_ = 0;     // SetCurrentServerPort; 0: the RemotePortNumber setting
  int32_t referenceNumber_ = 0;  // the instance number taken by start
};

}  // namespace vok::client
