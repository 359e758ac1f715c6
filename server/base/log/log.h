// The server log: one text file divided into blocks (one per server run), lines with a detail
// level, archived at start-up when it has grown beyond its size, and mirrored to the monitor
// pane of the main window while the operator has it on.
//
// File format (CP1252, CR LF):
//   "//START-BLOCK [%d]: %02d-%02d-%04d %02d:%02d.%02d"   when the file is opened
//   "%02d:%02d.%02d , %s"                                  each line: the text with its control
//                                                          characters but tab escaped ("\r",
//                                                          "\n", "\xHH"), so one text is one line
//   "//END-BLOCK"                                          when the file is closed
// Archives: "<FolderArchive>/VOKLog-%02d-%02d%02d%04d_%02d%02d.txt" (counter, day, month, year,
// hour, minute).
//
// Under a service manager the lines at level 1 are also copied to a journal descriptor
// (standard error), each behind its syslog priority: "<3>" for a failure, "<6>" otherwise. The
// copy holds the text without its time stamp (the journal stamps it), in UTF-8, one entry per
// text line; the file is written as without it. A LineBatch gathers the journal copies too and
// writes them whole lines at a time, at most kJournalWriteMax bytes in one write (under a pipe's
// atomic size, so no other writer's line cuts into one).
//
// Thread: any. Each line reaches the file whole or not at all (a line that meets a full disk is
// cut back), so lines of different threads never mix; opening and closing exclude writers.
// While a LineBatch lives on a thread, that thread's lines are gathered and reach the file
// together in one write (see LineBatch); elsewhere each line is written as it comes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace vok::log {

class LineBatch;

// Receives each accepted line without its time stamp (from the character after the first
// comma: the text and CR LF). Called on the writer's thread; must be thread-safe.
using MonitorSink = std::function<void(std::string_view line)>;
using LocalClock = std::function<clock::LocalTime()>;

// Levels the server uses.
inline constexpr int kLevelRequest = 1;    // requests, results, errors
inline constexpr int kLevelLockId = 2;     // lock ids of the register's user data
inline constexpr int kLevelTimerTick = 3;  // the session timer's tick

// The syslog priorities of the journal copy.
inline constexpr int kPriorityError = 3;
inline constexpr int kPriorityInfo = 6;
// The priority of a line's text: a failure ("error", "fail" in any letter case) is an error.
int syslogPriority(std::string_view text);
// The journal copy of a text: each of its text lines (split at CR and LF, empty ones dropped)
// as "<priority>line\n", in UTF-8.
std::string journalEntry(std::string_view text);
// The same with the text's priority already known.
std::string journalEntry(std::string_view text, int priority);

class ServerLog {
 public:
  explicit ServerLog(LocalClock clock = clock::localNow);
  ~ServerLog();
  ServerLog(const ServerLog&) = delete;
  ServerLog& operator=(const ServerLog&) = delete;

  // Reads the LOG\Server settings, archives an over-size file, opens the file and writes the
  // block start. True when the file is open; it is then active. An archive copy that fails
  // leaves the file in place (and the counters unchanged): the new block is appended to it.
  bool OpenLog();
  // Writes the block end, increments BlockID in the registry and closes the file.
  // Nothing happens when the file is not open.
  void CloseLog();
  // True when the file is active, the monitor is on or the journal copy is on: callers test it
  // before formatting.
  [[nodiscard]] bool LogActive() const;
  // 0 when level is above the detail level (nothing written); else 1.
  int WriteLog(std::string_view text, int level);

  // FileLOG; BlockID; BlockID := 0 when reset, else BlockID + 1 (the new value is returned).
  std::string GetLogFileName() const;
  uint32_t GetBlockID() const;
  uint32_t SetBlockID(bool reset);

  // Detail level: 1 until the start-up sets DebugLevel.
  void SetLogLevel(int level);
  int LogLevel() const;
  // The monitor mirror, set by the main window; lines reach it only while it is on.
  void SetMonitorSink(MonitorSink sink);
  void SetMonitorOn(bool on);
  bool FileActive() const;
  // The journal copy of the level-1 lines goes to fd (not owned); -1 turns it off (the default).
  void SetJournalCopy(int fd);

