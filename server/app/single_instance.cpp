/*
 * Tries the named mutex once, without waiting; owned() then reads its lock state.
 */
#include "server/app/single_instance.h"

namespace vok::startup {

SingleInstance::SingleInstance() : mutex_(sync::ProcessMutex::open(kStartUpMutexName)) {
  if (mutex_.valid()) {
    [[maybe_unused]] const bool obtained = mutex_.tryLock();
  }
}

}  // namespace vok::startup
