#include "server/base/jobs/client_notice.h"

#include <atomic>
#include <cstdio>

#include "server/base/jobs/outbox.h"
#include "server/base/log/log.h"

namespace vok::jobs {

namespace {
std::atomic<DatagramPort*> gPort{nullptr};
}  // namespace

void setDatagramPort(DatagramPort* port) { gPort.store(port); }
DatagramPort* datagramPort() { return gPort.load(); }

std::string noticeText(const JobNotice& notice, uint32_t jobId, int32_t code) {
  char text[96];
  // The precision bounds the keyword, since a string_view need not end in a zero. The id is
  // printed signed: 0xFFFFFFFF gives -1.
  std::snprintf(text, sizeof text, "<%.*s>%li-%li", static_cast<int>(notice.keyword.size()),
                notice.keyword.data(), static_cast<long>(static_cast<int32_t>(jobId)),
                static_cast<long>(code));
  return text;
}

bool notifyClient(const ClientRecord& client, const JobNotice& notice, uint32_t jobId,
                  int32_t code) {
  // The log says what happened before the client hears of it.
  log::LineBatch::flushThread();
  if (client.mode == kModeLocal) {
    return outboxes().post(client.window, notice.message, jobId, code);
  }
  if (client.mode != kModeNetwork) return false;
  const std::string text = noticeText(notice, jobId, code);
  DatagramPort* port = datagramPort();
  const int32_t error = port ? port->sendText(client.address, text) : -1;
  if (error != 0) {
    log::WriteLogF(log::kLevelRequest, "Thread : %d", static_cast<int>(jobId));
    log::WriteLogF(log::kLevelRequest, " >> Error sending datagram to client : %d", error);
    return false;
  }
  if (notice.logDelivery) {
    log::WriteLogF(log::kLevelRequest, "Token inviato al client remoto: %s", text.c_str());
  }
  return true;
}

}  // namespace vok::jobs
