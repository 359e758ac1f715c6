// The controls of the process: every control that exists (live) and the active ones (those
// whose Initialize succeeded), in the order they were initialised. A notice reaches a control
// only while it is live; input events reach the active ones.
//
// Thread: any (its own lock; no call runs a control's code while holding it).
#pragma once

#include <set>
#include <vector>

#include "platform/annotated_mutex.h"

namespace vok::client {

class ModuleClient;

class ControlList {
 public:
  void addLive(ModuleClient* control) VOK_EXCLUDES(mutex_);
  // The control goes away: it leaves both lists.
  void removeLive(ModuleClient* control) VOK_EXCLUDES(mutex_);
  void addActive(ModuleClient* control) VOK_EXCLUDES(mutex_);
  void removeActive(ModuleClient* control) VOK_EXCLUDES(mutex_);
  // A copy of the active controls, in the order they were initialised.
  std::vector<ModuleClient*> active() const VOK_EXCLUDES(mutex_);
  bool isLive(ModuleClient* control) const VOK_EXCLUDES(mutex_);
  // O(N) in the active controls: a process has a few.
  bool isActive(ModuleClient* control) const VOK_EXCLUDES(mutex_);

 private:
  mutable Mutex mutex_;
  std::vector<ModuleClient*> active_ VOK_GUARDED_BY(mutex_);  // not owned
  std::set<ModuleClient*> live_ VOK_GUARDED_BY(mutex_);       // not owned
};

}  // namespace vok::client
