#include "platform/registry.h"

#include <pthread.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vok::reg {
namespace {

// Layout of the store. Keys are rows of `keys` named by their whole folded path ("software\x");
// the hive roots are implicit. Values are rows of `vals` named by (hive, folded key path, folded
// value name), so a read is one primary-key lookup. Names are kept as blobs: they are CP1252 bytes.
// `seq` keeps creation order for enumeration.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  seq INTEGER PRIMARY KEY,"
    "  hive INTEGER NOT NULL,"
    "  path BLOB NOT NULL,"    // folded full path
    "  parent BLOB NOT NULL,"  // folded path of the parent ("" for a top-level key)
    "  name BLOB NOT NULL,"    // last part, case kept
    "  UNIQUE(hive, path));"
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(hive, parent);"
    "CREATE TABLE IF NOT EXISTS vals("
    "  hive INTEGER NOT NULL,"
    "  key BLOB NOT NULL,"   // folded full path of the key
    "  fold BLOB NOT NULL,"  // folded value name
    "  name BLOB NOT NULL,"  // value name, case kept
    "  kind INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  seq INTEGER NOT NULL,"
    "  PRIMARY KEY(hive, key, fold)) WITHOUT ROWID;"
    "PRAGMA user_version = 1;";

constexpr int kBusyTimeoutMs = 10000;

// Every statement the store runs, prepared once per connection.
enum Stmt : size_t {
  kDataVersion,
  kGetValue,
  kKeyExists,
  kKeyName,
  kInsertKey,
  kDeleteKeys,
  kDeleteKeyValues,
  kUpsertValue,
  kDeleteValue,
  kListValues,
  kListSubkeys,
  kBegin,
  kCommit,
  kRollback,
  kSavepoint,
  kRelease,
  kRollbackTo,
  kStmtCount
};

constexpr std::array<const char*, kStmtCount> kSql = {
    "PRAGMA data_version",
    "SELECT name, kind, data FROM vals WHERE hive=?1 AND key=?2 AND fold=?3",
    "SELECT 1 FROM keys WHERE hive=?1 AND path=?2",
    "SELECT name FROM keys WHERE hive=?1 AND path=?2",
    "INSERT OR IGNORE INTO keys(hive, path, parent, name) VALUES(?1, ?2, ?3, ?4)",
    "DELETE FROM keys WHERE hive=?1 AND (path=?2 OR (path>=?3 AND path<?4))",
    "DELETE FROM vals WHERE hive=?1 AND (key=?2 OR (key>=?3 AND key<?4))",
    "INSERT INTO vals(hive, key, fold, name, kind, data, seq) VALUES(?1, ?2, ?3, ?4, ?5, ?6,"
    " (SELECT ifnull(max(seq), 0) + 1 FROM vals WHERE hive=?1 AND key=?2))"
    " ON CONFLICT(hive, key, fold) DO UPDATE SET kind=excluded.kind, data=excluded.data",
    "DELETE FROM vals WHERE hive=?1 AND key=?2 AND fold=?3",
    "SELECT name, kind, data FROM vals WHERE hive=?1 AND key=?2 ORDER BY seq",
    "SELECT name FROM keys WHERE hive=?1 AND parent=?2 ORDER BY seq",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SAVEPOINT vok_write",
    "RELEASE vok_write",
    "ROLLBACK TO vok_write",
};

// Set by forbidCreation(): no connection of this process creates the store file.
std::atomic<bool> gCreationForbidden{false};

// Bumped in a forked child: a connection inherited through fork() must not be used there.
std::atomic<unsigned> gForkGeneration{0};

// Bumped by environmentChanged(): each thread looks at the store's environment again on its
// next call (and only then, so a read costs no getenv).
std::atomic<unsigned> gEnvGeneration{0};

void registerForkHandler() {
  static const int registered = pthread_atfork(nullptr, nullptr, [] { ++gForkGeneration; });
  (void)registered;
}

int hiveNumber(Hive hive) { return hive == Hive::ClassesRoot ? 1 : 0; }

// Strips the '\' at either end; false when a part in between is empty.
bool trimKey(std::string_view key, std::string_view& out) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  if (key.find("\\\\") != std::string_view::npos) return false;
  out = key;
  return true;
}

void foldInto(std::string& dst, std::string_view src) {
  dst.resize(src.size());
  for (size_t i = 0; i < src.size(); ++i) dst[i] = text::toLowerAscii(src[i]);
}

std::string_view columnBlob(sqlite3_stmt* st, int col) {
  const void* p = sqlite3_column_blob(st, col);
  const int n = sqlite3_column_bytes(st, col);
  if (p == nullptr || n <= 0) return {};
  return {static_cast<const char*>(p), static_cast<size_t>(n)};
}

void bindBlob(sqlite3_stmt* st, int index, std::string_view bytes) {
  // A zero-length blob needs a non-null pointer, or SQLite binds NULL.
  sqlite3_bind_blob(st, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_STATIC);
}

