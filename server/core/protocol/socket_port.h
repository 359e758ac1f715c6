// The server socket as the port through which the job notices and the event forwarding reach
// network clients (three attempts per notice).
//
// Thread: any.
#pragma once

#include "server/base/jobs/client_notice.h"
#include "server/base/log/log.h"
#include "server/core/protocol/server_socket.h"

namespace vok::protocol {

class SocketPort final : public jobs::DatagramPort {
 public:
  explicit SocketPort(ServerSocket& socket) : socket_(socket) {}
  int32_t sendText(const sockaddr_in& to, std::string_view text) override {
    log::LineBatch::flushThread();  // the log says what happened before the client hears of it
    if (socket_.send(text, to)) return 0;
    const int error = socket_.lastError();
    return error != 0 ? error : -1;
  }

 private:
  ServerSocket& socket_;
};

}  // namespace vok::protocol
