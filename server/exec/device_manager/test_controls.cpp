// The plugin of scriptable device controls used by the manager's tests (see test_controls.h).
#include "server/exec/device_manager/test_controls.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "platform/text.h"

namespace vok::devices::testrig {
namespace {

using namespace vok::com;

// Member names get DISPIDs in the order they are first looked up (shared by all controls).
class NameTable {
 public:
  // Names are compared in capitals, so DevOpen and DEVOPEN share one DISPID: the position in the
  // table plus one. Entries are never removed, so a DISPID keeps its meaning once given, and 0 is
  // never handed out.
  DispId idOf(std::string_view name) {
    const std::string upper = text::upperAscii(name);
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == upper) return static_cast<DispId>(i + 1);
    names_.push_back(upper);
    return static_cast<DispId>(names_.size());
  }
  // Gives the name in capitals, or an empty text for an unknown DISPID, which invoke answers as
  // member not found.
  std::string nameOf(DispId id) const {
    return id >= 1 && static_cast<size_t>(id) <= names_.size() ? names_[static_cast<size_t>(id - 1)]
                                                               : "";
  }

 private:
  std::vector<std::string> names_;
};

// Ignores case because scripts use the controls' own spelling while invoke works with names in
// capitals.
bool listed(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return text::equalsNoCase(n, name); });
}

// Steps through the list and then stays on its last entry: {0, 3, -1} gives 0, 3, -1, -1 and so
// on. An empty list gives the fallback and leaves the place as it was, so a list scripted later
// starts at its first entry.
int32_t nextAnswer(std::vector<int32_t>& answers, size_t& used, int32_t fallback) {
  if (answers.empty()) return fallback;
  const size_t i = std::min(used, answers.size() - 1);
  ++used;
  return answers[i];
}

class TestControl;

class RigImpl final : public Rig {
 public:
  size_t fire(const std::string& progId, const Guid& iid, DispId id,
              std::vector<Variant> args) override;
  int liveControls() const override { return static_cast<int>(live.size()); }

  NameTable names;
  // Pointers without ownership: the constructor of a control adds it and the destructor takes it
  // out.
  std::vector<TestControl*> live;
};

RigImpl& rig() {
  static RigImpl* r = new RigImpl;  // lives as long as the process (controls may outlive tests)
  return *r;
}

class TestControl final : public DispatchObject, public ConnectionPointContainer {
 public:
  // The event interfaces are read from the script only here, so they must be scripted before the
  // control is created. iids_ and events_ are filled in the same order, because fire uses the
  // index in one for the other.
  explicit TestControl(std::string progId) : progId_(std::move(progId)) {
    for (const Guid& iid : rig().scripts[progId_].events) {
      iids_.push_back(iid);
      events_.add(iid);
    }
    rig().live.push_back(this);
  }
  ~TestControl() override { std::erase(rig().live, this); }

  // Both bases bring the IUnknown members; forwarding them to DispatchObject leaves the control
  // with a single reference count.
  HRESULT queryInterface(const Guid& iid, void** out) override {
    return DispatchObject::queryInterface(iid, out);
  }
  uint32_t addRef() override { return DispatchObject::addRef(); }
  uint32_t release() override { return DispatchObject::release(); }
  HRESULT findConnectionPoint(const Guid& iid, ConnectionPoint** out) override {
    return events_.find(iid, out);
  }

  // Only the first name is resolved, which is the member; names of parameters after it get no
  // DISPID.
  HRESULT getIDsOfNames(const Guid& iid, const std::string_view* names, uint32_t count, Lcid,
                        DispId* ids) override {
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (count == 0) return S_OK;
    ids[0] = DISPID_UNKNOWN;
    if (listed(script().missing, names[0])) return DISP_E_UNKNOWNNAME;
    ids[0] = rig().names.idOf(names[0]);
    return S_OK;
  }

