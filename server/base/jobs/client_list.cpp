/*
 * Registers clients and renders them as text rows, each time under one hold of the list's lock, so
 * a check and the append after it see the same list.
 */
#include "server/base/jobs/client_list.h"

#include <cstdio>

namespace vok::jobs {

ClientRow clientRow(int32_t position, const ClientRecord& client) {
  char number[16];
  std::snprintf(number, sizeof number, "%05d", static_cast<int>(position));
  return {number, connectionText(client), clientText(client)};
}

Registration ClientList::Register(const ClientRecord& client, int32_t cap) {
  ListLock guard(*this);
  // Looked up before the cap, so a listed client gets kAlreadyListed even from a full list.
  if (Find(client) != 0) return Registration::kAlreadyListed;
  if (Count() >= cap) return Registration::kFull;
  Add(client);
  return Registration::kAdded;
}

std::vector<ClientRow> ClientList::DisplayRows() {
  ListLock guard(*this);
  std::vector<ClientRow> rows;
  int32_t position = 0;
  for (const auto& entry : entries()) rows.push_back(clientRow(++position, *entry));
  return rows;
}

ClientList& clientList() {
  static ClientList list;
  return list;
}

}  // namespace vok::jobs
