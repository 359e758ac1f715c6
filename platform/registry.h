// The registry store: HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT kept in one SQLite database
// (path from VOK_REGISTRY, else $XDG_CONFIG_HOME/vok/registry.db, else ~/.config/vok/registry.db).
//
// Key and value names compare ASCII case-insensitively and keep the case they were created with.
// Key paths use '\' between parts ("Software\Moravel Quadrix\VOK Manager\Controls"); a leading or
// trailing '\' is ignored. Text data is CP1252 bytes. Every write is one transaction, so several
// processes may read and write at once and a crash never leaves a torn value.
//
// Thread: any. Each thread has its own connection (opened on first use, reopened when
// VOK_REGISTRY changes, and afresh in a forked child); writers wait for each other up to 10 s.
// The file and its folder are created on first use, unless the process forbade it
// (forbidCreation()). A store that cannot be written (a read-only file or file system) is
// opened for reading: its reads work, its writes fail.
//
// Value reads go through a per-connection cache checked on every read (inside a ReadScope: at
// its first read), so a value committed by any other connection or process is seen by the next
// read (the next request). The check compares the store's WAL-index header (in its -shm file)
// with the one seen at the last look, without a transaction; when it changed, or cannot be
// trusted at that moment, SQLite's data_version is read in a transaction. The store path is
// resolved on first use; a process that changes VOK_REGISTRY, XDG_CONFIG_HOME or HOME afterwards
// calls environmentChanged() (testing's ScopedEnv does) and the next call reopens the store if the
// path it came from changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vok::reg {

enum class Hive { LocalMachine, ClassesRoot };

// Value kinds with their Windows numbers.
enum Kind : uint32_t {
  kNone = 0,
  kSz = 1,
  kBinary = 3,
  kDword = 4,
  kMultiSz = 7,
};

// One value as stored. data holds the raw bytes: REG_SZ the text without its NUL, REG_DWORD four
// bytes little-endian, REG_MULTI_SZ the texts each followed by NUL plus a final NUL, REG_BINARY
// the bytes.
struct Value {
  std::string name;  // "" is the key's default value
  uint32_t kind = kNone;
  std::string data;
};

// Capacity of the system's text buffers: a text whose data with its NUL does not fit is not read
// (REG_SZ: at most 255 bytes; REG_BINARY / REG_MULTI_SZ: the stored bytes, plus one when they
// hold no NUL). The text read is the data up to its first NUL.
inline constexpr size_t kTextCapacity = 256;

// Which kinds a text read accepts. The server's reader also takes REG_BINARY and REG_MULTI_SZ
// data as text; the other readers take REG_SZ only.
enum class TextKinds { SzOnly, SzBinaryMulti };

// Which kinds a number read accepts. The catalogue's reader lets a REG_SZ, REG_BINARY or
// REG_MULTI_SZ value contribute its first four bytes as the number (little-endian, shorter data
// padded with zero bytes).
enum class NumberKinds { DwordOnly, AnyFirstFourBytes };

// --- The system's small routines (HKEY_LOCAL_MACHINE). A failed read empties or zeroes the
// --- output and returns false. A write into a missing key writes nothing and returns false.
bool readText(std::string_view key, std::string_view value, std::string& out,
              TextKinds kinds = TextKinds::SzOnly);
bool readNumber(std::string_view key, std::string_view value, uint32_t& out,
                NumberKinds kinds = NumberKinds::DwordOnly);
bool writeText(std::string_view key, std::string_view value, std::string_view text);
bool writeNumber(std::string_view key, std::string_view value, uint32_t n);
// The values of a key in creation order; empty when the key is missing.
std::vector<Value> enumValues(std::string_view key);

// --- General access, any hive. Only the installation and vokreg create or delete keys.
// The key "" is the hive itself: it always exists, holds top-level keys and is never deleted.
bool keyExists(Hive hive, std::string_view key);
std::optional<Value> getValue(Hive hive, std::string_view key, std::string_view value);
// Writes into an existing key; false (nothing written) when the key is missing, or for a kind
// other than the four above, or a REG_DWORD whose data is not four bytes. An existing value
// keeps its name's case and its place in the enumeration.
bool setValue(Hive hive, std::string_view key, const Value& value);
std::vector<Value> listValues(Hive hive, std::string_view key);
// Names of the direct subkeys, in creation order.
std::vector<std::string> listSubkeys(Hive hive, std::string_view key);
// Creates the key and its missing parents; true when it exists afterwards.
bool createKey(Hive hive, std::string_view key);
// The key's path with each part in the case it was created with; nullopt when missing.
std::optional<std::string> storedKeyPath(Hive hive, std::string_view key);
// Deletes the key with its subkeys and values; false when it was missing.
bool deleteKey(Hive hive, std::string_view key);
bool deleteValue(Hive hive, std::string_view key, std::string_view value);

// The reads of one request on the calling thread: while a scope lives, the store is checked for
// other connections' commits at the scope's first read only, and the values read afterwards in
// it are those seen then or newer (this thread's own changes are read back at once). A commit
// made elsewhere before the scope began is seen by every read in it; one made during it, by the
// first read after it ends. A nested scope checks again at its own first read. For one request
// (a command run) that reads its settings, some of them several times.
// Thread: the creating thread only.
class ReadScope {
 public:
  ReadScope();
  ~ReadScope();
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;
};

// One transaction around several changes (vokreg import, the installation): either all land
// or none. Nested scopes join the outer one; an inner scope ended without commit() makes the
// outer commit() fail. commit() ends it; destruction without commit() rolls back. A write that
// fails inside the scope is undone alone (the caller decides whether to commit the rest).
// Thread: the creating thread only (each thread has its own connection).
class Transaction {
 public:
  Transaction();
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] bool commit();

 private:
  bool ok_ = false;
  bool done_ = false;
};

// From now on no connection of this process creates the store file or its folder, nor takes a
// zero-length file for a new store (the server: it uses an installation, never lays one out).
void forbidCreation();

// What the calling thread finds at the store's path (it opens its connection to see).
enum class StoreState {
  Ready,       // a sound store, read and written
  ReadOnly,    // a sound store that can only be read (read-only file or file system)
  Missing,     // no file at the path (or no path at all)
  Directory,   // the path is a folder
  Empty,       // a zero-length file
  Unreadable,  // the file may not be read
  Damaged,     // not a store (not a database, corrupt pages, or not ours)
};
[[nodiscard]] StoreState probeStore();

// The database file in use (for messages and tests).
std::string storePath();

// Says that the environment may have changed: each thread compares the variables its store path
// came from on its next call and reopens when they differ.
void environmentChanged();

// Encoding helpers for callers that build values.
Value textValue(std::string_view name, std::string_view text);
Value numberValue(std::string_view name, uint32_t n);
Value multiValue(std::string_view name, const std::vector<std::string>& texts);
// REG_MULTI_SZ data: each text followed by NUL, then a final NUL. Reading stops at the first
// empty text (the end of the list) or the end of the data.
std::string multiData(const std::vector<std::string>& texts);
std::vector<std::string> multiTexts(std::string_view data);
std::optional<uint32_t> dwordOf(const Value& v);

}  // namespace vok::reg
