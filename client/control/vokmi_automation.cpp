/*
 * Puts the VOKMI control and its version triple behind automation interfaces, so that callers
 * reach them by member name or id. A call comes in through the table dispatch base, which finds
 * the handler in the class's kMembers table; the handler unpacks the arguments, calls control_ and
 * stores the answer in the result Variant. Events go the other way: control_ calls the Notify
 * methods, and fire hands them to the connected sinks through events_. The HRESULT tells whether
 * the automation call itself worked, while the control's own status travels as the returned value.
 */
#include "client/control/vokmi_automation.h"

#include <array>
#include <span>

namespace vok::client {

namespace {

using com::CallArgs;
using com::HRESULT;
using com::S_OK;
using com::Variant;

// --- VOKMInfo ---------------------------------------------------------------------------------

class VokmInfoObject final : public com::TableDispatch<VokmInfoObject, com::DispatchObject> {
 public:
  // Holds its own copy of the triple, so the object stays valid and unchanged after the control
  // that produced it is gone.
  explicit VokmInfoObject(VOKMInfo triple) : triple_(triple) {}

  // The dispatch base reads the table through this accessor; kMembers itself and the handlers it
  // points to stay private.
  static std::span<const com::Member<VokmInfoObject>> members() { return kMembers; }

 private:
  void* answerInterface(const com::Guid& iid) override {
    return iid == IID_IVOKMInfo ? static_cast<com::Dispatch*>(this) : nullptr;
  }
  // Shared setter of the three properties: it refuses every assignment, whatever the value.
  HRESULT readOnly(const Variant&) { return CTL_E_SETNOTSUPPORTED; }
  HRESULT getMajor(Variant& r) {
    r = Variant::i4(triple_.relMajor);
    return S_OK;
  }
  HRESULT getMinor(Variant& r) {
    r = Variant::i4(triple_.relMinor);
    return S_OK;
  }
  HRESULT getVersion(Variant& r) {
    r = Variant::i4(triple_.verNumber);
    return S_OK;
  }
  // CompareRelease(IDispatch ObjRelease): the other object's triple read through its properties.
  HRESULT compareRelease(CallArgs& a, Variant& r) {
    // A missing argument becomes an empty Variant, so it fails the type test below just as a wrong
    // type or a null object does.
    const Variant* p = a.param(0);
    const Variant other = p ? com::valueOf(*p) : Variant();
    if (other.vt() != com::VT_DISPATCH || other.dispatchValue() == nullptr)
      return com::DISP_E_TYPEMISMATCH;
    VOKMInfo theirs;
    // The order follows the dispatch ids of kMembers: id 1 fills fields[0] (relMajor), id 2
    // relMinor, id 3 verNumber. Renumbering the properties would silently compare the wrong parts.
    int32_t* fields[] = {&theirs.relMajor, &theirs.relMinor, &theirs.verNumber};
    for (com::DispId id = 1; id <= 3; ++id) {
      Variant v;
      // Going through invoke rather than a cast to VokmInfoObject lets the caller pass an object
      // from another implementation, as long as ids 1 to 3 answer as properties. A failure is
      // returned as it came; a value that does not convert to a number counts as 0.
      const HRESULT hr = other.dispatchValue()->invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT,
                                                       com::DISPATCH_PROPERTYGET, com::DispParams{},
                                                       &v, nullptr, nullptr);
      if (com::failed(hr)) return hr;
      *fields[id - 1] = com::asInt32(v).value_or(0);
    }
    // This object is the left side of the comparison and the argument the right side, so swapping
    // them would turn the answer round.
    r = Variant::i4(triple_.CompareRelease(theirs));
    return S_OK;
  }

  // The ids are part of the interface: compareRelease reads the other object by them, and clients
  // may have stored them.
  static constexpr std::array<com::Member<VokmInfoObject>, 4> kMembers{{
      com::property<VokmInfoObject>("relMajor", 1, &VokmInfoObject::getMajor,
                                    &VokmInfoObject::readOnly),
      com::property<VokmInfoObject>("relMinor", 2, &VokmInfoObject::getMinor,
                                    &VokmInfoObject::readOnly),
      com::property<VokmInfoObject>("verNumber", 3, &VokmInfoObject::getVersion,
                                    &VokmInfoObject::readOnly),
      com::method<VokmInfoObject>("CompareRelease", 4, &VokmInfoObject::compareRelease, 1, 1),
  }};

