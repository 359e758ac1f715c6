/*
 * Keeps borrowed pointers under one mutex: a set for the controls that exist, and a vector for the
 * active ones because their order matters. Lookups compare addresses without dereferencing them,
 * so they can be asked about a control that is already gone.
 */
#include "client/transport/control_list.h"

#include <algorithm>

namespace vok::client {

void ControlList::addLive(ModuleClient* control) {
  ScopedLock lock(mutex_);
  live_.insert(control);
}

void ControlList::removeLive(ModuleClient* control) {
  ScopedLock lock(mutex_);
  live_.erase(control);
  // Done under the same lock, so no other thread finds the control active but no longer live.
  std::erase(active_, control);
}

void ControlList::addActive(ModuleClient* control) {
  ScopedLock lock(mutex_);
  // A repeated add keeps the control's first position.
  if (std::find(active_.begin(), active_.end(), control) == active_.end())
    active_.push_back(control);
}

void ControlList::removeActive(ModuleClient* control) {
  ScopedLock lock(mutex_);
  std::erase(active_, control);
}

std::vector<ModuleClient*> ControlList::active() const {
  ScopedLock lock(mutex_);
  return active_;
}

bool ControlList::isLive(ModuleClient* control) const {
  ScopedLock lock(mutex_);
  return live_.count(control) != 0;
}

bool ControlList::isActive(ModuleClient* control) const {
  ScopedLock lock(mutex_);
  return std::find(active_.begin(), active_.end(), control) != active_.end();
}

}  // namespace vok::client
