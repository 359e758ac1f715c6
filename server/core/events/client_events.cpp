/*
 * Gives each event one of two forms: the bare text with its numeric dwData as copy-data for a
 * local window, or a datagram with the keyword in front for a network address. The broadcast takes
 * its recipients from the client list, while the session end takes its one recipient from the job
 * it pulls out of the queue. setCoreWindow has to come before any copy-data, because core_ is
 * named as the sender and starts at 0.
 */
#include "server/core/events/client_events.h"

#include <memory>
#include <string>

#include "lib/wire/messages.h"
#include "server/base/jobs/client_notice.h"
#include "server/base/jobs/outbox.h"
#include "server/base/log/log.h"

namespace vok::events {
namespace {

// Keyword "KEYEVENT" with text "3" gives "<KEYEVENT>3"; an empty text leaves just the bracketed
// keyword.
std::string datagramOf(const EventCode& event, std::string_view text) {
  std::string d = "<";
  d += event.keyword;
  d += '>';
  d += text;
  return d;
}

bool sendDatagram(const sockaddr_in& to, std::string_view text) {
  // Without a port the send counts as failed; sendText reports success as 0.
  jobs::DatagramPort* port = jobs::datagramPort();
  return port != nullptr && port->sendText(to, text) == 0;
}

}  // namespace

bool ClientEvents::sendCopyData(win::HWND window, uint32_t dwData, std::string_view text) const {
  win::COPYDATASTRUCT cds;
  cds.dwData = dwData;
  cds.cbData = static_cast<uint32_t>(text.size());
  cds.lpData = text.data();
  win::LRESULT result = 0;
  // Nonzero means the window handled the message in time; its own answer lands in result and is
  // not looked at.
  return win::SendMessageTimeout(window, win::WM_COPYDATA, core_,
                                 static_cast<win::LPARAM>(reinterpret_cast<intptr_t>(&cds)),
                                 win::SMTO_NORMAL, kCopyDataTimeoutMs, &result) != 0;
}

void ClientEvents::setCoreWindow(win::HWND coreWindow) {
  core_ = coreWindow;
  // The handler captures the window handle by value, so it does not depend on this object. Posting
  // returns at once: the removal happens when the core window handles the message, not inside the
  // outbox's call.
  jobs::outboxes().setDropHandler([coreWindow](win::HWND window) {
    win::PostMessage(coreWindow, core::VOK_UNREGCLIENT, window, jobs::kModeLocal);
  });
}

bool ClientEvents::queueCopyData(win::HWND window, uint32_t dwData, std::string_view text) const {
  return jobs::outboxes().copyData(window, core_, dwData, text);
}

int ClientEvents::notifyAllClients(const EventCode& event, std::string_view text) {
  // Built once, before the lock is taken, and shared by all network clients.
  const std::string datagram = datagramOf(event, text);
  int reached = 0;
  jobs::ListLock<jobs::ClientList> hold(clients_);
  for (int32_t i = 1; i <= clients_.Count(); ++i) {
    const jobs::ClientRecord client = *clients_.GetAt(i);  // 1..Count under the lock: a hit
    bool sent = false;
    // A client with neither mode is passed over and not counted.
    if (client.mode == jobs::kModeNetwork) sent = sendDatagram(client.address, datagram);
    if (client.mode == jobs::kModeLocal) sent = queueCopyData(client.window, event.dwData, text);
    if (sent) ++reached;
  }
  return reached;
}

bool ClientEvents::notifySessionEnd(uint32_t lockId) {
  jobs::ListLock<jobs::JobQueue> hold(jobs_);
  // Positions start at 1, so 0 is free to mean that no job has this id.
  const int32_t position = jobs_.FindId(lockId);
  if (position == 0) return false;
  // The job leaves the queue before the notice is tried, so a failed send does not bring it back.
  // The local pointer keeps the record alive for the client reference below.
  const std::unique_ptr<jobs::JobRecord> job = jobs_.RemoveAt(position);
  const jobs::ClientRecord& client = job->client;
  if (client.mode == jobs::kModeNetwork) {
    const bool sent = sendDatagram(client.address, datagramOf(kServerEvent, kKillSession));
    const jobs::AddressBytes a = jobs::addressBytes(client.address);
    log::WriteLogF(log::kLevelRequest,
                   ">>NotifyTerminateSession WorkLockID: %x, IP address: %d.%d.%d.%d", lockId,
                   a.b[0], a.b[1], a.b[2], a.b[3]);
    return sent;
  }
  if (client.mode == jobs::kModeLocal) {
    const bool sent = queueCopyData(client.window, kServerEvent.dwData, kKillSession);
    log::WriteLogF(log::kLevelRequest, ">>NotifyTerminateSession WorkLockID: %x, window: %ld",
                   lockId, static_cast<long>(client.window));
    return sent;
  }
  // The mode is neither network nor local: the job is gone, but no notice went out.
  return false;
}

}  // namespace vok::events
