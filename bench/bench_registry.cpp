// What a setting read costs: the system's text and number readers (ours) against the bare cost
// of the database underneath (baseline): one prepared point select (reset, bind, step, copy the
// column) on a WAL database of the same size holding a comparable row.
//
// ReadText and ReadNumber read a value again and again, as the server reads its settings for
// every command: ours serves it from the registry's cache after checking the store's
// data_version. ReadTextAfterCommit reads right after another connection committed a change
// to some other value of the store (untimed), so ours looks the value up in the database again.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry.h"

namespace {

constexpr const char* kControls = "Software\\Moravel Quadrix\\VOK Manager\\Controls";

// A private folder with both databases, removed at exit.
struct BenchFiles {
  std::string dir;
  // Sets VOK_REGISTRY, so it has to run before the first access to the registry; fillOurs calls
  // files() first for that reason.
  BenchFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vok-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
    ::setenv("VOK_REGISTRY", (dir + "/registry.db").c_str(), 1);
  }
  ~BenchFiles() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

BenchFiles& files() {
  // Built on first use and destroyed at normal exit. Baseline's constructor calls files(), so this
  // object is complete before the Baseline one and is destroyed after it: the baseline database is
  // closed before its folder is deleted.
  static BenchFiles f;
  return f;
}

// An installation-sized registry: a dozen keys with a few values each.
void fillOurs() {
  // The benchmark library may call a benchmark function several times while it looks for an
  // iteration count, and two benchmarks call this one; the flag limits the filling to the first
  // call.
  static bool filled = false;
  if (filled) return;
  filled = true;
  files();
  // One transaction around all the writes, which become durable together at the commit.
  vok::reg::Transaction t;
  for (int k = 0; k < 12; ++k) {
    // k = 0 is the Controls key itself, the others are Sub1 to Sub11. With six texts and six
    // numbers each that makes 144 values, and the two values the benchmarks read are added after
    // the loop.
    const std::string key = std::string(kControls) + (k == 0 ? "" : "\\Sub" + std::to_string(k));
    (void)vok::reg::createKey(vok::reg::Hive::LocalMachine, key);
    for (int v = 0; v < 6; ++v) {
      (void)vok::reg::setValue(vok::reg::Hive::LocalMachine, key,
                               vok::reg::textValue("Text" + std::to_string(v), "CRF EJ"));
      (void)vok::reg::setValue(vok::reg::Hive::LocalMachine, key,
                               vok::reg::numberValue("Number" + std::to_string(v), 6000));
    }
  }
  (void)vok::reg::writeText(kControls, "ECRType", "CRF EJ");
  (void)vok::reg::writeNumber(kControls, "FiscalTimeout", 6000);
  (void)t.commit();
}

// The baseline database: one table keyed by the whole folded name, the same rows.
class Baseline {
 public:
  Baseline() {
    const std::string path = files().dir + "/baseline.db";
    sqlite3_open_v2(path.c_str(), &db_,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db_,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE kv(name BLOB PRIMARY KEY, kind INTEGER NOT NULL, data BLOB NOT NULL)"
                 " WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    // A single transaction for the 146 inserts, so that synchronous=FULL does not cost a disk sync
    // per row.
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kv VALUES(?1, ?2, ?3)", -1, &ins, nullptr);
    // Uses the one prepared insert again for each row: SQLITE_TRANSIENT makes SQLite copy the
    // bytes, and the reset after the step allows the next bind.
    const auto insert = [&](const std::string& name, int kind, const std::string& data) {
      sqlite3_bind_blob(ins, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 2, kind);
      sqlite3_bind_blob(ins, 3, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    };
    // The length is given because the data contains zero bytes; built from the bare literal, the
    // string would end after two bytes.
    const std::string number("\x70\x17\0\0", 4);
    for (int k = 0; k < 12; ++k) {
      // The names are written in lower case here, already folded, because the BLOB key is compared
      // byte by byte and read() does no folding.
      const std::string key = "software\\moravel quadrix\\vok manager\\controls" +
                              (k == 0 ? std::string() : "\\sub" + std::to_string(k));
      for (int v = 0; v < 6; ++v) {
        insert(key + "\\text" + std::to_string(v), 1, "CRF EJ");
        insert(key + "\\number" + std::to_string(v), 4, number);
      }
    }
    insert("software\\moravel quadrix\\vok manager\\controls\\ecrtype", 1, "CRF EJ");
    insert("software\\moravel quadrix\\vok manager\\controls\\fiscaltimeout", 4, number);
    sqlite3_finalize(ins);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // Prepared once and kept for the life of the object, so that read() pays for no SQL parsing.
    // The persistent flag tells SQLite that the statement will be held for long.
    sqlite3_prepare_v3(db_, "SELECT kind, data FROM kv WHERE name=?1", -1,
                       SQLITE_PREPARE_PERSISTENT, &select_, nullptr);
  }
  ~Baseline() {
    // The statement goes first: sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(select_);
    sqlite3_close(db_);
  }

  // One point select, its row copied out as a reader must.
  bool read(std::string_view name, std::string& out) {
    // A call that found no row returns without its own reset, and SQLite rejects a bind on a
    // statement that has been stepped and not reset.
    sqlite3_reset(select_);
    // SQLITE_STATIC makes no copy: the name must stay valid until the step is done, which the
    // caller's view does. The next call binds again before it steps.
    sqlite3_bind_blob(select_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    if (sqlite3_step(select_) != SQLITE_ROW) return false;
    // Copied before the reset below, which invalidates the column pointer.
    out.assign(static_cast<const char*>(sqlite3_column_blob(select_, 1)),
               static_cast<size_t>(sqlite3_column_bytes(select_, 1)));
    // The kinds stored are 1 for texts and 4 for numbers, so a row found gives true; the test also
    // makes the select's first column be read.
    const bool ok = sqlite3_column_int(select_, 0) != 0;
    // Ends the read transaction now instead of leaving it open until the next call.
    sqlite3_reset(select_);
    return ok;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
};

Baseline& baseline() {
  static Baseline b;
  return b;
}

// Another connection that commits a small change to a database on every call, as another
// process would (synchronous=OFF: the commit is not what is measured).
class OtherWriter {
 public:
  OtherWriter(const std::string& path, const char* update) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db_, 10000);
    sqlite3_exec(db_, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, update, -1, &update_, nullptr);
  }
  ~OtherWriter() {
    sqlite3_finalize(update_);
    sqlite3_close(db_);
  }
  OtherWriter(const OtherWriter&) = delete;
  OtherWriter& operator=(const OtherWriter&) = delete;

  bool commit() {
    flip_ = !flip_;
    sqlite3_reset(update_);
    sqlite3_bind_blob(update_, 1, flip_ ? "CRF EK" : "CRF EJ", 6, SQLITE_STATIC);
    const bool ok = sqlite3_step(update_) == SQLITE_DONE && sqlite3_changes(db_) == 1;
    sqlite3_reset(update_);
    return ok;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  bool flip_ = false;
};

void ReadTextOurs(benchmark::State& state) {
  // Done before the loop, so the filling is not part of the measured time.
  fillOurs();
  std::string out;
  for (auto _ : state) {
    if (!vok::reg::readText(kControls, "ECRType", out)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out.data());
  }
}

void ReadTextBaseline(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    if (!baseline().read("software\\moravel quadrix\\vok manager\\controls\\ecrtype", out)) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void ReadNumberOurs(benchmark::State& state) {
  fillOurs();
  uint32_t n = 0;
  for (auto _ : state) {
    if (!vok::reg::readNumber(kControls, "FiscalTimeout", n)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(n);
  }
}

void ReadNumberBaseline(benchmark::State& state) {
  // The number is fetched as its four raw bytes through the same read() as the text, with no
  // conversion to an integer.
  std::string out;
  for (auto _ : state) {
    if (!baseline().read("software\\moravel quadrix\\vok manager\\controls\\fiscaltimeout", out)) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void ReadTextAfterCommitOurs(benchmark::State& state) {
  fillOurs();
  OtherWriter other(files().dir + "/registry.db",
                    "UPDATE vals SET data=?1 WHERE hive=0 AND key=CAST('software\\moravel"
                    " quadrix\\vok manager\\controls\\sub1' AS BLOB) AND"
                    " fold=CAST('text0' AS BLOB)");
  std::string out;
  for (auto _ : state) {
    state.PauseTiming();
    if (!other.commit()) state.SkipWithError("commit failed");
    state.ResumeTiming();
    if (!vok::reg::readText(kControls, "ECRType", out)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out.data());
  }
}

void ReadTextAfterCommitBaseline(benchmark::State& state) {
  baseline();
  OtherWriter other(files().dir + "/baseline.db",
                    "UPDATE kv SET data=?1 WHERE name=CAST('software\\moravel quadrix\\vok"
                    " manager\\controls\\sub1\\text0' AS BLOB)");
  std::string out;
  for (auto _ : state) {
    state.PauseTiming();
    if (!other.commit()) state.SkipWithError("commit failed");
    state.ResumeTiming();
    if (!baseline().read("software\\moravel quadrix\\vok manager\\controls\\ecrtype", out)) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace

BENCHMARK(ReadTextOurs)->Name("ReadText/ours");
BENCHMARK(ReadTextBaseline)->Name("ReadText/baseline");
BENCHMARK(ReadNumberOurs)->Name("ReadNumber/ours");
BENCHMARK(ReadNumberBaseline)->Name("ReadNumber/baseline");
BENCHMARK(ReadTextAfterCommitOurs)->Name("ReadTextAfterCommit/ours");
BENCHMARK(ReadTextAfterCommitBaseline)->Name("ReadTextAfterCommit/baseline");

BENCHMARK_MAIN();
