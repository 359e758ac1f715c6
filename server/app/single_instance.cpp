#include "server/app/single_instance.h"

#include "platform/i18n.h"
#include "platform/window_runtime.h"

namespace vok::startup {

std::string runtimeFolderProblem() {
  const std::string folder = win::runtime::dir();
  const char* why = _("it cannot be made or used");
  switch (win::runtime::folderFault(folder)) {
    case win::runtime::Fault::None:
    case win::runtime::Fault::Missing:
      break;
    case win::runtime::Fault::NotFolder:
      why = _("it is not a folder");
      break;
    case win::runtime::Fault::OtherOwner:
      why = _("it belongs to another user");
      break;
    case win::runtime::Fault::OpenToOthers:
      why = _("other users may enter it (its mode must be 0700)");
      break;
  }
  return i18n::format(_("vokserver: the runtime folder %s cannot be used: %s\n"), folder.c_str(),
                      why);
}

SingleInstance::SingleInstance() : mutex_(sync::ProcessMutex::open(kStartUpMutexName)) {
  if (mutex_.valid()) {
    [[maybe_unused]] const bool obtained = mutex_.tryLock();
  }
}

}  // namespace vok::startup