 private:
  friend class LineBatch;
  std::string stamp() const;
  void writeLocked(std::string_view lines);
  void flushBatches();
  void enrol(LineBatch* batch);
  void leave(LineBatch* batch);
  uint32_t archiveOrKeep(const std::string& path, uint32_t blockId);
  void closeFileLocked();
  // The journal copy of a line at level, when the copy is on: gathered in batch when there is
  // one, else written now.
  void copyToJournal(std::string_view text, int level, int priority, LineBatch* batch);
  void writeJournal(std::string_view entries);

  LocalClock clock_;
  mutable std::shared_mutex fileLock_;  // shared: writers; exclusive: open and close
  std::mutex appendLock_;               // one line at a time, so a failed one can be cut back
  int fd_ = -1;
  std::atomic<bool> fileActive_{false};
  std::atomic<int> level_{1};
  mutable std::mutex sinkLock_;
  std::shared_ptr<const MonitorSink> sink_;
  std::atomic<bool> monitorOn_{false};
  std::atomic<int> journalFd_{-1};
  std::mutex journalLock_;  // one write at a time, so entries of two threads never mix
  std::mutex batchesLock_;  // before a batch's own lock, never after it
  std::vector<LineBatch*> batches_;
};

// The lines the constructing thread writes to log while the batch lives, gathered and written
// with one write(2) when it ends (the command executor keeps one around each command: its
// lines become two writes, one before the device call and one at the end). Each line is stamped,
// checked against the detail level and mirrored to the monitor when it is written, as without a
// batch; only the file and the journal copy wait. Nothing that matters waits for long: the lines go
// to the file when the batch ends (before its thread answers or notifies anybody of what it did),
// at flushThread() (before a device call, so the line naming a call that hangs or crashes is on
// disk), at once for a level-1 line that reports a failure (so a crash right after it keeps it),
// when they pass kFlushBytes, and when the log is opened or closed. A batch begun inside another on
// the same thread takes the outer one's lines over and writes them first, so the file keeps each
// thread's order.
//
// Thread: its constructing thread (flush() from any).
ServerLog& serverLog();
class LineBatch {
 public:
  static constexpr size_t kFlushBytes = 16 * 1024;
  static constexpr size_t kJournalWriteMax = 4096;  // PIPE_BUF

  explicit LineBatch(ServerLog& log = serverLog());
  ~LineBatch();
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;

  // Writes the gathered lines now.
  void flush();
  // Writes the lines every batch of the calling thread holds: called before the thread tells
  // anybody else what it did.
  static void flushThread();

 private:
  friend class ServerLog;
  // The innermost batch of the calling thread for log; null when there is none.
  static LineBatch* current(const ServerLog& log);
  // Appends a finished line; true when the batch should be written now.
  bool add(std::string_view line);
  // Appends journal entries (whole lines), writing the gathered ones first when the write would
  // pass kJournalWriteMax.
  void addJournal(std::string_view entries);

  ServerLog& log_;
  LineBatch* outer_;
  std::mutex lock_;  // the lines: appended by the owner, taken by any flush
  std::string lines_;
  std::string journal_;  // the gathered journal entries
};

// The server's one logger, and the interface the server's modules call.
ServerLog& serverLog();
inline bool OpenLog() { return serverLog().OpenLog(); }
inline void CloseLog() { serverLog().CloseLog(); }
inline bool LogActive() { return serverLog().LogActive(); }
inline int WriteLog(std::string_view text, int level) { return serverLog().WriteLog(text, level); }
inline std::string GetLogFileName() { return serverLog().GetLogFileName(); }
inline uint32_t GetBlockID() { return serverLog().GetBlockID(); }
inline uint32_t SetBlockID(bool reset) { return serverLog().SetBlockID(reset); }
// printf-style line for the server's one logger; formats nothing when the log is not active.
int WriteLogF(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vok::log