// Resets a statement when the scope ends, so no read transaction stays open.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* st) : st_(st) {}
  ~ResetOnExit() { sqlite3_reset(st_); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* st_;
};

std::string defaultStorePath() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::string(xdg) + "/vok/registry.db";
  }
  std::string home;
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  if (home.empty()) return {};
  return home + "/.config/vok/registry.db";
}

// The environment the store path was derived from; compared cheaply on every call so that a
// change of VOK_REGISTRY (tests switch registries in one process) reopens the store.
struct PathSource {
  bool fromEnv = false;
  std::string registry, xdg, home;

  static bool same(const std::string& cached, const char* now) {
    return now == nullptr ? cached.empty() : cached == now;
  }
  static std::string copy(const char* s) { return s == nullptr ? std::string() : std::string(s); }

  bool matches() const {
    const char* env = std::getenv("VOK_REGISTRY");
    const bool envSet = env != nullptr && *env != '\0';
    if (envSet != fromEnv) return false;
    if (envSet) return registry == env;
    return same(xdg, std::getenv("XDG_CONFIG_HOME")) && same(home, std::getenv("HOME"));
  }

  static PathSource current() {
    PathSource s;
    const char* env = std::getenv("VOK_REGISTRY");
    s.fromEnv = env != nullptr && *env != '\0';
    if (s.fromEnv) {
      s.registry = env;
    } else {
      s.xdg = copy(std::getenv("XDG_CONFIG_HOME"));
      s.home = copy(std::getenv("HOME"));
    }
    return s;
  }

  std::string path() const { return fromEnv ? registry : defaultStorePath(); }
};

// The WAL-index header at the start of the store's -shm file (SQLite's WAL-index format): 48
// bytes kept twice, at offsets 0 and 48. Every commit and every restart of the WAL rewrites it
// (iChange counts commits, mxFrame is the last committed frame, the salts change with each
// restart), copy 1 first, then copy 0; a reader trusts it only when both copies agree, it is
// initialised and its checksum holds. SQLite itself tells another connection's commit by a
// header that differs from the one it last saw, which is what data_version reports.
using WalIndexHeader = std::array<uint32_t, 12>;

// A connection's view of that header, read lock-free from SQLite's own mapping of the -shm file
// (never a descriptor of ours: closing it would drop SQLite's locks of this process). The
// mapping lives as long as the connection's WAL, so until the connection closes; while it is
// open the file is neither truncated nor removed (its last user does that).
class WalIndex {
 public:
  static constexpr int kRegionSize = 32768;  // SQLite maps the -shm in regions of this size

  void attach(const volatile void* region) {
    words_ = static_cast<const volatile uint32_t*>(region);
  }
  void detach() { words_ = nullptr; }

  // The header as it stands: nullopt while a commit is writing it (the copies differ), before
  // it is initialised, when it is damaged, or with no mapping.
  std::optional<WalIndexHeader> read() const {
    WalIndexHeader h;
    if (!load(h) || !sound(h)) return std::nullopt;
    return h;
  }

  // True when both copies still hold `seen` (a header read() returned): nobody committed or
  // restarted the WAL since it was read.
  bool matches(const WalIndexHeader& seen) const {
    WalIndexHeader h;
    return load(h) && h == seen;
  }

 private:
  static constexpr uint32_t kVersion = 3007000;  // iVersion
  static constexpr size_t kIsInitByte = 12;
  static constexpr size_t kChecksumWord = 10;  // aCksum[2], over the 40 bytes before it

  // Copy 0, then copy 1 (the reverse of the writer's order); every load is an acquire, so each
  // is ordered before the next and before anything this thread reads afterwards (acquire loads
  // rather than fences, which the thread sanitizer does not support); true when the copies agree.
  bool load(WalIndexHeader& first) const {
    if (words_ == nullptr) return false;
    WalIndexHeader second;
    for (size_t i = 0; i < first.size(); ++i)
      first[i] = __atomic_load_n(&words_[i], __ATOMIC_ACQUIRE);
    for (size_t i = 0; i < second.size(); ++i)
      second[i] = __atomic_load_n(&words_[first.size() + i], __ATOMIC_ACQUIRE);
    return first == second;
  }

  static bool sound(const WalIndexHeader& h) {
    unsigned char bytes[sizeof(WalIndexHeader)];
    std::memcpy(bytes, h.data(), sizeof bytes);
    if (h[0] != kVersion || bytes[kIsInitByte] == 0) return false;
    uint32_t s1 = 0, s2 = 0;  // SQLite's checksum, native byte order
    for (size_t i = 0; i < kChecksumWord; i += 2) {
      s1 += h[i] + s2;
      s2 += h[i + 1] + s1;
    }
    return s1 == h[kChecksumWord] && s2 == h[kChecksumWord + 1];
  }

  const volatile uint32_t* words_ = nullptr;
};

