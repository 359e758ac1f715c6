/*
 * Keeps job outcomes in a SQLite table behind one connection and one mutex; the Locked helpers
 * expect the mutex to be held already. Each row change goes through changeInTransaction, whose
 * result tells a committed change of no rows from a failure. open must come before any job of this
 * run is recorded, because it turns every queued row into an interrupted one. After that
 * recordQueued adds a row, recordEnded ends it once, and find reads it back.
 */
#include "server/base/outcomes/outcome_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "lib/wire/job_outcome.h"
#include "platform/files.h"

namespace vok::outcomes {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int64_t kPurgeIntervalSeconds = 3600;
constexpr int kSchemaVersion = 1;

// The version is set last: if a statement before it fails, the file stays at version 0 and the
// next open runs the script again. The number must agree with kSchemaVersion.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS outcome ("
    " job_id INTEGER PRIMARY KEY,"
    " client TEXT NOT NULL,"
    " job_file TEXT NOT NULL,"
    " result_file TEXT NOT NULL,"
    " start_time INTEGER NOT NULL,"
    " end_time INTEGER,"
    " state INTEGER NOT NULL,"
    " code INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS outcome_end ON outcome(end_time);"
    "PRAGMA user_version=1;";

// A prepared statement, finalised at the end of its scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st_);
      st_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return st_ != nullptr; }
  void bind(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
  // Texts are CP1252 bytes, kept as they are.
  void bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the bind.
    // Parameters count from 1, result columns from 0.
    sqlite3_bind_text(st_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  int step() { return ok() ? sqlite3_step(st_) : SQLITE_ERROR; }
  int64_t integer(int column) const { return sqlite3_column_int64(st_, column); }
  bool isNull(int column) const { return sqlite3_column_type(st_, column) == SQLITE_NULL; }
  std::string text(int column) const {
    // The text is fetched before its length, because the byte count refers to the form that the
    // fetch produced. A NULL column gives an empty string.
    const unsigned char* bytes = sqlite3_column_text(st_, column);
    const int n = sqlite3_column_bytes(st_, column);
    return bytes != nullptr
               ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n))
               : std::string();
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs a statement that changes rows inside its own transaction: how many rows it changed, or
// nullopt when the transaction did not commit (nothing changed then).
template <typename Bind>
std::optional<int> changeInTransaction(sqlite3* db, const char* sql, Bind&& bind) {
  // IMMEDIATE takes the write lock at the start, so the wait for another writer happens here and
  // not halfway through.
  if (!exec(db, "BEGIN IMMEDIATE")) return std::nullopt;
  Statement st(db, sql);
  if (st.ok()) bind(st);
  if (!st.ok() || st.step() != SQLITE_DONE) {
    exec(db, "ROLLBACK");
    return std::nullopt;
  }
  const int changed = sqlite3_changes(db);
  if (!exec(db, "COMMIT")) {
    // A failed commit can leave the transaction open, and the next BEGIN would then fail.
    exec(db, "ROLLBACK");
    return std::nullopt;
  }
  return changed;
}

// Creates the file with the store's mode before SQLite opens it (SQLite gives its journal and
// shared-memory files the mode of the database file). An existing file keeps its mode.
bool createWithMode(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kStoreFileMode);
  if (fd < 0) return errno == EEXIST;
  const bool ok = ::fchmod(fd, kStoreFileMode) == 0;  // the umask may have taken bits away
  ::close(fd);
  return ok;
}

bool enableWal(sqlite3* db) {
  Statement wal(db, "PRAGMA journal_mode=WAL");
  // When SQLite cannot switch, it can answer with the mode still in force instead of an error, so
  // the text has to be compared.
  return wal.step() == SQLITE_ROW && wal.text(0) == "wal";
}

// A new, empty database reads as 0; -1 means that the version could not be read.
int schemaVersion(sqlite3* db) {
  Statement st(db, "PRAGMA user_version");
  return st.step() == SQLITE_ROW ? static_cast<int>(st.integer(0)) : -1;
}

}  // namespace

std::string storePath(std::string_view logFile, std::string_view root) {
  const std::string_view logFolder = fs::dirName(logFile);
  if (!logFile.empty() && !logFolder.empty()) return fs::join(logFolder, kStoreFileName);
  if (!root.empty()) return fs::join(root, kStoreFileName);
  return {};
}

int64_t systemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

OutcomeStore::OutcomeStore(WallClock clock) : clock_(std::move(clock)) {}

OutcomeStore::~OutcomeStore() { close(); }