  HRESULT invoke(DispId id, const Guid&, Lcid, uint16_t flags, const DispParams& p, Variant* result,
                 ExcepInfo* excep, uint32_t*) override {
    const std::string name = rig().names.nameOf(id);
    // The missing list is checked again here, so a DISPID looked up before the script changed is
    // refused as well. Such a call is not recorded.
    if (name.empty() || listed(script().missing, name)) return DISP_E_MEMBERNOTFOUND;
    Call call{progId_, name, flags, {}};
    for (uint32_t i = 0; i < p.argCount; ++i) call.args.push_back(valueOf(p.args[i]));
    // Recorded before the failing list is checked, so a test also sees the calls that were refused
    // with an exception.
    rig().calls.push_back(call);
    if (listed(script().failing, name)) {
      if (excep) excep->code = 7;
      return DISP_E_EXCEPTION;
    }
    Variant local;
    // The caller may pass no result; the answer then goes into a local that is dropped.
    Variant& out = result ? *result : local;
    if (flags & DISPATCH_PROPERTYPUT) {
      rig().properties[progId_][name] = valueOf(p.args[0]);
      return S_OK;
    }
    // Compared for equality, so a call flagged both as method and as property get goes on to
    // method().
    if (flags == DISPATCH_PROPERTYGET) {
      out = rig().properties[progId_][name];
      return S_OK;
    }
    out = Variant::i4(method(name, p));
    return S_OK;
  }

  const std::string& progId() const { return progId_; }
  size_t fire(const Guid& iid, DispId id, std::vector<Variant>& args) {
    // The position found in iids_ is also the index of the event source; an interface the control
    // does not have fires nothing and gives 0.
    for (size_t i = 0; i < iids_.size(); ++i)
      if (iids_[i] == iid)
        return events_.fire(i, id, args.data(), static_cast<uint32_t>(args.size()));
    return 0;
  }

 protected:
  void* answerInterface(const Guid& iid) override {
    // The cast matters because the result travels as void*: it must point at the
    // ConnectionPointContainer part of the object.
    return iid == IID_IConnectionPointContainer ? static_cast<ConnectionPointContainer*>(this)
                                                : nullptr;
  }

 private:
  // Looked up by ProgID at every use, so a test can change the script of a control that already
  // exists.
  Script& script() { return rig().scripts[progId_]; }

  // Names arrive in capitals. A method without a branch of its own, such as DEVCLOSE, answers 0.
  int32_t method(const std::string& name, const DispParams& p) {
    if (name == "DEVOPEN" || name == "BOXDEVOPEN")
      return nextAnswer(script().devOpenAnswers, devOpens_, 0);
    if (name == "PRESET_READ_VALORINUMERICI" && p.argCount == 2) {
      (void)storeThroughRef(p.args[0], Variant::text(script().preset));
      return 0;
    }
    if (name != "DIRECTIO") return 0;
    const int32_t answer = nextAnswer(script().directIoAnswers, directIos_, -1);
    // The reply event follows only the answer -1, which is also the default; any other answer
    // stays without one.
    if (answer == -1 && !script().directIoReply.empty()) reply(script().directIoReply);
    return answer;
  }

  void reply(const std::string& text) {
    static const Guid kBoxEvents = guidLiteral("{69C57102-9634-11D4-928C-0001021AA0EE}");
    const std::string progId = progId_;
    // Holds the ProgID and not the control, since the control may be gone when deferred work runs;
    // fire then finds no live control of that name and does nothing. Without a later hook the
    // event comes before DirectIO has returned.
    auto work = [progId, text] { rig().fire(progId, kBoxEvents, 300, {Variant::text(text)}); };
    if (rig().later) {
      rig().later(work);
    } else {
      work();
    }
  }

  std::string progId_;
  EventSources events_{this};
  std::vector<Guid> iids_;
  // Counted per object, so a newly created control starts its scripted answers from the beginning.
  size_t devOpens_ = 0;
  size_t directIos_ = 0;
};

