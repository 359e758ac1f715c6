// The job outcome store: one row for every job file the server started, kept in a small SQLite
// database beside the server log, so that a client that lost a job's end notice (it crashed or
// restarted, or the datagram was lost) still learns how the job ended, also after the server
// itself restarted. A job is recorded when it is queued (before its id is answered) and again
// when it ends (before its end notice is sent); each record is one transaction of its own, in
// WAL mode with full synchronisation, so a record that was answered survives a crash or a power
// cut. Rows are kept for a number of days after their end.
//
// Table outcome (user_version 1):
//   job_id INTEGER PRIMARY KEY   the job id (new for each job of a run)
//   client TEXT                  who started it, as the client list shows it (CP1252)
//   job_file TEXT                the job file's name in IN
//   result_file TEXT             the result file's name in OUT
//   start_time INTEGER           seconds since 1970 (UTC) when it was queued
//   end_time INTEGER             seconds since 1970 when it ended; NULL while queued
//   state INTEGER                1 queued, 4 ended, 6 interrupted (protocol/job_outcome.h)
//   code INTEGER                 the end code; 0 while queued, 2006 when interrupted
// A job id a later run draws again replaces the older row.
//
// Thread: any. One connection, used under the store's own lock; no call takes another lock
// while holding it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/annotated_mutex.h"

struct sqlite3;

namespace vok::outcomes {

// The database's file name, in the folder of the server log.
inline constexpr std::string_view kStoreFileName = "VOKOutcomes.db";
inline constexpr int64_t kSecondsPerDay = 86400;
// The file's mode: the server's user reads and writes, its group reads.
inline constexpr unsigned kStoreFileMode = 0640;

// The store's path: beside the log file when there is one, else in Root ("" when neither is
// known: no store).
std::string storePath(std::string_view logFile, std::string_view root);

// Seconds since 1970 (UTC).
using WallClock = std::function<int64_t()>;
int64_t systemSeconds();

struct QueuedJob {
  uint32_t jobId = 0;
  std::string client;
  std::string jobFile;
  std::string resultFile;
};

struct OutcomeRecord {
  uint32_t jobId = 0;
  std::string client;
  std::string jobFile;
  std::string resultFile;
  int64_t startTime = 0;
  std::optional<int64_t> endTime;
  int32_t state = 0;
  int32_t code = 0;
};

// What recordEnded did.
enum class Recorded {
  Stored,       // the job's row is ended
  NoQueuedJob,  // no queued row of that id (a job the store never had, or one already ended)
  Failed,       // the store is closed, or the change did not commit
};

class OutcomeStore {
 public:
  explicit OutcomeStore(WallClock clock = systemSeconds);
  ~OutcomeStore();
  OutcomeStore(const OutcomeStore&) = delete;
  OutcomeStore& operator=(const OutcomeStore&) = delete;

  // Opens the database (created with mode 0640, with its folder, when missing). The jobs an
  // earlier run left queued become interrupted (state 6, code 2006, ended now), and the rows
  // that ended more than keepDays ago are forgotten. False when it cannot be opened: the store
  // then records nothing and finds nothing.
  [[nodiscard]] bool open(const std::string& path, uint32_t keepDays);
  void close();
  bool isOpen() const;
  // How many jobs the last open found interrupted.
  int interruptedAtOpen() const;

  // A job was queued: its row, replacing any older row of the same id. False when not stored.
  [[nodiscard]] bool recordQueued(const QueuedJob& job);
  // The job ended with code: its row, if still queued, becomes ended now. Also forgets the
  // expired rows, at most once an hour.
  [[nodiscard]] Recorded recordEnded(uint32_t jobId, int32_t code);
  // The row of that id; nullopt when there is none (or the store is closed).
  std::optional<OutcomeRecord> find(uint32_t jobId);

 private:
  bool purgeLocked(int64_t now) VOK_REQUIRES(mutex_);
  void closeLocked() VOK_REQUIRES(mutex_);

  WallClock clock_;
  mutable Mutex mutex_;
  sqlite3* db_ VOK_GUARDED_BY(mutex_) = nullptr;
  int64_t keepSeconds_ VOK_GUARDED_BY(mutex_) = 0;
  int64_t lastPurge_ VOK_GUARDED_BY(mutex_) = 0;
  int interruptedAtOpen_ VOK_GUARDED_BY(mutex_) = 0;
};

// The server's one store (opened by the core start-up).
OutcomeStore& outcomeStore();

}  // namespace vok::outcomes