// One value as a read found it: the stored row, or its absence.
struct CachedValue {
  bool found = false;
  std::string name;
  uint32_t kind = kNone;
  std::string data;
  uint64_t stamp = 0;  // the cache's stamp when it was read
};

// The values one connection has read, keyed by hive, key and value name as the caller spelled
// them (so a hit trims and folds nothing). An entry is current while the database's
// data_version seen on that connection stays the same: it changes when any other connection,
// of this process or another, commits. The connection's own changes outdate every entry
// instead, as data_version does not count them. An outdated entry is read again into the same
// place. Bounded: emptied when full.
//
// With each data_version the cache keeps the WAL-index header read just before the read
// transaction that saw it: while the header is still that one, nobody has committed since, so
// data_version is unchanged too and the cache is current without a transaction.
class ValueCache {
 public:
  static constexpr size_t kMaxEntries = 512;

  // Notes the database's data_version, read in a transaction begun after `headerBefore` was
  // read (nullopt: none to go by): a change since the last look outdates every entry.
  void sync(int64_t dataVersion, const std::optional<WalIndexHeader>& headerBefore) {
    header_ = headerBefore;
    if (dataVersion == version_) return;
    version_ = dataVersion;
    ++stamp_;
  }

  // True when the store's header is still the one noted with the data_version: no commit since.
  bool unchangedSinceSync(const WalIndex& index) const {
    return header_.has_value() && index.matches(*header_);
  }

  void outdate() {
    version_ = -1;
    header_.reset();
    ++stamp_;
  }

  void clear() {
    entries_.clear();
    outdate();
  }

  // The entry for the value, made (outdated) when there was none.
  CachedValue& entry(Hive hive, std::string_view key, std::string_view value) {
    probe_.clear();
    probe_.push_back(hive == Hive::ClassesRoot ? '1' : '0');
    const auto keySize = static_cast<uint32_t>(key.size());
    probe_.append(reinterpret_cast<const char*>(&keySize), sizeof keySize);
    probe_.append(key);
    probe_.append(value);
    if (const auto it = entries_.find(probe_); it != entries_.end()) return it->second;
    if (entries_.size() >= kMaxEntries) entries_.clear();
    return entries_[probe_];
  }

  bool isCurrent(const CachedValue& v) const { return v.stamp == stamp_; }
  void markCurrent(CachedValue& v) const { v.stamp = stamp_; }

 private:
  std::unordered_map<std::string, CachedValue> entries_;
  std::string probe_;
  int64_t version_ = -1;
  std::optional<WalIndexHeader> header_;  // read before the check that saw version_
  uint64_t stamp_ = 1;                    // a new entry (stamp 0) is outdated
};

// One SQLite connection with its prepared statements and the values read through it.
class Connection {
 public:
  Connection() = default;
  ~Connection() { close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool open(const std::string& path) {
    close();
    if (path.empty()) return false;
    const bool mayCreate = !gCreationForbidden.load(std::memory_order_relaxed);
    // Without creation, a zero-length file is not taken as a new store (SQLite would lay its
    // tables into it).
    if (!mayCreate && (!fs::exists(path) || fs::fileSize(path) <= 0)) return false;
    const std::string_view dir = fs::dirName(path);
    if (mayCreate && !dir.empty() && !fs::makeDirs(std::string(dir))) return false;
    const bool created = mayCreate && !fs::exists(path);
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | (mayCreate ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      db = nullptr;
    }
    // A store that cannot be written (a read-only file or file system) is still read.
    readOnly_ = db == nullptr || sqlite3_db_readonly(db, "main") == 1;
    if (readOnly_) {
      sqlite3_close(db);
      db = openReadOnly(path);
      if (db == nullptr) return false;
    }
    // A new store is ours: its journals, made later, take its mode. (Never a descriptor of our
    // own on the store: closing it would drop SQLite's locks of this process.)
    if (created) (void)::chmod(path.c_str(), fs::kOwnFileMode);
    db_ = db;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (readOnly_) {
      if (userVersion() >= 1) return true;
      close();
      return false;
    }
    if (!enableWal() || !exec("PRAGMA synchronous=FULL") || !ensureSchema()) {
      close();
      return false;
    }
    return true;
  }

  bool readOnly() const { return readOnly_; }

  // Whether the database's pages are sound ("PRAGMA quick_check" answers "ok").
  bool sound() {
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW && text::equalsNoCase(columnBlob(st, 0), "ok");
    sqlite3_finalize(st);
    return ok;
  }

  void close() {
    cache_.clear();
    walIndex_.detach();
    walIndexTried_ = false;
    for (sqlite3_stmt*& st : stmts_) {
      sqlite3_finalize(st);
      st = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
  }

  // After fork(): the child must not touch the parent's connection, not even to close it.
  void abandon() {
    cache_.clear();
    walIndex_.detach();
    walIndexTried_ = false;
    stmts_.fill(nullptr);
    db_ = nullptr;
  }

  bool isOpen() const { return db_ != nullptr; }

  // True when the file was unlinked or renamed since it was opened.
  bool hasMoved() {
    int moved = 0;
    return sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
           moved != 0;
  }

  sqlite3_stmt* stmt(Stmt which) {
    sqlite3_stmt*& st = stmts_[which];
    if (st == nullptr && sqlite3_prepare_v3(db_, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &st,
                                            nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      st = nullptr;
    }
    return st;
  }

  // Runs a statement that returns no rows.
  bool run(Stmt which) {
    sqlite3_stmt* st = stmt(which);
    if (st == nullptr) return false;
    ResetOnExit reset(st);
    return sqlite3_step(st) == SQLITE_DONE;
  }

  int changes() const { return sqlite3_changes(db_); }

  ValueCache& cache() { return cache_; }

  const WalIndex& walIndex() const { return walIndex_; }

  // Finds SQLite's mapping of the store's WAL index, once per connection. Called inside a read
  // transaction, when the connection's WAL and its -shm file are open. Only a store this
  // connection writes is known to be in WAL mode (open() made it so, and no one can leave WAL
  // mode while the connection is open); a read-only one keeps the check in a transaction.
  void watchWalIndex() {
    if (walIndexTried_ || readOnly_) return;
    walIndexTried_ = true;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr || file->pMethods->iVersion < 2 ||
        file->pMethods->xShmMap == nullptr) {
      return;
    }
    // Region 0 is mapped already: asked not to extend the file, SQLite hands it out as it is.
    void volatile* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, WalIndex::kRegionSize, 0, &region) == SQLITE_OK &&
        region != nullptr) {
      walIndex_.attach(region);
    }
  }

