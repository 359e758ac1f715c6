// Named objects and waits in the Win32 shape.
//
// In one process: mutexes (recursive, owned by a thread; a mutex whose owner thread ends is
// abandoned and the next waiter obtains it with WAIT_ABANDONED) and events (manual or auto reset),
// anonymous or named: the same name gives the same object while a handle to it is open. Mutexes
// and events share one name space; names compare exactly.
// Across processes: ProcessMutex, a lock file in the runtime folder held with flock, which the
// kernel frees when its process dies ("VOKMutexStartUp1.0", "VOKMI.Mutext.100").
//
// Waits take a time-out in milliseconds (kInfinite: none). A wait that must be stoppable from
// outside includes a stop event among its objects. MsgWaitForMultipleObjects is the wait for a
// thread that owns windows: it runs the messages sent to the thread while it waits.
//
// Thread: any; a Handle may be copied and used from several threads. A ProcessMutex object is
// used by one thread at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vok::sync {

inline constexpr uint32_t kInfinite = 0xFFFFFFFF;
inline constexpr uint32_t WAIT_OBJECT_0 = 0x00000000;
inline constexpr uint32_t WAIT_ABANDONED_0 = 0x00000080;
inline constexpr uint32_t WAIT_TIMEOUT = 0x00000102;
inline constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;
inline constexpr size_t MAXIMUM_WAIT_OBJECTS = 64;

// MsgWaitForMultipleObjects wake masks. Sent messages are always run inside the wait and never
// end it; these say which queued input ends it with WAIT_OBJECT_0 + count.
inline constexpr uint32_t QS_POSTMESSAGE = 0x0008;
inline constexpr uint32_t QS_TIMER = 0x0010;
inline constexpr uint32_t QS_SENDMESSAGE = 0x0040;
inline constexpr uint32_t QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr uint32_t QS_ALLINPUT = 0x04FF;

namespace detail {
struct Object;
}

// A reference to a mutex or event; empty when creation or opening failed. Copies refer to the
// same object; the object (and its name) goes when the last reference goes.
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::shared_ptr<detail::Object> object) : object_(std::move(object)) {}
  explicit operator bool() const { return object_ != nullptr; }
  void close() { object_.reset(); }
  detail::Object* get() const { return object_.get(); }
  const std::shared_ptr<detail::Object>& shared() const { return object_; }
  friend bool operator==(const Handle& a, const Handle& b) { return a.object_ == b.object_; }

 private:
  std::shared_ptr<detail::Object> object_;
};

// Creates the event, or opens the existing one of that name (then manualReset and initialState
// are ignored and *alreadyExisted is true; the last error is ERROR_ALREADY_EXISTS). A name that
// belongs to a mutex gives an empty handle (ERROR_INVALID_HANDLE). Empty name: anonymous.
[[nodiscard]] Handle CreateEvent(bool manualReset, bool initialState, std::string_view name = {},
                                 bool* alreadyExisted = nullptr);
// An existing event by name; empty when there is none (ERROR_FILE_NOT_FOUND).
[[nodiscard]] Handle OpenEvent(std::string_view name);
// As CreateEvent; initialOwner makes the calling thread the owner of a new mutex.
[[nodiscard]] Handle CreateMutex(bool initialOwner, std::string_view name = {},
                                 bool* alreadyExisted = nullptr);
[[nodiscard]] Handle OpenMutex(std::string_view name);

bool SetEvent(const Handle& event);
bool ResetEvent(const Handle& event);
// Only the owner thread releases; false otherwise (ERROR_NOT_OWNER).
bool ReleaseMutex(const Handle& mutex);

// WAIT_OBJECT_0 (WAIT_ABANDONED_0 for an abandoned mutex), WAIT_TIMEOUT, WAIT_FAILED.
uint32_t WaitForSingleObject(const Handle& object, uint32_t timeoutMs);
// waitAll false: WAIT_OBJECT_0 + i of the first signalled object (only that one is taken);
// true: all are taken at once, WAIT_OBJECT_0 (or WAIT_ABANDONED_0 + i when object i was an
// abandoned mutex). Empty handles, the same object twice in wait-all, or more than
// MAXIMUM_WAIT_OBJECTS give WAIT_FAILED.
uint32_t WaitForMultipleObjects(std::span<const Handle> objects, bool waitAll, uint32_t timeoutMs);
inline uint32_t WaitForMultipleObjects(std::initializer_list<Handle> objects, bool waitAll,
                                       uint32_t timeoutMs) {
  return WaitForMultipleObjects(std::span<const Handle>(objects.begin(), objects.size()), waitAll,
                                timeoutMs);
}
// As WaitForMultipleObjects (no objects: a plain message wait), running the messages sent to
// the calling thread meanwhile; also ends with WAIT_OBJECT_0 + objects.size() when queued input
// of wakeMask is there (posted messages or the quit for QS_POSTMESSAGE/QS_ALLPOSTMESSAGE, a due
// timer for QS_TIMER), including input that was already there when the wait began.
uint32_t MsgWaitForMultipleObjects(std::span<const Handle> objects, bool waitAll,
                                   uint32_t timeoutMs, uint32_t wakeMask);

// A mutex shared by the processes of one user: the lock file "<name>.lock" in the runtime folder.
// Each object is its own claim, so two objects of one process exclude each other too.
class ProcessMutex {
 public:
  ProcessMutex() = default;
  ~ProcessMutex();
  ProcessMutex(ProcessMutex&& other) noexcept;
  ProcessMutex& operator=(ProcessMutex&& other) noexcept;
  ProcessMutex(const ProcessMutex&) = delete;
  ProcessMutex& operator=(const ProcessMutex&) = delete;

  // Opens (creating) the lock file; an invalid object when the runtime folder cannot be used.
  [[nodiscard]] static ProcessMutex open(std::string_view name);
  bool valid() const { return fd_ >= 0; }
  bool locked() const { return locked_; }

  // True when obtained now; false when another holder has it.
  [[nodiscard]] bool tryLock();
  // Waits at most timeoutMs; true when obtained.
  [[nodiscard]] bool lock(uint32_t timeoutMs);
  void unlock();

 private:
  explicit ProcessMutex(int fd) : fd_(fd) {}
  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace vok::sync
