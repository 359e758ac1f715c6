// One server per user session: the process mutex "VOKMutexStartUp1.0", held for the process's
// life (the kernel frees it when the process dies, as an abandoned mutex).
//
// Thread: the main thread.
#pragma once

#include <string_view>

#include "platform/sync.h"

namespace vok::startup {

inline constexpr std::string_view kStartUpMutexName = "VOKMutexStartUp1.0";
// Message string 115 and the title of its dialog (UTF-8; shown to the operator).
inline constexpr std::string_view kSecondInstanceText =
    "Non è possibile avviare più istanze di VOK-Manager Server.";
inline constexpr std::string_view kServerTitle = "VOK-Manager Server";

class SingleInstance {
 public:
  // Claims the mutex; owned() tells whether this process is the one server.
  SingleInstance();
  bool owned() const { return mutex_.locked(); }

 private:
  sync::ProcessMutex mutex_;
};

}  // namespace vok::startup
