// The C interface of VOKMI (vokmi.h) over the C++ class, and the library's class object.
#include "client/vokmi.h"

#include <cstring>
#include <new>
#include <string>

#include "client/control/interface_texts.h"
#include "client/control/vokmi_automation.h"
#include "client/control/vokmi_control.h"
#include "lib/wire/job_outcome.h"
#include "platform/text.h"

using vok::client::IVokmiEvents;
using vok::client::VOKMI;
using vok::client::VOKMInfo;

// The object behind the C handle: it owns the control and is also its event listener, so each
// event the control raises lands here and goes on to the caller's function table with the caller's
// own pointer in front. An event whose table entry is null is dropped, which is also the state
// before vokmi_set_callbacks.
struct vokmi final : IVokmiEvents {
  VOKMI control;
  vokmi_callbacks callbacks{};
  void* user = nullptr;

  // The control is given this object's address, so a handle must stay where it was created and
  // must not be copied or moved.
  vokmi() { control.SetEventListener(this); }
  void NotifyJob(int32_t id, int32_t code) override {
    if (callbacks.notify_job) callbacks.notify_job(user, id, code);
  }
  void NotifyError(int32_t id, int32_t code) override {
    if (callbacks.notify_error) callbacks.notify_error(user, id, code);
  }
  void NotifyInputEvent(int32_t source, const std::string& data) override {
    // The pointer belongs to the control's string, so a callback that needs the text later must
    // copy it. A C reader also stops at the first zero byte.
    if (callbacks.notify_input_event) callbacks.notify_input_event(user, source, data.c_str());
  }
  void NotifyCommand(int32_t id, int32_t code, const std::string& extra) override {
    if (callbacks.notify_command) callbacks.notify_command(user, id, code, extra.c_str());
  }
};

// The C header has its own constants, and the functions below return the control's numbers
// unconverted. These checks stop the build when the two sides differ: this one, for example, holds
// only while the C constant is -5000.
static_assert(VOKMI_ERR_CTRL_NO_ACTIVE == vok::client::isErrCtrlNoActive);
static_assert(VOKMI_ERR_SERVER_BUSY == vok::client::isErrServerBusy);
static_assert(VOKMI_ERR_ECR_NOT_CONNECTED == vok::client::isErrEcrNotConnected);
static_assert(VOKMI_LOCAL_ACTIVATION == vok::client::LocalActivation);
// Job states reach the caller through vokmi_get_job_outcome as plain numbers, so they must match
// the protocol's values too.
static_assert(VOKMI_JOB_UNKNOWN == vok::protocol::kOutcomeUnknown);
static_assert(VOKMI_JOB_QUEUED == vok::protocol::kOutcomeQueued);
static_assert(VOKMI_JOB_WAITING_CLIENT == vok::protocol::kOutcomeWaitingClient);
static_assert(VOKMI_JOB_RUNNING == vok::protocol::kOutcomeRunning);
static_assert(VOKMI_JOB_ENDED == vok::protocol::kOutcomeEnded);
static_assert(VOKMI_JOB_INTERRUPTED == vok::protocol::kOutcomeInterrupted);
static_assert(VOKMI_ERR_PARAM == vok::client::ieErrorParam);