 private:
  bool exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // Switching a new file to WAL needs a moment without other users: retried within a bound.
  bool enableWal() {
    const uint32_t start = clock::tickCount();
    while (clock::ticksSince(start) < static_cast<uint32_t>(kBusyTimeoutMs)) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
      }
      const bool wal =
          sqlite3_step(st) == SQLITE_ROW && text::equalsNoCase(columnBlob(st, 0), "wal");
      sqlite3_finalize(st);
      if (wal) return true;
      clock::sleepMs(20);
    }
    return false;
  }

  // Read-only: first as SQLite shares it with writers; a write-ahead-logged store on a file
  // system where its shared-memory file cannot be made, as an unchanging file.
  static sqlite3* openReadOnly(const std::string& path) {
    for (const bool immutable : {false, true}) {
      sqlite3* db = nullptr;
      const std::string name = immutable ? "file:" + uriPath(path) + "?immutable=1" : path;
      const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
      if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) == SQLITE_OK &&
          userVersionOf(db) >= 1) {
        return db;
      }
      sqlite3_close(db);
    }
    return nullptr;
  }

  // A path as a file: URI's path ('%', '?' and '#' escaped).
  static std::string uriPath(const std::string& path) {
    std::string out;
    for (const char ch : path) {
      if (ch == '%' || ch == '?' || ch == '#') {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += '%';
        out += kHex[(static_cast<unsigned char>(ch) >> 4) & 0xF];
        out += kHex[static_cast<unsigned char>(ch) & 0xF];
      } else {
        out += ch;
      }
    }
    return out;
  }

  static int userVersionOf(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      version = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    return version;
  }

  int userVersion() { return userVersionOf(db_); }

  bool ensureSchema() {
    const int version = userVersion();
    if (version < 0) return false;  // not a database
    if (version >= 1) return true;
    if (!exec("BEGIN IMMEDIATE")) return false;
    if (!exec(kSchema)) {
      exec("ROLLBACK");
      return false;
    }
    if (exec("COMMIT")) return true;
    exec("ROLLBACK");
    return false;
  }

  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  std::array<sqlite3_stmt*, kStmtCount> stmts_{};
  ValueCache cache_;
  WalIndex walIndex_;
  bool walIndexTried_ = false;
};

// The calling thread's store: its own connection (so a Transaction belongs to its thread and
// no lock is needed), the nesting of Transactions and reusable buffers for folded names.
struct ThreadStore {
  Connection conn;
  PathSource source;
  std::string path;
  unsigned forkGeneration = 0;
  unsigned envGeneration = 0;  // gEnvGeneration when source was last compared
  int depth = 0;               // open Transaction scopes
  bool doomed = false;         // an inner scope ended without commit: the outer one rolls back
  int readScopes = 0;          // open ReadScopes
  bool scopeChecked = false;   // the innermost ReadScope has checked the store for commits
  std::string keyFold, valueFold, lowBound, highBound;
  CachedValue uncached;  // a row read inside a Transaction, which bypasses the cache

  // True while the open connection is the one the environment names: the environment is looked
  // at only after environmentChanged() (an open Transaction stays on its database to its end).
  bool onCurrentStore() {
    if (!conn.isOpen()) return false;
    if (depth > 0) return true;
    const unsigned g = gEnvGeneration.load(std::memory_order_acquire);
    if (g == envGeneration) return true;
    if (!source.matches()) return false;
    envGeneration = g;
    return true;
  }

