/*
 * Turns a ProgID or CLSID into a live object. createObject looks up the CLSID, then createInstance
 * finds the library path in the registry, loads the library through a process-wide cache, resolves
 * its entry point and has the class factory make the object. The first step that fails ends the
 * chain with its HRESULT. The thread mark and the load error text are kept per thread, and
 * creation does not test the mark.
 */
#include "platform/automation_create.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/registry.h"

namespace vok::com {

namespace {

// A flag, not a count: one uninitializeThread clears it however often initializeThread was called.
thread_local bool tThreadInitialized = false;
// Written only when a load or symbol lookup fails and not cleared on success, so it is meaningful
// only right after CO_E_DLLNOTFOUND or CO_E_ERRORINDLL.
thread_local std::string tLastLoadError;

// Loaded libraries by path; they stay loaded for the life of the process, as objects they
// created may still be alive anywhere.
struct LibraryCache {
  std::mutex lock;
  std::map<std::string, void*> handles;
};

LibraryCache& libraries() {
  static LibraryCache* cache = new LibraryCache;  // never destroyed: objects may outlive main
  return *cache;
}

// The default value of an HKCR key as text.
std::optional<std::string> classesRootDefault(const std::string& key) {
  std::optional<reg::Value> v = reg::getValue(reg::Hive::ClassesRoot, key, "");
  if (!v || (v->kind != reg::kSz && v->kind != reg::kMultiSz)) return std::nullopt;
  std::string text = v->data;
  // Registry data may carry its terminator, and a multi-string holds several texts; the cut leaves
  // the first one.
  if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

void* loadLibrary(const std::string& path) {
  LibraryCache& cache = libraries();
  // Held across dlopen, so two threads asking for the same path load it once. The mutex is not
  // recursive: a library's static initialisers must not create objects through here.
  std::lock_guard<std::mutex> guard(cache.lock);
  auto it = cache.handles.find(path);
  if (it != cache.handles.end()) return it->second;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // A failure is not cached, so the next request for the path tries again.
  if (!handle) {
    const char* why = dlerror();
    tLastLoadError = why ? why : "dlopen failed";
    return nullptr;
  }
  cache.handles.emplace(path, handle);
  return handle;
}

}  // namespace

HRESULT initializeThread() {
  if (tThreadInitialized) return S_FALSE;
  tThreadInitialized = true;
  return S_OK;
}

void uninitializeThread() { tThreadInitialized = false; }

bool threadInitialized() { return tThreadInitialized; }

HRESULT clsidFromProgId(std::string_view progId, Guid* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = Guid{};
  if (progId.empty()) return CO_E_CLASSSTRING;
  std::optional<std::string> text = classesRootDefault(std::string(progId) + "\\CLSID");
  if (!text) return CO_E_CLASSSTRING;
  std::optional<Guid> g = parseGuid(*text);
  if (!g) return CO_E_CLASSSTRING;
  *clsid = *g;
  return S_OK;
}

HRESULT inprocServerPath(const Guid& clsid, std::string* path) {
  if (!path) return E_POINTER;
  path->clear();
  std::optional<std::string> text =
      classesRootDefault("CLSID\\" + guidText(clsid) + "\\InprocServer32");
  if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
  *path = *text;
  return S_OK;
}

HRESULT createInstance(const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::string path;
  if (HRESULT hr = inprocServerPath(clsid, &path); failed(hr)) return hr;
  void* handle = loadLibrary(path);
  if (!handle) return CO_E_DLLNOTFOUND;
  auto getClassObject = reinterpret_cast<VokGetClassObjectFn>(dlsym(handle, kClassObjectSymbol));
  if (!getClassObject) {
    tLastLoadError = path + ": no " + kClassObjectSymbol;
    return CO_E_ERRORINDLL;
  }
  void* factoryOut = nullptr;
  HRESULT hr = getClassObject(&clsid, &IID_IClassFactory, &factoryOut);
  if (failed(hr)) return hr;
  if (!factoryOut) return E_UNEXPECTED;
  // Adopts the one reference the entry point handed over; the factory is let go on return, after
  // it has made the object.
  Ref<ClassFactory> factory = Ref<ClassFactory>::adopt(static_cast<ClassFactory*>(factoryOut));
  return factory->createInstance(nullptr, iid, out);
}

HRESULT createObject(std::string_view progId, Ref<Dispatch>* out) {
  if (!out) return E_POINTER;
  out->reset();
  Guid clsid;
  if (HRESULT hr = clsidFromProgId(progId, &clsid); failed(hr)) return hr;
  void* obj = nullptr;
  HRESULT hr = createInstance(clsid, IID_IDispatch, &obj);
  if (failed(hr)) return hr;
  *out = Ref<Dispatch>::adopt(static_cast<Dispatch*>(obj));
  return S_OK;
}

std::string lastLoadError() { return tLastLoadError; }

}  // namespace vok::com
