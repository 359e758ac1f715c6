// Which IPv4 UDP ports a process has bound, as the kernel shows them (/proc/<pid>/net/udp and
// the process's descriptors): a server tells whether its own datagram socket got its port, and
// a tool tells whether the server it found holds the port of its settings.
//
// Thread: any.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace vok::net {

// The local ports of the IPv4 UDP sockets that process pid holds; nullopt when its descriptors
// cannot be read (no such process, or another user's).
std::optional<std::set<uint16_t>> boundUdpPorts(pid_t pid);

// The local port of each socket of a /proc/<pid>/net/udp text, by socket inode (the heading
// line and lines that do not parse are skipped).
std::map<uint64_t, uint16_t> parseUdpTable(std::string_view table);

}  // namespace vok::net