  // The connection for the current VOK_REGISTRY; reopened when it changed.
  Connection* get() {
    if (forkGeneration != gForkGeneration.load(std::memory_order_relaxed)) {
      conn.abandon();
      depth = 0;
      doomed = false;
      scopeChecked = false;
      forkGeneration = gForkGeneration.load();
    }
    if (onCurrentStore()) return &conn;
    registerForkHandler();
    envGeneration = gEnvGeneration.load(std::memory_order_acquire);
    source = PathSource::current();
    path = source.path();
    return conn.open(path) ? &conn : nullptr;
  }

  // Before a change: a store file deleted or replaced since it was opened is opened afresh, so
  // a change never lands in an unlinked file (readers keep what they had until then).
  Connection* getForWrite() {
    Connection* c = get();
    if (c == nullptr || depth > 0 || !c->hasMoved()) return c;
    return conn.open(path) ? &conn : nullptr;
  }
};

ThreadStore& threadStore() {
  thread_local ThreadStore store;
  return store;
}

// One atomic change: its own IMMEDIATE transaction, or a savepoint inside the thread's open
// Transaction. A fault injected for tests turns into a rollback just before the change would
// become durable, so nothing half-done stays behind.
class WriteUnit {
 public:
  WriteUnit(const ThreadStore& s, Connection& c) : c_(c), nested_(s.depth > 0) {
    c_.cache().outdate();  // this connection's own commit does not change its data_version
    started_ = c_.run(nested_ ? kSavepoint : kBegin);
  }
  ~WriteUnit() {
    if (started_) rollback();
  }
  WriteUnit(const WriteUnit&) = delete;
  WriteUnit& operator=(const WriteUnit&) = delete;

  bool started() const { return started_; }

  bool finish() {
    if (!started_) return false;
    if (fault::shouldFail(fault::Site::RegistryWrite)) return false;  // destructor rolls back
    if (!c_.run(nested_ ? kRelease : kCommit)) return false;
    started_ = false;
    return true;
  }

 private:
  void rollback() {
    started_ = false;
    if (nested_) {
      (void)c_.run(kRollbackTo);
      (void)c_.run(kRelease);
    } else {
      (void)c_.run(kRollback);
    }
  }

  Connection& c_;
  const bool nested_;
  bool started_ = false;
};

// A key path prepared for statements: trimmed and folded into the thread's buffer.
struct KeyRef {
  std::string_view trimmed;  // case kept
  std::string_view folded;   // view of ThreadStore::keyFold
};

bool prepareKey(ThreadStore& s, std::string_view key, KeyRef& ref) {
  if (!trimKey(key, ref.trimmed)) return false;
  foldInto(s.keyFold, ref.trimmed);
  ref.folded = s.keyFold;
  return true;
}

bool keyRowExists(Connection& c, int hive, std::string_view folded) {
  if (folded.empty()) return true;  // the hive root
  sqlite3_stmt* st = c.stmt(kKeyExists);
  if (st == nullptr) return false;
  ResetOnExit reset(st);
  sqlite3_bind_int(st, 1, hive);
  bindBlob(st, 2, folded);
  return sqlite3_step(st) == SQLITE_ROW;
}

enum class Fetch { Found, Missing, Failed };

// One value row straight from the database.
Fetch fetchValue(ThreadStore& s, Connection& c, Hive hive, std::string_view key,
                 std::string_view value, CachedValue& out) {
  out.found = false;
  KeyRef ref;
  if (!prepareKey(s, key, ref)) return Fetch::Missing;
  foldInto(s.valueFold, value);
  sqlite3_stmt* st = c.stmt(kGetValue);
  if (st == nullptr) return Fetch::Failed;
  ResetOnExit reset(st);
  sqlite3_bind_int(st, 1, hiveNumber(hive));
  bindBlob(st, 2, ref.folded);
  bindBlob(st, 3, s.valueFold);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE) return Fetch::Missing;
  if (rc != SQLITE_ROW) return Fetch::Failed;
  out.found = true;
  out.name.assign(columnBlob(st, 0));
  out.kind = static_cast<uint32_t>(sqlite3_column_int64(st, 1));
  out.data.assign(columnBlob(st, 2));
  return Fetch::Found;
}

