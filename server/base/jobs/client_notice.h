// Notices to one client about one job: a window message posted to a local client (through its
// outbox, outbox.h, so it keeps its place among the client's other notices), a datagram
// "<KEYWORD>%li-%li" sent to a network client. A record of no mode (the empty record of a job
// that is not in the queue) reaches nobody.
//
// Thread: any.
#pragma once

#include <netinet/in.h>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/wire/keywords.h"
#include "lib/wire/messages.h"
#include "server/base/jobs/client_record.h"

namespace vok::jobs {

// The datagram side: the server's socket of the client protocol, with its three attempts.
class DatagramPort {
 public:
  // 0 when the text went out whole; otherwise the socket's error number.
  virtual int32_t sendText(const sockaddr_in& to, std::string_view text) = 0;

 protected:
  ~DatagramPort() = default;
};

// The port notices use; none until the client protocol's socket is set up (network clients
// are then not reached). The port must outlive its use.
void setDatagramPort(DatagramPort* port);
DatagramPort* datagramPort();

struct JobNotice {
  win::UINT message;         // posted to a local client: (job id, code)
  std::string_view keyword;  // the datagram keyword of a network client
  bool logDelivery;          // an end notice logs the token that reached a network client
};

inline constexpr JobNotice kNoticeEnd{core::VOK_END, protocol::token::kEnd, true};
inline constexpr JobNotice kNoticeEndCommand{core::VOK_ENDCOMMAND, protocol::token::kEndCommand,
                                             true};
inline constexpr JobNotice kNoticeEndDirect{core::VOK_ENDDIRECT, protocol::token::kEndDirect, true};
inline constexpr JobNotice kNoticeQueryClient{core::VOK_QRYCLIENT, protocol::token::kQryClient,
                                              false};

// The datagram text: "<KEYWORD>jobId-code".
std::string noticeText(const JobNotice& notice, uint32_t jobId, int32_t code);

// Queues (local) or sends (network) the notice. True when it was queued or left; a failed datagram
// logs "Thread : %d" and " >> Error sending datagram to client : %d".
bool notifyClient(const ClientRecord& client, const JobNotice& notice, uint32_t jobId,
                  int32_t code);

}  // namespace vok::jobs
