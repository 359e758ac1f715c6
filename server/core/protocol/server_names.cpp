/*
 * Keeps two strings behind one mutex. Each setter and getter holds the lock only for its own
 * string, and the share paths are built from a copied host name after the lock is released.
 */
#include "server/core/protocol/server_names.h"

#include "lib/wire/tokens.h"

namespace vok::protocol {

void ServerNames::setServerName(std::string_view name) {
  std::lock_guard guard(lock_);
  serverName_ = name;
}

void ServerNames::setDtdPath(std::string_view path) {
  std::lock_guard guard(lock_);
  dtdPath_ = path;
}

std::string ServerNames::serverName() const {
  std::lock_guard guard(lock_);
  return serverName_;
}

std::string ServerNames::dtdPath() const {
  std::lock_guard guard(lock_);
  return dtdPath_;
}

std::string ServerNames::shareIn() const { return uncPath(serverName(), kShareIn); }
std::string ServerNames::shareOut() const { return uncPath(serverName(), kShareOut); }

}  // namespace vok::protocol
