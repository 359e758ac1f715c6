// The notices that reach every registered client (device events, the end of the server) and
// the end of a client's work session (KILL-SESSION to the client of the lock): copy-data to a
// local client's window (queued in its outbox, delivered by the outbox's sender: the core never
// waits on a client), a datagram "<KEYWORD>text" to a network client's address.
//
// Thread: core (the sinks and the dispatcher call it). The client list's lock is held during
// the whole walk over the clients; the job queue's lock during the session end.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/wire/event_codes.h"
#include "platform/window.h"
#include "server/base/jobs/client_list.h"
#include "server/base/jobs/job_queue.h"

namespace vok::events {

class ClientEvents {
 public:
  // A local client that does not take a direct copy-data answer within this time is skipped,
  // so a hung client cannot stop the core thread.
  static constexpr uint32_t kCopyDataTimeoutMs = 5000;

  ClientEvents(jobs::ClientList& clients, jobs::JobQueue& jobs) : clients_(clients), jobs_(jobs) {}

  // The sender of the copy-data notices (the core window). A local client dropped by its
  // outbox is removed from the client list by the core, as by VOK_UNREGCLIENT posted to it.
  void setCoreWindow(win::HWND core);
  win::HWND coreWindow() const { return core_; }

  // The event to every client of the list, in order; failures are neither logged nor retried.
  // Returns how many clients it reached (network) or was queued for (local).
  int notifyAllClients(const EventCode& event, std::string_view text);
  // SERVEREVENT END-APPSERVER to every client.
  int notifyServerEnd() { return notifyAllClients(kServerEvent, kEndAppServer); }
  // KILL-SESSION to the client of the exclusive job of lockId, which is removed from the queue;
  // nothing when there is no such job. True when the notice went out.
  bool notifySessionEnd(uint32_t lockId);

  // Copy-data of a text to one local client's window (dwData, no NUL counted), queued in its
  // outbox after the notices before it. False when the client has been dropped.
  bool queueCopyData(win::HWND window, uint32_t dwData, std::string_view text) const;
  // The same, sent at once and waited for (at most kCopyDataTimeoutMs): the answer to a request
  // the client is waiting in, which must arrive before the request returns.
  bool sendCopyData(win::HWND window, uint32_t dwData, std::string_view text) const;

 private:
  jobs::ClientList& clients_;
  jobs::JobQueue& jobs_;
  win::HWND core_ = 0;
};

}  // namespace vok::events
