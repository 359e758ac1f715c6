// Window messages between processes of one user, over Unix-domain sockets in the runtime folder.
//
// Each process that owns windows has one endpoint: a handle slot (the lock file "slot-NNNN",
// flock'ed for the process's life, which keeps the slot's handle counter so handles are never
// handed out twice) and the socket "slot-NNNN.sock" served by one I/O thread. A handle is
// slot << 22 | sequence, so the handle names the process to connect to. The I/O thread checks each
// peer (same user or root), queues sends and posts for the window's owner thread, and answers
// posts and queries itself; the owner thread writes the reply of a send on the connection.
// A connection remembers the owner thread of the window its last send or post was for; while
// that thread sleeps in its queue it watches the connection too and reads the frames itself
// (the same handling as the I/O thread's, one reader at a time per connection, in the order
// they came), so a message for its own window reaches it without a hop through the I/O thread.
// Both register the connection with EPOLLEXCLUSIVE, the I/O thread's registration behind the
// owner thread's: the kernel wakes the first of them that is waiting, so a frame wakes the owner
// thread while it sleeps and the I/O thread otherwise, with no call per wait to hand it over.
//
// A sending thread keeps one connection per peer process; it waits for its reply on that
// connection and on its own queue at once, so it runs the messages sent back to it meanwhile. A
// reply that cannot come (the peer closed the connection: it ended, crashed or refused us) fails
// the send at once.
//
// Class table: "class/<folded class name>#<handle>" per published window, flock'ed by its owner;
// an entry that can be locked by somebody else belongs to a dead process and is removed.
//
// Thread: any, unless said otherwise. Internal to platform/window.
#pragma once

#include <poll.h>
#include <sys/un.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/annotated_mutex.h"
#include "platform/window.h"
#include "platform/window_queue.h"

namespace vok::win::transport {

inline constexpr uint32_t kSlotBits = 10;
inline constexpr uint32_t kSequenceBits = 32 - kSlotBits;
inline constexpr uint32_t kSequenceMask = (1u << kSequenceBits) - 1;
inline constexpr uint32_t kSlotCount = (1u << kSlotBits) - 1;  // the last slot is never used
inline constexpr uint32_t slotOf(HWND hwnd) { return hwnd >> kSequenceBits; }

// Copy-data bytes that one message may carry to another process.
inline constexpr uint32_t kMaxCopyData = 64 * 1024;

// Reply status.
inline constexpr uint8_t kStatusOk = 0;
inline constexpr uint8_t kStatusNoWindow = 1;

// One frame on the socket (a SOCK_SEQPACKET record): this header, then dataLength bytes.
struct FrameHeader {
  enum Kind : uint8_t { kSend = 1, kPost = 2, kReply = 3, kCancel = 4, kQuery = 5 };
  static constexpr uint32_t kMagic = 0x564F4B57;  // "VOKW"
  static constexpr uint16_t kFlagCopyData = 1;

  uint32_t magic = kMagic;
  uint8_t kind = 0;
  uint8_t status = 0;  // replies
  uint16_t flags = 0;
  uint32_t requestId = 0;
  HWND hwnd = 0;
  UINT message = 0;
  uint32_t dataLength = 0;
  uint64_t wParam = 0;  // replies to a query: the owner's pid
  int64_t lParam = 0;   // copy-data: dwData; replies: the result
};
static_assert(sizeof(FrameHeader) == 40);

// An accepted connection of the endpoint: the owner thread of a window writes the reply of a
// sent message on it. The descriptor lives until the last message from it has been answered.
class PeerConnection {
 public:
  PeerConnection(int fd, uint32_t peerPid) : fd_(fd), peerPid_(peerPid) {}
  ~PeerConnection();
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

  int fd() const { return fd_; }
  // The process at the other end, as the kernel names it (0 when it cannot).
  uint32_t peerPid() const { return peerPid_; }
  void reply(uint32_t requestId, uint8_t status, int64_t result, uint64_t extra = 0);

