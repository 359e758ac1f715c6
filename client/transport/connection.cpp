/*
 * Brings the log, the instance number and the socket up in that order, and takes them down again
 * on failure or at stop. The instance number lives in the settings, shared with other instances,
 * so a start that succeeded needs its stop to give the number back.
 */
#include "client/transport/connection.h"

#include "lib/settings/config.h"
#include "platform/sync.h"

namespace vok::client {

void Connection::setServerNameOverride(std::string_view name) {
  constexpr size_t kNameMax = 127;
  nameOverride_ = std::string(name.substr(0, kNameMax));
}

bool Connection::start(DatagramSocket::Handler onDatagram) {
  if (started_) return true;
  const std::string serverName = nameOverride_.empty() ? config::remoteHostName() : nameOverride_;
  const int32_t serverPort = portOverride_ != 0 ? portOverride_ : config::remotePortNumber();
  const int32_t localPort = config::localPortNumber();

  (void)log_.open();
  referenceNumber_ = changeReferenceNumber(+1);
  const auto undo = [this] {
    (void)changeReferenceNumber(-1);
    referenceNumber_ = 0;
    log_.close();
  };
  if (!socket_.create()) {
    undo();
    return false;
  }
  // With a local port setting of 7000 and instance number 2, the reference port is 7002.
  socket_.setReferencePort(static_cast<uint16_t>(localPort + referenceNumber_));
  socket_.setServer(serverName, static_cast<uint16_t>(serverPort));
  // Comes after setServer because the receive thread may run at once and compares senders with the
  // server address.
  if (!socket_.startReceiving(std::move(onDatagram))) {
    socket_.close();
    undo();
    return false;
  }
  started_ = true;
  log_.writef("--> Start connection. Server: %s, port %d, reference port %u", serverName.c_str(),
              serverPort, socket_.referencePort());
  return true;
}

void Connection::stop() {
  if (!started_) return;
  log_.write("--> Close connection");
  log_.close();
  started_ = false;
  dtdPath_.clear();
  socket_.close();
  (void)changeReferenceNumber(-1);
  referenceNumber_ = 0;
}

// Reading, adding and writing back belong together under the mutex: two instances that both read 2
// would both take 3.
int32_t Connection::changeReferenceNumber(int32_t delta) {
  sync::ProcessMutex mutex = sync::ProcessMutex::open(kModuleMutexName);
  const bool locked = mutex.valid() && mutex.lock(kModuleMutexWaitMs);  // goes on without it
  const int32_t n = config::referenceNumber() + delta;
  (void)config::setReferenceNumber(n);
  if (locked) mutex.unlock();
  return n;
}

}  // namespace vok::client
