/*
 * Registration with the server and the time-out of a command line. The mode kept in the connection
 * links the two registration calls: it is set after a non-zero answer, decides the path the
 * unregister request takes, and is then cleared.
 */
#include "client/transport/requests.h"

namespace vok::client {

bool Requests::registerToServer(int32_t mode) {
  ClientLog& log = connection_.log();
  log.write("-->RegistertoVOKServer()");
  // Any recorded mode ends the call here, even one that differs from the mode asked for.
  if (connection_.registrationMode() != 0) {
    log.write("-->RegistertoVOKServer() return 1");
    return true;
  }
  RequestArgs args;
  int32_t answer = 0;
  if (mode == kLocalActivation) {
    // No core window: the send fails and the answer is 0.
    answer = runLocal(nullptr, win::FindWindow(core::kCoreWindowClass, nullptr), Request::RegClient,
                      args);
  } else if (mode == kNetworkActivation) {
    answer = runRemote(nullptr, Request::RegClient, args);
  }
  // A mode that is neither local nor network sends nothing and also ends here with 0.
  if (answer == 0) {
    log.write("-->RegistertoVOKServer() return 0");
    return false;
  }
  connection_.setRegistrationMode(mode);
  log.write("-->RegistertoVOKServer() return 1");
  return true;
}

void Requests::unregister() {
  // Unregistered the way it registered, so the server drops the right client record.
  RequestArgs args;
  const int32_t mode = connection_.registrationMode();
  if (mode == kLocalActivation) {
    if (const win::HWND core = win::FindWindow(core::kCoreWindowClass, nullptr))
      (void)runLocal(nullptr, core, Request::UnregClient, args);
  } else if (mode == kNetworkActivation && connection_.socket().valid()) {
    (void)runRemote(nullptr, Request::UnregClient, args);
  }
  connection_.setRegistrationMode(0);
}

uint32_t Requests::commandTimeoutMs(std::string_view line, uint32_t added) const {
  constexpr size_t kTimeoutLineMax = 511;
  const std::string cut(line.substr(0, kTimeoutLineMax));
  const uint64_t base = commands_.empty() ? 0 : GetTimeOutForCommand(commands_.data(), cut.c_str());
  // Computed in 64 bits so the product cannot wrap. With M = 3, base 5000 and added 5000 give
  // 20000. The cap keeps a huge total finite, as kInfinite itself would wait forever.
  const uint64_t total = base * multiplier_ + added;
  return total >= win::kInfinite ? win::kInfinite - 1 : static_cast<uint32_t>(total);
}

}  // namespace vok::client