  VOKMInfo triple_;
};

// --- VOKMI ------------------------------------------------------------------------------------

class VokmiObject final : public com::TableDispatch<VokmiObject, com::DispatchObject>,
                          public com::ConnectionPointContainer,
                          private IVokmiEvents {
 public:
  // The listener is attached last, in the body, when control_ and events_ both exist and the event
  // interface is registered, so a notification finds somewhere to go.
  VokmiObject() : events_(this) {
    events_.add(IID_IVokmiEvents);
    control_.SetEventListener(this);
  }

  // Both the dispatch base and ConnectionPointContainer declare these three methods. Sending them
  // all to DispatchObject gives the object one reference count and one identity, whichever
  // interface the caller holds.
  HRESULT queryInterface(const com::Guid& iid, void** out) override {
    return DispatchObject::queryInterface(iid, out);
  }
  uint32_t addRef() override { return DispatchObject::addRef(); }
  uint32_t release() override { return DispatchObject::release(); }
  HRESULT findConnectionPoint(const com::Guid& iid, com::ConnectionPoint** out) override {
    return events_.find(iid, out);
  }

  static std::span<const com::Member<VokmiObject>> members() { return kMembers; }

 private:
  // Each cast picks the base subobject before the pointer turns into void*. Returning plain this
  // would give the address of the whole object, which need not be where the requested interface
  // lies.
  void* answerInterface(const com::Guid& iid) override {
    if (iid == IID_IVokmi) return static_cast<com::Dispatch*>(this);
    if (iid == com::IID_IConnectionPointContainer)
      return static_cast<com::ConnectionPointContainer*>(this);
    return nullptr;
  }

  // Events, in automation order (element 0 = the last parameter).
  void fire(com::DispId id, std::vector<Variant> args) {
    // Without this reference, a sink dropping the last one would destroy events_ while its fire is
    // still running.
    com::Ref<com::Dispatch> keepAlive(this);  // a sink may release this object meanwhile
    events_.fire(0, id, args.data(), static_cast<uint32_t>(args.size()));
  }
  void NotifyJob(int32_t id, int32_t code) override {
    // For job 7 ending with code 0 the array is {0, 7}: the sink sees id 7 as its first parameter
    // and code 0 as its second.
    fire(1, {Variant::i4(code), Variant::i4(id)});
  }
  void NotifyError(int32_t id, int32_t code) override {
    fire(2, {Variant::i4(code), Variant::i4(id)});
  }
  void NotifyInputEvent(int32_t source, const std::string& data) override {
    // The text is passed by reference, so the cell has to outlive fire, which it does as a local.
    // Anything a sink writes into it is dropped, since it is not read again.
    com::Bstr cell(data);
    fire(3, {Variant::refBstr(&cell), Variant::i4(source)});
  }
  void NotifyCommand(int32_t id, int32_t code, const std::string& extra) override {
    com::Bstr cell(extra);
    // Three parameters reversed: the text is element 0, the code element 1 and the id element 2.
    fire(4, {Variant::refBstr(&cell), Variant::i4(code), Variant::i4(id)});
  }

  // Returns S_OK whatever v is: a non-zero status from the control is a normal result for the
  // caller to inspect, not an automation error.
  static HRESULT answer(Variant& r, int32_t v) {
    r = Variant::i4(v);
    return S_OK;
  }

  // Properties.
  HRESULT readOnly(const Variant&) { return CTL_E_SETNOTSUPPORTED; }
  HRESULT getRemoteHostName(Variant& r) {
    r = Variant::text(control_.RemoteHostName());
    return S_OK;
  }
  HRESULT getRemotePortNumber(Variant& r) { return answer(r, control_.RemotePortNumber()); }
  HRESULT getActivationMode(Variant& r) { return answer(r, control_.ActivationMode()); }
  HRESULT getFolderInput(Variant& r) {
    r = Variant::text(control_.FolderInput());
    return S_OK;
  }
  HRESULT getFolderOutput(Variant& r) {
    r = Variant::text(control_.FolderOutput());
    return S_OK;
  }
  HRESULT getSendType(Variant& r) { return answer(r, control_.SendType()); }
  HRESULT putSendType(const Variant& v) {
    // Only the type is checked here; a number of any size goes on to SetSendType.
    const std::optional<int32_t> n = com::asInt32(v);
    if (!n) return com::DISP_E_TYPEMISMATCH;
    control_.SetSendType(*n);
    return S_OK;
  }

  // Methods.
  HRESULT initialize(CallArgs& a, Variant& r) { return answer(r, control_.Initialize(a.int32(0))); }
  HRESULT releaseControl(CallArgs& a, Variant& r) {
    return answer(r, control_.Release(a.int32(0)));
  }
  HRESULT execute(CallArgs& a, Variant& r) { return answer(r, control_.Execute(a.text(0))); }
  HRESULT getErrorDescription(CallArgs& a, Variant& r) {
    r = Variant::text(control_.GetErrorDescription(a.int32(0)));
    return S_OK;
  }
  HRESULT resumeJob(CallArgs& a, Variant& r) {
    return answer(r, control_.ResumeJob(a.int32(0), a.int32(1)));
  }
  HRESULT getJobStatus(CallArgs& a, Variant& r) {
    return answer(r, control_.GetJobStatus(a.int32(0)));
  }
  HRESULT sendFileToInFolder(CallArgs& a, Variant& r) {
    return answer(r, control_.SendFileToINFolder(a.text(0)));
  }
  HRESULT getFileFromOutFolder(CallArgs& a, Variant& r) {
    return answer(r, control_.GetFileFromOUTFolder(a.text(0), a.text(1)));
  }
  HRESULT lock(CallArgs&, Variant& r) { return answer(r, control_.LockPeriphericals()); }
  HRESULT unlock(CallArgs&, Variant& r) { return answer(r, control_.UnlockPeriphericals()); }
  HRESULT sendCommand(CallArgs& a, Variant& r) {
    // The second parameter works both ways: its text goes in as extra, an omitted one as an empty
    // string, and the control may change it.
    std::string extra = a.given(1) ? a.text(1) : std::string();
    // The call must come before the write-back, which happens whatever rc is, unlike in
    // getJobOutcome, where the cells keep their values on failure.
    const int32_t rc = control_.SendCommand(a.text(0), extra);
    (void)a.setOutText(1, extra);
    return answer(r, rc);
  }
  HRESULT beginWorkSession(CallArgs&, Variant& r) { return answer(r, control_.BeginWorkSession()); }
  HRESULT endWorkSession(CallArgs&, Variant& r) { return answer(r, control_.EndWorkSession()); }
  HRESULT directIo(CallArgs& a, Variant& r) { return answer(r, control_.DirectIO(a.text(0))); }
  HRESULT removeAllJob(CallArgs&, Variant& r) { return answer(r, control_.RemoveAllJob()); }
  HRESULT getReleaseInfo(CallArgs& a, Variant& r) {
    // The nothrow form turns a lack of memory into E_OUTOFMEMORY instead of an exception crossing
    // the automation boundary.
    auto* info = new (std::nothrow) VokmInfoObject(control_.GetReleaseInfo(a.int32(0)));
    if (info == nullptr) return com::E_OUTOFMEMORY;
    r = Variant::dispatch(info);  // the caller's reference
    // Drops the reference held since creation, leaving the one in r as the owner. Released before
    // r took its own, the object would already be gone.
    info->release();
    return S_OK;
  }
  HRESULT setCurrentServerName(CallArgs& a, Variant& r) {
    return answer(r, control_.SetCurrentServerName(a.text(0)));
  }
  HRESULT setCurrentServerPort(CallArgs& a, Variant& r) {
    return answer(r, control_.SetCurrentServerPort(a.int32(0)));
  }
  HRESULT isEcrConnected(CallArgs&, Variant& r) { return answer(r, control_.IsEcrConnected()); }
  // GetJobOutcome(long JobID, long* JobState, long* JobCode): the status; the two cells are
  // written only when it is 0.
  HRESULT getJobOutcome(CallArgs& a, Variant& r) {
    int32_t state = 0;
    int32_t code = 0;
    const int32_t rc = control_.GetJobOutcome(a.int32(0), state, code);
    if (rc == 0) {
      (void)a.setOutInt(1, state);
      (void)a.setOutInt(2, code);
    }
    return answer(r, rc);
  }
  // GetRefusedCount(long* Count): the status; the cell is written only when it is 0.
  HRESULT getRefusedCount(CallArgs& a, Variant& r) {
    // A local takes the count, so the caller's cell is untouched when the control reports a
    // failure.
    int32_t count = 0;
    const int32_t rc = control_.GetRefusedCount(count);
    if (rc == 0) (void)a.setOutInt(0, count);
    return answer(r, rc);
  }
  HRESULT aboutBox(CallArgs&, Variant& r) {
    control_.AboutBox();
    // There is no status to hand back, so the result is left empty.
    r.clear();
    return S_OK;
  }

  using M = com::Member<VokmiObject>;
  // The two closing numbers of a method match the parameters its handler reads: 3 for
  // GetJobOutcome, the job id and two output cells. A new member needs an unused id and a larger
  // array size, as one entry too many does not compile.
  static constexpr std::array<M, 28> kMembers{{
      com::property<VokmiObject>("RemoteHostName", 1, &VokmiObject::getRemoteHostName,
                                 &VokmiObject::readOnly),
      com::property<VokmiObject>("RemotePortNumber", 2, &VokmiObject::getRemotePortNumber,
                                 &VokmiObject::readOnly),
      com::property<VokmiObject>("ActivationMode", 3, &VokmiObject::getActivationMode,
                                 &VokmiObject::readOnly),
      com::property<VokmiObject>("FolderInput", 4, &VokmiObject::getFolderInput,
                                 &VokmiObject::readOnly),
      com::property<VokmiObject>("FolderOutput", 5, &VokmiObject::getFolderOutput,
                                 &VokmiObject::readOnly),
      com::property<VokmiObject>("SendType", 6, &VokmiObject::getSendType,
                                 &VokmiObject::putSendType),
      com::method<VokmiObject>("Initialize", 7, &VokmiObject::initialize, 1, 1),
      com::method<VokmiObject>("Release", 8, &VokmiObject::releaseControl, 1, 1),
      com::method<VokmiObject>("Execute", 9, &VokmiObject::execute, 1, 1),
      com::method<VokmiObject>("GetErrorDescription", 10, &VokmiObject::getErrorDescription, 1, 1),
      com::method<VokmiObject>("ResumeJob", 11, &VokmiObject::resumeJob, 2, 2),
      com::method<VokmiObject>("GetJobStatus", 12, &VokmiObject::getJobStatus, 1, 1),
      com::method<VokmiObject>("SendFileToINFolder", 13, &VokmiObject::sendFileToInFolder, 1, 1),
      com::method<VokmiObject>("GetFileFromOUTFolder", 14, &VokmiObject::getFileFromOutFolder, 2,
                               2),
      com::method<VokmiObject>("LockPeriphericals", 15, &VokmiObject::lock, 0, 0),
      com::method<VokmiObject>("UnlockPeriphericals", 16, &VokmiObject::unlock, 0, 0),
      com::method<VokmiObject>("SendCommand", 17, &VokmiObject::sendCommand, 2, 2),
      com::method<VokmiObject>("BeginWorkSession", 18, &VokmiObject::beginWorkSession, 0, 0),
      com::method<VokmiObject>("EndWorkSession", 19, &VokmiObject::endWorkSession, 0, 0),
      com::method<VokmiObject>("DirectIO", 20, &VokmiObject::directIo, 1, 1),
      com::method<VokmiObject>("RemoveAllJob", 21, &VokmiObject::removeAllJob, 0, 0),
      com::method<VokmiObject>("GetReleaseInfo", 22, &VokmiObject::getReleaseInfo, 1, 1),
      com::method<VokmiObject>("SetCurrentServerName", 23, &VokmiObject::setCurrentServerName, 1,
                               1),
      com::method<VokmiObject>("SetCurrentServerPort", 24, &VokmiObject::setCurrentServerPort, 1,
                               1),
      com::method<VokmiObject>("IsEcrConnected", 25, &VokmiObject::isEcrConnected, 0, 0),
      com::method<VokmiObject>("GetJobOutcome", 26, &VokmiObject::getJobOutcome, 3, 3),
      com::method<VokmiObject>("GetRefusedCount", 27, &VokmiObject::getRefusedCount, 1, 1),
      com::method<VokmiObject>("AboutBox", -552, &VokmiObject::aboutBox, 0, 0),
  }};

  // Every automation object has a control of its own, so settings such as SendType are not shared
  // between objects.
  VOKMI control_;
  com::EventSources events_;
};

}  // namespace

// Returns null when the factory cannot be allocated, so the caller has to test it before use.
com::ClassFactory* makeVokmiClassFactory() {
  return new (std::nothrow) com::DefaultClassFactory<VokmiObject>();
}

}  // namespace vok::client