size_t RigImpl::fire(const std::string& progId, const Guid& iid, DispId id,
                     std::vector<Variant> args) {
  // Texts travel as references to a string, as the controls fire them.
  std::vector<Bstr> cells;
  // Needed because refs keeps addresses of the cells: without room for all of them, a growing
  // vector would move them and leave those addresses dangling.
  cells.reserve(args.size());
  std::vector<Variant> refs;
  for (Variant& a : args) {
    if (a.vt() == VT_BSTR) {
      cells.push_back(a.bstrValue());
      refs.push_back(Variant::refBstr(&cells.back()));
    } else {
      refs.push_back(a);
    }
  }
  size_t n = 0;
  // Works on a copy because creating a control in an event handler adds to live during the loop.
  const std::vector<TestControl*> targets = live;
  for (TestControl* c : targets)
    if (c->progId() == progId) n += c->fire(iid, id, refs);
  return n;
}

// An object that is created but answers no IDispatch.
class NoDispatch final : public Unknown {
 public:
  HRESULT queryInterface(const Guid& iid, void** out) override {
    *out = nullptr;
    // Only IUnknown is answered, so a createInstance asking for IDispatch fails with
    // E_NOINTERFACE.
    if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
    *out = this;
    addRef();
    return S_OK;
  }
  uint32_t addRef() override { return ++refs_; }
  uint32_t release() override {
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  std::atomic<uint32_t> refs_{1};
};

class Factory final : public ClassFactory {
 public:
  explicit Factory(int index) : index_(index) {}
  HRESULT queryInterface(const Guid& iid, void** out) override {
    *out = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<ClassFactory*>(this);
    addRef();
    return S_OK;
  }
  uint32_t addRef() override { return ++refs_; }
  uint32_t release() override {
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT createInstance(Unknown* outer, const Guid& iid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Unknown* obj = nullptr;
    if (index_ == kNoDispatchIndex) {
      obj = new NoDispatch;
    } else {
      // Goes through Dispatch because TestControl reaches Unknown by two bases and a direct
      // conversion would be ambiguous.
      obj = static_cast<Dispatch*>(new TestControl(kProgIdPrefix + std::to_string(index_)));
    }
    const HRESULT hr = obj->queryInterface(iid, out);
    // Gives up the reference held since construction. After a successful query the count goes from
    // 2 to 1 and the caller owns the object; after a failed one it reaches 0 and the object is
    // deleted.
    obj->release();
    return hr;
  }
  HRESULT lockServer(bool) override { return S_OK; }

 private:
  int index_;
  std::atomic<uint32_t> refs_{1};
};

}  // namespace
}  // namespace vok::devices::testrig

extern "C" {

// Gives tests the very rig that the plugin's controls use, for setting scripts and reading calls;
// the C linkage keeps the name findable by a symbol lookup.
__attribute__((visibility("default"))) vok::devices::testrig::Rig* DevmgrTestRig() {
  return &vok::devices::testrig::rig();
}

__attribute__((visibility("default"))) int32_t VokGetClassObject(const vok::com::Guid* clsid,
                                                                 const vok::com::Guid* iid,
                                                                 void** out) {
  using namespace vok::devices::testrig;
  *out = nullptr;
  const std::string wanted = vok::com::guidText(*clsid);
  for (int i = 0; i <= kNoDispatchIndex; ++i) {
    // Classes are matched by their text, so classIdText must write a GUID exactly as guidText
    // does. The loop includes kNoDispatchIndex, the class without IDispatch.
    if (classIdText(i) != wanted) continue;
    auto* f = new Factory(i);
    const int32_t hr = f->queryInterface(*iid, out);
    // As in createInstance, this leaves the caller as the only owner, or deletes the factory when
    // the interface was refused.
    f->release();
    return hr;
  }
  return vok::com::CLASS_E_CLASSNOTAVAILABLE;
}
}
