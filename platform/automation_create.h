// Finding and creating automation classes as Windows does: HKCR\<ProgID>\CLSID names the
// class, HKCR\CLSID\{...}\InprocServer32 the shared library that implements it. The library
// is loaded once (and stays loaded) and asked for the class factory through its exported
// VokGetClassObject.
#pragma once

#include <string>
#include <string_view>

#include "platform/automation_dispatch.h"

extern "C" {
// Exported by every plugin that implements automation classes: the class factory of clsid,
// answered as interface iid (IID_IClassFactory or IID_IUnknown) with one reference.
// CLASS_E_CLASSNOTAVAILABLE for a class the plugin does not implement.
typedef int32_t (*VokGetClassObjectFn)(const vok::com::Guid* clsid, const vok::com::Guid* iid,
                                       void** out);
}

namespace vok::com {

// A class as the installation registers it under HKEY_CLASSES_ROOT: ProgID\CLSID and
// CLSID\{classId}\InprocServer32 = the library's path.
struct ClassRegistration {
  std::string_view progId;
  std::string_view classId;  // without braces
  std::string_view library;  // file name of the plugin in the installation's lib folder
};

inline constexpr const char* kClassObjectSymbol = "VokGetClassObject";

// Marks the calling thread as an automation thread (CoInitialize): S_OK the first time,
// S_FALSE when it was already marked.
HRESULT initializeThread();
void uninitializeThread();
bool threadInitialized();

// CLSIDFromProgID: CO_E_CLASSSTRING when the ProgID is not registered or its CLSID is malformed.
HRESULT clsidFromProgId(std::string_view progId, Guid* clsid);
// The library registered for clsid; REGDB_E_CLASSNOTREG when none is.
HRESULT inprocServerPath(const Guid& clsid, std::string* path);
// CoCreateInstance for an in-process class: REGDB_E_CLASSNOTREG, CO_E_DLLNOTFOUND (the library
// does not load), CO_E_ERRORINDLL (it has no VokGetClassObject), or the factory's own result.
HRESULT createInstance(const Guid& clsid, const Guid& iid, void** out);
// ProgID to a Dispatch reference.
HRESULT createObject(std::string_view progId, Ref<Dispatch>* out);

// The reason of the last failed library load on this thread (dlerror), for messages.
std::string lastLoadError();

}  // namespace vok::com
