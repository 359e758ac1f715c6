/*
 * Checks the table parser on a fixed text, then the port lookup on a real loopback socket that the
 * test process binds, finds among its own ports and closes again.
 */
#include "platform/udp_ports.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vok::net {
namespace {

TEST(UdpPorts, TheKernelTableIsReadByInode) {
  const std::string table =
      "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode ref pointer drops\n"
      "  405: 00000000:07D1 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000  "
      "      0 551071 2 000000005944810b 0\n"
      "  434: 0100007F:9AA4 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000  "
      "      0 523687 2 00000000c0eb2804 0\n"
      "  999: garbage\n"
      "  817: 0100007F:ZZZZ 00000000:0000 07 00000000:00000000 00:00000000 00000000 0 0 553597 2 "
      "0 0\n";
  // Hex 07D1 is 2001. The garbage line has too few fields and ZZZZ is not hexadecimal, so neither
  // leaves an entry.
  const std::map<uint64_t, uint16_t> expected{{551071, 2001}, {523687, 0x9AA4}};
  EXPECT_EQ(parseUdpTable(table), expected);
  EXPECT_TRUE(parseUdpTable("").empty());
}

TEST(UdpPorts, AProcessSeesTheSocketItBound) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the kernel picks a free one and getsockname tells which.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const uint16_t port = ntohs(a.sin_port);
  const std::optional<std::set<uint16_t>> held = boundUdpPorts(::getpid());
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->contains(port));
  ::close(fd);
  // With the descriptor closed no link names the socket's inode, so its port drops out.
  EXPECT_FALSE(boundUdpPorts(::getpid())->contains(port));
  EXPECT_EQ(boundUdpPorts(-1), std::nullopt);  // no such process
}

}  // namespace
}  // namespace vok::net