bool OutcomeStore::open(const std::string& path, uint32_t keepDays) {
  ScopedLock hold(mutex_);
  closeLocked();
  // Cleared first, so that a failed open does not report the count of the one before.
  interruptedAtOpen_ = 0;
  if (path.empty()) return false;
  const std::string_view folder = fs::dirName(path);
  if (!folder.empty() && !fs::isDirectory(std::string(folder)) &&
      !fs::makeDirs(std::string(folder))) {
    return false;
  }
  if (!createWithMode(path)) return false;
  sqlite3* db = nullptr;
  // There is no create flag because the file exists by now. SQLite's own connection mutex is off,
  // as mutex_ already keeps the calls apart.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite can hand back a connection even when opening fails, and that one has to be closed
    // too.
    sqlite3_close(db);
    return false;
  }
  db_ = db;
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  const int version =
      enableWal(db_) && exec(db_, "PRAGMA synchronous=FULL") ? schemaVersion(db_) : -1;
  // A file that is not our database (or a newer one) is left alone.
  if (version < 0 || version > kSchemaVersion || (version == 0 && !exec(db_, kSchema))) {
    closeLocked();
    return false;
  }
  keepSeconds_ = static_cast<int64_t>(keepDays) * kSecondsPerDay;
  const int64_t now = clock_();
  // These rows end at now, and the purge below deletes only rows older than its limit, so they
  // survive it even with keepDays at 0.
  const std::optional<int> interrupted = changeInTransaction(
      db_, "UPDATE outcome SET state=?1, code=?2, end_time=?3 WHERE state=?4", [&](Statement& st) {
        st.bind(1, protocol::kOutcomeInterrupted);
        st.bind(2, protocol::kInterruptedCode);
        st.bind(3, now);
        st.bind(4, protocol::kOutcomeQueued);
      });
  if (!interrupted || !purgeLocked(now)) {
    closeLocked();
    return false;
  }
  interruptedAtOpen_ = *interrupted;
  return true;
}

void OutcomeStore::close() {
  ScopedLock hold(mutex_);
  closeLocked();
}

void OutcomeStore::closeLocked() {
  sqlite3_close(db_);
  db_ = nullptr;
}

bool OutcomeStore::isOpen() const {
  ScopedLock hold(mutex_);
  return db_ != nullptr;
}

int OutcomeStore::interruptedAtOpen() const {
  ScopedLock hold(mutex_);
  return interruptedAtOpen_;
}

// With 30 days kept, keepSeconds_ is 2592000: at second 10000000 the rows that ended before
// 7408000 go, and one that ended exactly then stays. lastPurge_ moves only on success, so after a
// failure the next recordEnded can try again.
bool OutcomeStore::purgeLocked(int64_t now) {
  const std::optional<int> purged =
      changeInTransaction(db_, "DELETE FROM outcome WHERE end_time IS NOT NULL AND end_time < ?1",
                          [&](Statement& st) { st.bind(1, now - keepSeconds_); });
  if (purged) lastPurge_ = now;
  return purged.has_value();
}

bool OutcomeStore::recordQueued(const QueuedJob& job) {
  ScopedLock hold(mutex_);
  if (db_ == nullptr) return false;
  const int64_t now = clock_();
  const std::optional<int> changed = changeInTransaction(
      db_,
      "INSERT OR REPLACE INTO outcome (job_id, client, job_file, result_file, start_time, "
      "end_time, state, code) VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6, 0)",
      [&](Statement& st) {
        st.bind(1, static_cast<int64_t>(job.jobId));
        st.bind(2, job.client);
        st.bind(3, job.jobFile);
        st.bind(4, job.resultFile);
        st.bind(5, now);
        st.bind(6, protocol::kOutcomeQueued);
      });
  // SQLite does not count the row that REPLACE removes, so a reused id gives 1 as well.
  return changed == 1;
}

Recorded OutcomeStore::recordEnded(uint32_t jobId, int32_t code) {
  ScopedLock hold(mutex_);
  if (db_ == nullptr) return Recorded::Failed;
  const int64_t now = clock_();
  // The state condition keeps the first end: a second call for the same id changes no row and
  // returns NoQueuedJob.
  const std::optional<int> changed = changeInTransaction(
      db_, "UPDATE outcome SET state=?1, code=?2, end_time=?3 WHERE job_id=?4 AND state=?5",
      [&](Statement& st) {
        st.bind(1, protocol::kOutcomeEnded);
        st.bind(2, code);
        st.bind(3, now);
        st.bind(4, static_cast<int64_t>(jobId));
        st.bind(5, protocol::kOutcomeQueued);
      });
  // The expired rows go at most once an hour, after the record (which must not wait for it).
  if (now - lastPurge_ >= kPurgeIntervalSeconds) (void)purgeLocked(now);
  // The result of the purge plays no part: the answer depends on the update alone.
  if (!changed) return Recorded::Failed;
  return *changed == 1 ? Recorded::Stored : Recorded::NoQueuedJob;
}

std::optional<OutcomeRecord> OutcomeStore::find(uint32_t jobId) {
  ScopedLock hold(mutex_);
  if (db_ == nullptr) return std::nullopt;
  Statement st(db_,
               "SELECT client, job_file, result_file, start_time, end_time, state, code "
               "FROM outcome WHERE job_id=?1");
  if (!st.ok()) return std::nullopt;
  st.bind(1, static_cast<int64_t>(jobId));
  if (st.step() != SQLITE_ROW) return std::nullopt;
  OutcomeRecord r;
  r.jobId = jobId;
  r.client = st.text(0);
  r.jobFile = st.text(1);
  r.resultFile = st.text(2);
  r.startTime = st.integer(3);
  if (!st.isNull(4)) r.endTime = st.integer(4);
  r.state = static_cast<int32_t>(st.integer(5));
  r.code = static_cast<int32_t>(st.integer(6));
  return r;
}

// Built at the first call, which C++ makes thread-safe, and closed until open succeeds.
OutcomeStore& outcomeStore() {
  static OutcomeStore store;
  return store;
}

}  // namespace vok::outcomes