// Looks one value up: from the thread's cache while no one committed since it was filled, else
// from the database. A current entry is served without a transaction while the store's WAL-index
// header is the one noted at the last check. Otherwise the data_version check and a lookup it
// makes necessary share one read transaction (the pragma's statement stays active until the
// end), so the row is of the version the cache is tagged with. Null when missing; the row stays
// valid until the thread's next registry call.
const CachedValue* findValue(Hive hive, std::string_view key, std::string_view value) {
  ThreadStore& s = threadStore();
  Connection* c = s.get();
  if (c == nullptr) return nullptr;
  if (s.depth > 0) {  // sees the Transaction's own changes, which may yet be rolled back
    return fetchValue(s, *c, hive, key, value, s.uncached) == Fetch::Found ? &s.uncached : nullptr;
  }
  ValueCache& cache = c->cache();
  CachedValue& v = cache.entry(hive, key, value);
  if (s.readScopes > 0 && s.scopeChecked) {
    // Checked at the scope's first read: an entry current then is served as it is; one
    // outdated since (by this thread's own change) or never read is read now, from a state
    // at least as new as the one the cache is tagged with.
    if (!cache.isCurrent(v)) {
      if (fetchValue(s, *c, hive, key, value, v) == Fetch::Failed) return nullptr;
      cache.markCurrent(v);
    }
    return v.found ? &v : nullptr;
  }
  if (cache.isCurrent(v) && cache.unchangedSinceSync(c->walIndex())) {
    if (s.readScopes > 0) s.scopeChecked = true;
    return v.found ? &v : nullptr;
  }
  // Read before the transaction begins, so a commit between the two makes the next look differ.
  const std::optional<WalIndexHeader> header = c->walIndex().read();
  sqlite3_stmt* version = c->stmt(kDataVersion);
  if (version == nullptr) return nullptr;
  ResetOnExit endRead(version);
  if (sqlite3_step(version) != SQLITE_ROW) return nullptr;
  c->watchWalIndex();
  cache.sync(sqlite3_column_int64(version, 0), header);
  if (s.readScopes > 0) s.scopeChecked = true;
  if (!cache.isCurrent(v)) {
    if (fetchValue(s, *c, hive, key, value, v) == Fetch::Failed) return nullptr;  // stays outdated
    cache.markCurrent(v);
  }
  return v.found ? &v : nullptr;
}

// Looks one value up; the result of use(kind, data), false when missing.
template <typename Use>
bool withValue(Hive hive, std::string_view key, std::string_view value, Use&& use) {
  const CachedValue* v = findValue(hive, key, value);
  return v != nullptr && use(v->kind, std::string_view(v->data));
}

bool isKnownKind(uint32_t kind) {
  return kind == kSz || kind == kBinary || kind == kDword || kind == kMultiSz;
}

bool isValidValue(const Value& v) {
  if (!isKnownKind(v.kind)) return false;
  return v.kind != kDword || v.data.size() == 4;
}

uint32_t littleEndian4(std::string_view data) {
  uint32_t n = 0;
  for (size_t i = 0; i < 4 && i < data.size(); ++i) {
    n |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  }
  return n;
}

}  // namespace

bool readText(std::string_view key, std::string_view value, std::string& out, TextKinds kinds) {
  out.clear();
  return withValue(Hive::LocalMachine, key, value, [&](uint32_t kind, std::string_view data) {
    const bool accepted =
        kind == kSz || (kinds == TextKinds::SzBinaryMulti && (kind == kBinary || kind == kMultiSz));
    if (!accepted) return false;
    // The bytes a Windows reader receives: a REG_SZ brings its NUL; binary and multi-string
    // data come as stored, and a text without any NUL needs one more byte for it.
    const size_t nul = data.find('\0');
    const size_t needed = data.size() + (kind == kSz || nul == std::string_view::npos ? 1 : 0);
    if (needed > kTextCapacity) return false;
    out.assign(data.substr(0, nul));
    return true;
  });
}

bool readNumber(std::string_view key, std::string_view value, uint32_t& out, NumberKinds kinds) {
  out = 0;
  return withValue(Hive::LocalMachine, key, value, [&](uint32_t kind, std::string_view data) {
    if (kind == kDword && data.size() == 4) {
      out = littleEndian4(data);
      return true;
    }
    if (kinds != NumberKinds::AnyFirstFourBytes) return false;
    if (kind != kSz && kind != kBinary && kind != kMultiSz) return false;
    out = littleEndian4(data);  // shorter data is padded with zero bytes
    return true;
  });
}

bool writeText(std::string_view key, std::string_view value, std::string_view text) {
  return setValue(Hive::LocalMachine, key, textValue(value, text));
}

bool writeNumber(std::string_view key, std::string_view value, uint32_t n) {
  return setValue(Hive::LocalMachine, key, numberValue(value, n));
}

std::vector<Value> enumValues(std::string_view key) { return listValues(Hive::LocalMachine, key); }

bool keyExists(Hive hive, std::string_view key) {
  ThreadStore& s = threadStore();
  Connection* c = s.get();
  KeyRef ref;
  if (c == nullptr || !prepareKey(s, key, ref)) return false;
  return keyRowExists(*c, hiveNumber(hive), ref.folded);
}

std::optional<Value> getValue(Hive hive, std::string_view key, std::string_view value) {
  const CachedValue* v = findValue(hive, key, value);
  if (v == nullptr) return std::nullopt;
  return Value{v->name, v->kind, v->data};
}

