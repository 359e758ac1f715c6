// One server per user session: the process mutex "VOKMutexStartUp1.0", held for the process's
// life (the kernel frees it when the process dies, as an abandoned mutex).
//
// Thread: the main thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/sync.h"

namespace vok::startup {

inline constexpr std::string_view kStartUpMutexName = "VOKMutexStartUp1.0";
// Message string 115 and the title of its dialog (UTF-8; shown to the operator).
inline constexpr std::string_view kSecondInstanceText =
    "Non è possibile avviare più istanze di VOK-Manager Server.";
inline constexpr std::string_view kServerTitle = "VOK-Manager Server";

// The runtime folder's fault as a line for the operator (UTF-8, the user's language), naming the
// folder and what is wrong with it.
std::string runtimeFolderProblem();

class SingleInstance {
 public:
  // Claims the mutex; owned() tells whether this process is the one server.
  SingleInstance();
  bool owned() const { return mutex_.locked(); }
  // False when the runtime folder could not be used, so nobody can be told from another server.
  bool usable() const { return mutex_.valid(); }

 private:
  sync::ProcessMutex mutex_;
};

}  // namespace vok::startup
