// The client list: one record for every registered client, in registration order.
//
// Thread: any (see lockable_list.h).
#pragma once

#include <string>
#include <vector>

#include "server/base/jobs/client_record.h"
#include "server/base/jobs/lockable_list.h"

namespace vok::jobs {

// One row of the client list view.
struct ClientRow {
  std::string position;    // "%05d"
  std::string connection;  // "LAN" or "Locale"
  std::string client;      // the client text (client_record.h)
};
ClientRow clientRow(int32_t position, const ClientRecord& client);

// What a registration did.
enum class Registration {
  kAdded,          // appended at the tail
  kAlreadyListed,  // the same client is in the list: nothing changed
  kFull,           // the list holds its cap of clients: nothing changed
};

class ClientList : public LockableList<ClientRecord, sameClient> {
 public:
  // Appends the client unless it is listed already or the list holds cap clients, in one step
  // under the list's lock.
  Registration Register(const ClientRecord& client, int32_t cap);
  // Every row, read under the list's lock.
  std::vector<ClientRow> DisplayRows();
};

// The server's one client list.
ClientList& clientList();

}  // namespace vok::jobs