bool setValue(Hive hive, std::string_view key, const Value& value) {
  if (!isValidValue(value)) return false;
  ThreadStore& s = threadStore();
  Connection* c = s.getForWrite();
  KeyRef ref;
  if (c == nullptr || !prepareKey(s, key, ref)) return false;
  const int h = hiveNumber(hive);
  WriteUnit unit(s, *c);
  if (!unit.started() || !keyRowExists(*c, h, ref.folded)) return false;
  foldInto(s.valueFold, value.name);
  sqlite3_stmt* st = c->stmt(kUpsertValue);
  if (st == nullptr) return false;
  {
    ResetOnExit reset(st);
    sqlite3_bind_int(st, 1, h);
    bindBlob(st, 2, ref.folded);
    bindBlob(st, 3, s.valueFold);
    bindBlob(st, 4, value.name);
    sqlite3_bind_int64(st, 5, value.kind);
    bindBlob(st, 6, value.data);
    if (sqlite3_step(st) != SQLITE_DONE) return false;
  }
  return unit.finish();
}

std::vector<Value> listValues(Hive hive, std::string_view key) {
  std::vector<Value> values;
  ThreadStore& s = threadStore();
  Connection* c = s.get();
  KeyRef ref;
  if (c == nullptr || !prepareKey(s, key, ref)) return values;
  sqlite3_stmt* st = c->stmt(kListValues);
  if (st == nullptr) return values;
  ResetOnExit reset(st);
  sqlite3_bind_int(st, 1, hiveNumber(hive));
  bindBlob(st, 2, ref.folded);
  while (sqlite3_step(st) == SQLITE_ROW) {
    values.push_back(Value{std::string(columnBlob(st, 0)),
                           static_cast<uint32_t>(sqlite3_column_int64(st, 1)),
                           std::string(columnBlob(st, 2))});
  }
  return values;
}

std::vector<std::string> listSubkeys(Hive hive, std::string_view key) {
  std::vector<std::string> names;
  ThreadStore& s = threadStore();
  Connection* c = s.get();
  KeyRef ref;
  if (c == nullptr || !prepareKey(s, key, ref)) return names;
  sqlite3_stmt* st = c->stmt(kListSubkeys);
  if (st == nullptr) return names;
  ResetOnExit reset(st);
  sqlite3_bind_int(st, 1, hiveNumber(hive));
  bindBlob(st, 2, ref.folded);
  while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(columnBlob(st, 0));
  return names;
}

std::optional<std::string> storedKeyPath(Hive hive, std::string_view key) {
  ThreadStore& s = threadStore();
  Connection* c = s.get();
  KeyRef ref;
  if (c == nullptr || !prepareKey(s, key, ref)) return std::nullopt;
  sqlite3_stmt* st = c->stmt(kKeyName);
  if (st == nullptr) return std::nullopt;
  std::string path;
  size_t end = 0;
  while (end < ref.folded.size()) {
    end = ref.folded.find('\\', end + 1);
    if (end == std::string_view::npos) end = ref.folded.size();
    ResetOnExit reset(st);
    sqlite3_bind_int(st, 1, hiveNumber(hive));
    bindBlob(st, 2, ref.folded.substr(0, end));
    if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
    if (!path.empty()) path.push_back('\\');
    path.append(columnBlob(st, 0));
  }
  return path;
}

bool createKey(Hive hive, std::string_view key) {
  ThreadStore& s = threadStore();
  Connection* c = s.getForWrite();
  KeyRef ref;
  if (c == nullptr || !prepareKey(s, key, ref)) return false;
  WriteUnit unit(s, *c);
  if (!unit.started()) return false;
  sqlite3_stmt* st = c->stmt(kInsertKey);
  if (st == nullptr) return false;
  // Each prefix of the path, parents first; existing ones keep the case they have.
  size_t start = 0;
  while (start < ref.folded.size()) {
    size_t end = ref.folded.find('\\', start);
    if (end == std::string_view::npos) end = ref.folded.size();
    ResetOnExit reset(st);
    sqlite3_bind_int(st, 1, hiveNumber(hive));
    bindBlob(st, 2, ref.folded.substr(0, end));
    bindBlob(st, 3, ref.folded.substr(0, start == 0 ? 0 : start - 1));
    bindBlob(st, 4, ref.trimmed.substr(start, end - start));
    if (sqlite3_step(st) != SQLITE_DONE) return false;
    start = end + 1;
  }
  return unit.finish();
}

bool deleteKey(Hive hive, std::string_view key) {
  ThreadStore& s = threadStore();
  Connection* c = s.getForWrite();
  KeyRef ref;
  if (c == nullptr || !prepareKey(s, key, ref) || ref.folded.empty()) return false;  // not a hive
  const int h = hiveNumber(hive);
  WriteUnit unit(s, *c);
  if (!unit.started() || !keyRowExists(*c, h, ref.folded)) return false;
  // The key, and everything below it: paths from "key\" up to (not including) "key]".
  s.lowBound.assign(ref.folded).push_back('\\');
  s.highBound.assign(ref.folded).push_back('\\' + 1);
  for (Stmt which : {kDeleteKeys, kDeleteKeyValues}) {
    sqlite3_stmt* st = c->stmt(which);
    if (st == nullptr) return false;
    ResetOnExit reset(st);
    sqlite3_bind_int(st, 1, h);
    bindBlob(st, 2, ref.folded);
    bindBlob(st, 3, s.lowBound);
    bindBlob(st, 4, s.highBound);
    if (sqlite3_step(st) != SQLITE_DONE) return false;
  }
  return unit.finish();
}

