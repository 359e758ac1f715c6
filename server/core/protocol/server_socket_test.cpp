/*
 * Runs ServerSocket against real UDP sockets on this machine. Servers that must start bind to port
 * 0 to avoid clashes, clients learn the chosen port from boundAddress(), and replies go to the
 * address that receive() reported.
 */
#include "server/core/protocol/server_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/clock.h"

namespace vok::protocol {
namespace {

// A client socket on loopback, as a network client of the tests is.
struct Client {
  Client() {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // Two seconds at most for recv(), so a lost reply shows as an empty string and a failed
    // comparison instead of a hang.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Client() { ::close(fd); }
  void sendTo(const ServerSocket& s, const std::string& text) const {
    sockaddr_in to = s.boundAddress();
    // The any address is a place to bind, not a destination; a server bound to it is reached
    // through loopback.
    if (to.sin_addr.s_addr == htonl(INADDR_ANY)) to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  std::string receive() const {
    char buf[2048];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  int fd;
  sockaddr_in addr{};
};

// A numeric address needs no name lookup and this one is not loopback, so it comes back unchanged;
// the other three names fall back to any address.
TEST(ServerBindAddress, LoopbackAndUnknownNamesBindToAnyAddress) {
  EXPECT_EQ(serverBindAddress("localhost"), htonl(INADDR_ANY));
  EXPECT_EQ(serverBindAddress(""), htonl(INADDR_ANY));
  EXPECT_EQ(serverBindAddress("no-such-host.invalid"), htonl(INADDR_ANY));
  EXPECT_EQ(serverBindAddress("10.1.2.3"), inet_addr("10.1.2.3"));
}

TEST(ServerSocket, ReceivesCutDatagramsAndSendsNotices) {
  ServerSocket server;
  server.setPort(0);  // any free port
  ASSERT_TRUE(server.start());
  Client client;

  client.sendTo(server, "<FILE>" + std::string(1000, 'x'));
  char buf[256];
  sockaddr_in from{};
  const long n = server.receive(buf, sizeof buf, &from, 2000);
  // 6 + 1000 bytes were sent; receive() reports the 256 kept, not the 1006 that arrived.
  EXPECT_EQ(n, 256);
  EXPECT_EQ(from.sin_port, client.addr.sin_port);

  // The rest of the long datagram is gone: the next one is read whole.
  client.sendTo(server, "<LOCK>");
  EXPECT_EQ(server.receive(buf, sizeof buf, &from, 2000), 6);
  EXPECT_EQ(std::string(buf, 6), "<LOCK>");

  EXPECT_TRUE(server.send("<LOCKSTS>17", from));
  EXPECT_EQ(client.receive(), "<LOCKSTS>17");
  server.sendOnce("<REGSTS>1", from);
  EXPECT_EQ(client.receive(), "<REGSTS>1");

  EXPECT_EQ(server.receive(buf, sizeof buf, &from, 20), 0);  // nothing there: time-out
}

TEST(ServerSocket, StopEndsAWaitingReceive) {
  ServerSocket server;
  server.setPort(0);
  ASSERT_TRUE(server.start());
  long result = 1;
  std::thread listener([&] {
    char buf[256];
    sockaddr_in from{};
    result = server.receive(buf, sizeof buf, &from, 10000);
  });
  // Gives the listener time to enter poll(); were stop() to come first, receive() would return -1
  // without waiting and the wake would go untested.
  clock::sleepMs(50);
  const uint32_t start = clock::tickCount();
  server.stop();
  listener.join();
  EXPECT_EQ(result, -1);
  // Well under the 10000 ms time-out, so the wait was ended by stop() and not by its limit.
  EXPECT_LT(clock::ticksSince(start), 5000u);
}

TEST(ServerSocket, SendFailsAfterThreeAttemptsWithTheErrorKept) {
  ServerSocket server;
  server.setPort(0);
  ASSERT_TRUE(server.start());
  sockaddr_in nowhere{};
  nowhere.sin_family = AF_INET;
  nowhere.sin_port = htons(9);
  nowhere.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A datagram larger than UDP allows never goes out.
  EXPECT_FALSE(server.send(std::string(70000, 'x'), nowhere));
  EXPECT_NE(server.lastError(), 0);

  // Without start() there is no descriptor, so send() leaves its loop at once with EBADF.
  ServerSocket never;
  EXPECT_FALSE(never.send("<END>1-0", nowhere));
}

TEST(ServerSocket, SecondBindToTheSamePortFails) {
  ServerSocket first;
  first.setPort(0);
  ASSERT_TRUE(first.start());
  ServerSocket second;
  second.setPort(ntohs(first.boundAddress().sin_port));
  EXPECT_FALSE(second.start());
  EXPECT_TRUE(second.valid());  // made but not bound: the listener still runs on it
  EXPECT_NE(second.lastError(), 0);
}

}  // namespace
}  // namespace vok::protocol