  // The windows the peer process was found to own (the last few found). The peer lives as long
  // as the connection, and a handle is never handed out twice, so a window found to be the
  // peer's stays the peer's or is gone: no other process can ever answer to it.
  bool knownPeerWindow(HWND hwnd) const VOK_EXCLUDES(ownedMutex_);
  void rememberPeerWindow(HWND hwnd) VOK_EXCLUDES(ownedMutex_);

  // Held by whoever reads and handles the connection's frames (the I/O thread, or the owner
  // thread of the window its last frame was for): one reader at a time, frames in order.
  Mutex readMutex;
  // Sends not yet answered, so that a cancel or the sender's end withdraws the ones that have
  // not started.
  std::unordered_map<uint32_t, std::weak_ptr<detail::SentMessage>> inFlight
      VOK_GUARDED_BY(readMutex);
  // The owner thread of the window the last send or post was for (0: none yet); that thread
  // watches the connection while it sleeps in its queue. A hint: any reader handles any frame.
  std::atomic<uint32_t> routedTo{0};
  std::atomic<uint64_t> routedSequence{0};  // when routedTo was last set (a process-wide count)
  // Closed by the peer or no longer readable (a malformed frame): nobody reads it any more; the
  // I/O thread drops it.
  std::atomic<bool> finished{false};
  // The owner thread has just replied on the connection and comes back to its wait: the next
  // frame is left to it (kOwnerReturning -> kFrameLeft) when the I/O thread is woken first.
  enum HandOff : int { kNoHandOff, kOwnerReturning, kFrameLeft };
  std::atomic<int> handOff{kNoHandOff};
  // In the endpoint's list (and so in the I/O thread's epoll set). Under the endpoint's list lock.
  bool listed = false;

 private:
  static constexpr size_t kRememberedWindows = 8;

  const int fd_;
  const uint32_t peerPid_;
  mutable Mutex ownedMutex_;
  std::array<HWND, kRememberedWindows> owned_ VOK_GUARDED_BY(ownedMutex_){};  // 0: free
  size_t nextOwned_ VOK_GUARDED_BY(ownedMutex_) = 0;  // the entry replaced next when all are used
};

// --- Shared by both ends.

std::string slotLockPath(const std::string& dir, uint32_t slot);
std::string socketPath(const std::string& dir, uint32_t slot);
bool fillAddress(const std::string& path, sockaddr_un& addr);
// Same user, or root; pid (when given) receives the peer's process id.
bool peerAllowed(int fd, uint32_t* pid = nullptr);
// One frame as one record; false when it could not be sent whole.
bool sendFrame(int fd, const FrameHeader& header, const void* data);
// A peer that does not take our bytes (or a connect that cannot get through) for 5 s fails.
void boundSends(int fd);

// --- The process endpoint (reference-counted by the windows of the process).

// Starts the endpoint for a first window; false when the runtime folder cannot be used.
[[nodiscard]] bool acquireEndpoint();
void releaseEndpoint();
// A new handle in this process's slot; inUse tells handles still held (after a wrap-around).
HWND newHandle(bool (*inUse)(HWND));
// The slot of the running endpoint; kSlotCount when none.
uint32_t ownSlot();

// --- Sending to another process. These set the last error on failure.

// Sends and waits: the procedure's result in *result. flags: SMTO_BLOCK means not running
// the messages sent to this thread while waiting.
[[nodiscard]] bool sendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                              uint32_t timeoutMs, LRESULT* result);
[[nodiscard]] bool postRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The owner thread and process of a window of another process.
[[nodiscard]] bool queryRemote(HWND hwnd, uint32_t* threadId, uint32_t* pid);

// --- The calling thread's connections to other processes (one per peer process it sent to).
// A connection whose peer has gone (its process ended, crashed or closed it) is closed: when the
// thread sleeps in its queue the connections are watched and the peer's end wakes it; a thread
// that does not sleep there (a Qt loop) closes them when it opens its next connection.