bool deleteValue(Hive hive, std::string_view key, std::string_view value) {
  ThreadStore& s = threadStore();
  Connection* c = s.getForWrite();
  KeyRef ref;
  if (c == nullptr || !prepareKey(s, key, ref)) return false;
  foldInto(s.valueFold, value);
  WriteUnit unit(s, *c);
  if (!unit.started()) return false;
  sqlite3_stmt* st = c->stmt(kDeleteValue);
  if (st == nullptr) return false;
  {
    ResetOnExit reset(st);
    sqlite3_bind_int(st, 1, hiveNumber(hive));
    bindBlob(st, 2, ref.folded);
    bindBlob(st, 3, s.valueFold);
    if (sqlite3_step(st) != SQLITE_DONE || c->changes() != 1) return false;
  }
  return unit.finish();
}

ReadScope::ReadScope() {
  ThreadStore& s = threadStore();
  ++s.readScopes;
  s.scopeChecked = false;  // its first read checks, even inside an outer scope
}

ReadScope::~ReadScope() {
  ThreadStore& s = threadStore();
  if (--s.readScopes <= 0) {
    s.readScopes = 0;
    s.scopeChecked = false;
  }
}

Transaction::Transaction() {
  ThreadStore& s = threadStore();
  if (s.depth > 0) {  // joins the outer scope
    ++s.depth;
    ok_ = !s.doomed;
    return;
  }
  Connection* c = s.getForWrite();
  if (c == nullptr) return;
  c->cache().outdate();
  if (!c->run(kBegin)) return;
  s.depth = 1;
  s.doomed = false;
  ok_ = true;
}

Transaction::~Transaction() {
  if (done_) return;
  ThreadStore& s = threadStore();
  if (s.depth > 1) {
    --s.depth;
    s.doomed = true;
    return;
  }
  if (s.depth == 1) {
    s.depth = 0;
    if (ok_) (void)s.conn.run(kRollback);
  }
}

bool Transaction::commit() {
  if (done_) return false;
  done_ = true;
  ThreadStore& s = threadStore();
  if (s.depth > 1) {
    --s.depth;
    return ok_ && !s.doomed;
  }
  if (s.depth != 1) return false;
  s.depth = 0;
  if (!ok_) return false;
  if (!s.doomed && s.conn.run(kCommit)) return true;
  (void)s.conn.run(kRollback);
  return false;
}

void forbidCreation() { gCreationForbidden.store(true); }

StoreState probeStore() {
  const std::string path = storePath();
  if (path.empty() || !fs::exists(path)) return StoreState::Missing;
  if (fs::isDirectory(path)) return StoreState::Directory;
  if (fs::fileSize(path) <= 0) return StoreState::Empty;
  if (::access(path.c_str(), R_OK) != 0) return StoreState::Unreadable;
  ThreadStore& s = threadStore();
  Connection* c = s.get();
  if (c == nullptr || !c->sound()) return StoreState::Damaged;
  return c->readOnly() ? StoreState::ReadOnly : StoreState::Ready;
}

std::string storePath() {
  ThreadStore& s = threadStore();
  if (s.onCurrentStore()) return s.path;
  return PathSource::current().path();
}

void environmentChanged() { gEnvGeneration.fetch_add(1, std::memory_order_acq_rel); }

Value textValue(std::string_view name, std::string_view text) {
  return Value{std::string(name), kSz, std::string(text)};
}

Value numberValue(std::string_view name, uint32_t n) {
  std::string data(4, '\0');
  for (size_t i = 0; i < 4; ++i) data[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return Value{std::string(name), kDword, std::move(data)};
}

Value multiValue(std::string_view name, const std::vector<std::string>& texts) {
  return Value{std::string(name), kMultiSz, multiData(texts)};
}

std::string multiData(const std::vector<std::string>& texts) {
  std::string data;
  for (const std::string& t : texts) {
    data += t;
    data.push_back('\0');
  }
  data.push_back('\0');
  return data;
}

std::vector<std::string> multiTexts(std::string_view data) {
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string_view::npos) end = data.size();
    if (end == start) break;  // the empty text ends the list
    texts.emplace_back(data.substr(start, end - start));
    start = end + 1;
  }
  return texts;
}

std::optional<uint32_t> dwordOf(const Value& v) {
  if (v.kind != kDword || v.data.size() != 4) return std::nullopt;
  return littleEndian4(v.data);
}

}  // namespace vok::reg