namespace {

// Returns the text's full length without the terminator, whatever fitted. A caller can pass a null
// buffer to measure first: a result of 11 means 12 bytes are needed, and a result equal to or
// above the capacity means the text did not fit.
int32_t copyOut(const std::string& text, char* buffer, int32_t capacity) {
  // The sign is tested before the cast, because a negative capacity would become a huge size_t.
  if (buffer != nullptr && capacity > 0)
    vok::text::copyCString(buffer, static_cast<size_t>(capacity), text);
  return static_cast<int32_t>(text.size());
}

// Building a std::string from a null pointer is undefined, so a null argument becomes the empty
// text and the control judges it like any other.
std::string textOf(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

extern "C" {

// A failed allocation of the handle gives null instead of an exception.
vokmi* vokmi_create(void) { return new (std::nothrow) vokmi(); }
void vokmi_destroy(vokmi* c) { delete c; }

void vokmi_set_callbacks(vokmi* c, const vokmi_callbacks* callbacks, void* user) {
  if (c == nullptr) return;
  // The table is copied, so the caller's struct may go away after the call; what user points to
  // must last as long as the callbacks use it. A null table clears every entry and silences the
  // events.
  c->callbacks = callbacks ? *callbacks : vokmi_callbacks{};
  c->user = user;
}

int32_t vokmi_remote_host_name(const vokmi* c, char* b, int32_t n) {
  // A null handle leaves the buffer untouched and gives 0, the same result as an empty text.
  return c ? copyOut(c->control.RemoteHostName(), b, n) : 0;
}
int32_t vokmi_remote_port_number(const vokmi* c) { return c ? c->control.RemotePortNumber() : 0; }
// For a null handle the 0 equals NoActive.
int32_t vokmi_activation_mode(const vokmi* c) { return c ? c->control.ActivationMode() : 0; }
int32_t vokmi_folder_input(const vokmi* c, char* b, int32_t n) {
  return c ? copyOut(c->control.FolderInput(), b, n) : 0;
}
int32_t vokmi_folder_output(const vokmi* c, char* b, int32_t n) {
  return c ? copyOut(c->control.FolderOutput(), b, n) : 0;
}
int32_t vokmi_send_type(const vokmi* c) { return c ? c->control.SendType() : 0; }
void vokmi_set_send_type(vokmi* c, int32_t t) {
  if (c) c->control.SetSendType(t);
}

int32_t vokmi_initialize(vokmi* c, int32_t mode) {
  // A null handle is answered with the status of a control that is not active, so callers need
  // only one error path.
  return c ? c->control.Initialize(mode) : VOKMI_ERR_CTRL_NO_ACTIVE;
}
int32_t vokmi_release(vokmi* c, int32_t ref) {
  return c ? c->control.Release(ref) : VOKMI_ERR_CTRL_NO_ACTIVE;
}
int32_t vokmi_execute(vokmi* c, const char* f) {
  return c ? c->control.Execute(textOf(f)) : VOKMI_ERR_CTRL_NO_ACTIVE;
}

// Needs no handle, so a code can be explained even when vokmi_create failed.
int32_t vokmi_get_error_description(int32_t code, char* b, int32_t n) {
  return copyOut(vok::client::errorDescription(code), b, n);
}

int32_t vokmi_resume_job(vokmi* c, int32_t id, int32_t go) {
  return c ? c->control.ResumeJob(id, go) : VOKMI_ERR_CTRL_NO_ACTIVE;
}
int32_t vokmi_get_job_status(vokmi* c, int32_t id) {
  return c ? c->control.GetJobStatus(id) : VOKMI_ERR_CTRL_NO_ACTIVE;
}
int32_t vokmi_send_file_to_in_folder(vokmi* c, const char* f) {
  return c ? c->control.SendFileToINFolder(textOf(f)) : VOKMI_ERR_CTRL_NO_ACTIVE;
}
int32_t vokmi_get_file_from_out_folder(vokmi* c, const char* in, const char* out) {
  return c ? c->control.GetFileFromOUTFolder(textOf(in), textOf(out)) : VOKMI_ERR_CTRL_NO_ACTIVE;
}
int32_t vokmi_lock_periphericals(vokmi* c) {
  return c ? c->control.LockPeriphericals() : VOKMI_ERR_CTRL_NO_ACTIVE;
}
int32_t vokmi_unlock_periphericals(vokmi* c) {
  return c ? c->control.UnlockPeriphericals() : VOKMI_ERR_CTRL_NO_ACTIVE;
}

// The extra buffer works both ways: its text goes in with the command, and the text held after the
// call is written back over it, whatever the result code.
int32_t vokmi_send_command(vokmi* c, const char* cmd, char* extra, int32_t capacity) {
  if (c == nullptr) return VOKMI_ERR_CTRL_NO_ACTIVE;
  // The read is bounded by capacity because the buffer may lack a terminator: with capacity 4 and
  // the bytes ABCD, all four are taken. A null buffer or a capacity of 0 or less sends the empty
  // text.
  std::string text = extra != nullptr && capacity > 0
                         ? std::string(extra, strnlen(extra, static_cast<size_t>(capacity)))
                         : std::string();
  const int32_t rc = c->control.SendCommand(textOf(cmd), text);
  (void)copyOut(text, extra, capacity);
  return rc;
}

int32_t vokmi_begin_work_session(vokmi* c) {
  return c ? c->control.BeginWorkSession() : VOKMI_ERR_CTRL_NO_ACTIVE;
}
int32_t vokmi_end_work_session(vokmi* c) {
  return c ? c->control.EndWorkSession() : VOKMI_ERR_CTRL_NO_ACTIVE;
}
int32_t vokmi_direct_io(vokmi* c, const char* s) {
  return c ? c->control.DirectIO(textOf(s)) : VOKMI_ERR_CTRL_NO_ACTIVE;
}
int32_t vokmi_remove_all_job(vokmi* c) {
  return c ? c->control.RemoveAllJob() : VOKMI_ERR_CTRL_NO_ACTIVE;
}

int32_t vokmi_get_release_info(vokmi* c, int32_t kind, vokmi_release_info* info) {
  if (c == nullptr || info == nullptr) return VOKMI_ERR_CTRL_NO_ACTIVE;
  // The fields are matched by position, so their order in vokmi_release_info must stay major,
  // minor, version number. The 0 returned afterwards says only that info was filled.
  const VOKMInfo r = c->control.GetReleaseInfo(kind);
  *info = vokmi_release_info{r.relMajor, r.relMinor, r.verNumber};
  return 0;
}

int32_t vokmi_compare_release(const vokmi_release_info* a, const vokmi_release_info* b) {
  // A missing side counts as equal, so a caller that must tell the cases apart checks its pointers
  // first.
  if (a == nullptr || b == nullptr) return VOKMI_EQUAL;
  return VOKMInfo{a->rel_major, a->rel_minor, a->ver_number}.CompareRelease(
      VOKMInfo{b->rel_major, b->rel_minor, b->ver_number});
}

int32_t vokmi_set_current_server_name(vokmi* c, const char* n) {
  return c ? c->control.SetCurrentServerName(textOf(n)) : 0;
}
int32_t vokmi_set_current_server_port(vokmi* c, int32_t p) {
  return c ? c->control.SetCurrentServerPort(p) : 0;
}
int32_t vokmi_is_ecr_connected(vokmi* c) {
  // Here a null handle reads as a server that is not running, which keeps it apart from -5021,
  // where the server runs without the register.
  return c ? c->control.IsEcrConnected() : VOKMI_ERR_SERVER_NO_RUN;
}
int32_t vokmi_get_job_outcome(vokmi* c, int32_t id, int32_t* state, int32_t* code) {
  if (c == nullptr) return VOKMI_ERR_CTRL_NO_ACTIVE;
  int32_t s = 0;
  int32_t k = 0;
  const int32_t rc = c->control.GetJobOutcome(id, s, k);
  // Outputs are written only on success, so after an error the caller's variables keep their old
  // values. Either pointer may be null when that value is not wanted.
  if (rc == 0 && state != nullptr) *state = s;
  if (rc == 0 && code != nullptr) *code = k;
  return rc;
}
int32_t vokmi_get_refused_count(vokmi* c, int32_t* count) {
  if (c == nullptr) return VOKMI_ERR_CTRL_NO_ACTIVE;
  int32_t n = 0;
  const int32_t rc = c->control.GetRefusedCount(n);
  if (rc == 0 && count != nullptr) *count = n;
  return rc;
}
void vokmi_about_box(vokmi* c) {
  if (c) c->control.AboutBox();
}

// This call and the next three use static members of the class, so they take no handle.
int32_t vokmi_pump(uint32_t timeout_ms) { return VOKMI::Pump(timeout_ms); }
void vokmi_run(void) { VOKMI::Run(); }
int vokmi_event_fd(void) { return VOKMI::EventFd(); }
int32_t vokmi_module_reference_number(void) { return VOKMI::ModuleReferenceNumber(); }

// The library's automation classes: "VOKMI.VOKMIControl".
__attribute__((visibility("default"))) int32_t VokGetClassObject(const vok::com::Guid* clsid,
                                                                 const vok::com::Guid* iid,
                                                                 void** out) {
  using namespace vok;
  // Checked first because the next line writes through it; from then on every failure leaves the
  // caller with a null pointer.
  if (!out) return com::E_POINTER;
  *out = nullptr;
  if (!clsid || !iid) return com::E_INVALIDARG;
  if (!(*clsid == client::kVokmiClassId)) return com::CLASS_E_CLASSNOTAVAILABLE;
  com::ClassFactory* factory = client::makeVokmiClassFactory();
  if (!factory) return com::E_OUTOFMEMORY;
  // On success the caller gets its own reference to the factory. The release below then drops the
  // one held here, which also frees the factory when the requested interface is not supported.
  const com::HRESULT hr = factory->queryInterface(*iid, out);
  factory->release();
  return hr;
}

}  // extern "C"