// Appends one entry per connection to a wait, except the one of descriptor skipFd (the caller
// watches it itself): its events tell the peer's end.
void watchConnections(std::vector<pollfd>& fds, int skipFd = -1);
// The descriptor and owner of each connection, for a wait that keeps them in an epoll set (the
// owner tells a connection from a later one with the same descriptor).
void connectionsForWait(std::vector<std::pair<int, std::shared_ptr<void>>>& out);
// Reads the reply waiting on the connection of descriptor fd (one a wait of this thread further
// out waits for, or a late one, dropped).
void readReplyOn(int fd);
// Closes the connections whose peer has gone; O(N) in the thread's connections, one poll.
void dropGoneConnections();
// How many connections the calling thread keeps (for tests).
size_t connectionCount();

// --- The endpoint's connections whose frames are for the calling thread's windows.

// The accepted connections whose last frame was for a window of the calling thread (the most
// recently used ones), appended to peers.
void peersRoutedHere(std::vector<std::shared_ptr<PeerConnection>>& peers);
// The calling thread has registered the connection (EPOLLIN | EPOLLEXCLUSIVE) in the epoll set
// it sleeps on: the I/O thread's registration moves behind it, so that the frames wake the
// calling thread while it waits there and the I/O thread otherwise.
void putIoThreadBehind(const PeerConnection& peer);
// The calling thread (the owner thread the connection is routed to) replies on it next and then
// comes back to its wait or to takeLeftFrames: until then the I/O thread leaves it the next frame.
void replyingAsOwner(const std::shared_ptr<PeerConnection>& peer);
// The calling thread is about to wait or to run something: it reads the frames the I/O thread
// left to it (true when there was one) and ends the hand-offs replyingAsOwner began.
bool takeLeftFrames();
// Reads and handles the first frame waiting on a connection (as the I/O thread does); a
// connection that is finished is shut down, so that the I/O thread drops it.
void readPeerFrames(const std::shared_ptr<PeerConnection>& peer);

// --- Class table.

// The entry of one published window; removed when destroyed.
class ClassEntry {
 public:
  static std::unique_ptr<ClassEntry> publish(std::string_view className, HWND hwnd,
                                             std::string_view title);
  ~ClassEntry();
  ClassEntry(const ClassEntry&) = delete;
  ClassEntry& operator=(const ClassEntry&) = delete;
  bool retitle(std::string_view title);

 private:
  ClassEntry(std::string path, int fd, HWND hwnd) : path_(std::move(path)), fd_(fd), hwnd_(hwnd) {}
  std::string path_;
  int fd_;
  HWND hwnd_;
};

// A live published window of the class (ignoring ASCII case) and title (ignoring ASCII case);
// nullptr matches any. 0 when none.
HWND findPublished(const char* className, const char* title);
// Removes the entries left in classDir by earlier owners of the slot (they are dead: the slot is
// ours now).
void sweepSlotEntries(const std::string& classDir, uint32_t slot);
// The class folder of the running endpoint ("" when none).
std::string endpointClassDir();

}  // namespace vok::win::transport

namespace vok::win::detail {

// Implemented by the window table, called by the reader of an endpoint's connection.
struct RemoteMessage {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool carriesCopyData = false;
  const char* data = nullptr;
  uint32_t dataLength = 0;
};
// Queues a send for the window's owner; null when there is no such window. ownerThread
// receives the window's owner thread.
std::shared_ptr<SentMessage> queueRemoteSend(const RemoteMessage& m,
                                             std::shared_ptr<transport::PeerConnection> from,
                                             uint32_t requestId, uint32_t& ownerThread);
bool queueRemotePost(const RemoteMessage& m, uint32_t senderPid, uint32_t& ownerThread);
// The owner thread of a window of this process; 0 when none.
uint32_t ownerThreadOf(HWND hwnd);

}  // namespace vok::win::detail
