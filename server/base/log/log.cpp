#include "server/base/log/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include <algorithm>
#include <array>

#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vok::log {
namespace {

constexpr std::string_view kBlockEnd = "//END-BLOCK\r\n";

// Opens (creating it when missing) and measures the file; -1 when it cannot be opened.
int64_t sizeOfCreated(const std::string& path) {
  const int fd = fs::openOwnFile(path, O_WRONLY | O_CREAT);
  if (fd < 0) return -1;
  struct stat st {};
  const int64_t size = ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  ::close(fd);
  return size;
}

std::string blockStart(uint32_t block, const clock::LocalTime& t) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "//START-BLOCK [%d]: %02d-%02d-%04d %02d:%02d.%02d\r\n",
                static_cast<int32_t>(block), t.day, t.month, t.year, t.hour, t.minute, t.second);
  return buf;
}

// The text of a line as it is written: every control character but the tab is shown as an
// escape ("\r", "\n", "\xHH"), so no text, whoever sent it, can end a line or start another.
void appendEscaped(std::string& line, std::string_view text) {
  for (const char c : text) {
    if (!text::isControlChar(c) || c == '\t') {
      line.push_back(c);
    } else if (c == '\r') {
      line.append("\\r");
    } else if (c == '\n') {
      line.append("\\n");
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
      line.append(escape);
    }
  }
}

// Counter 7 at 14:05 gives a name that starts with "VOKLog-07-" and ends in "_1405.txt".
std::string archiveName(const std::string& folder, uint32_t counter, const clock::LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "VOKLog-%02d-%02d%02d%04d_%02d%02d.txt",
                static_cast<int32_t>(counter), t.day, t.month, t.year, t.hour, t.minute);
  return fs::join(folder, buf);
}

// What marks a line as a failure, compared ignoring case.
constexpr std::array<std::string_view, 2> kFailureMarks = {"error", "fail"};

}  // namespace

int syslogPriority(std::string_view text) {
  // Compared in place, letter case folded: no copy of the text for each line.
  for (std::string_view mark : kFailureMarks) {
    if (text.size() < mark.size()) continue;
    for (size_t at = 0; at + mark.size() <= text.size(); ++at) {
      if (text::equalsNoCase(text.substr(at, mark.size()), mark)) return kPriorityError;
    }
  }
  return kPriorityInfo;
}

std::string journalEntry(std::string_view text) { return journalEntry(text, syslogPriority(text)); }

std::string journalEntry(std::string_view text, int priority) {
  const std::string prefix = "<" + std::to_string(priority) + ">";
  std::string entry;
  entry.reserve(text.size() + 2 * prefix.size() + 2);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) {
      entry += prefix;
      entry += text::cp1252ToUtf8(text.substr(start, end - start));
      entry += '\n';
    }
    start = end + 1;
  }
  return entry;
}

ServerLog::ServerLog(LocalClock clock) : clock_(std::move(clock)) {}

ServerLog::~ServerLog() {
  flushBatches();
  std::unique_lock lock(fileLock_);
  closeFileLocked();
}

// The caller holds fileLock_ exclusively. Calling it with no file open is harmless.
void ServerLog::closeFileLocked() {
  fileActive_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// The archive step of the open: when the archive copy succeeds the log is removed and the new
// block is numbered with the new archive counter; otherwise the log stays where it is (its
// lines are not lost) and the block number is BlockID as read.
uint32_t ServerLog::archiveOrKeep(const std::string& path, uint32_t blockId) {
  const std::string folder = config::folderArchive();
  if (folder.empty()) return blockId;  // no archive folder: the file keeps growing
  const uint32_t current = config::currentArchive();
  const uint32_t limit = config::numberArchive();
  // With a limit of 3, counter 3 is followed by 4, and 4 by 1.
  const uint32_t counter = current <= limit ? current + 1 : 1;  // counters run 1 .. limit + 1
  const std::string target = archiveName(folder, counter, clock_());
  if (!fs::isDirectory(folder)) fs::makeDirs(folder);
  // Copying comes before the removal and the counter updates, so a failed copy changes neither the
  // log nor the settings.
  if (!fs::copyFile(path, target)) return blockId;
  fs::removeFile(path);
  config::setCurrentArchive(counter);
  // The new block is headed with the archive counter, while the stored BlockID restarts at 0 and
  // becomes 1 at CloseLog().
  config::setBlockId(0);
  return counter;
}

bool ServerLog::OpenLog() {
  flushBatches();  // gathered lines belong to the block they were written in
  std::unique_lock lock(fileLock_);
  closeFileLocked();
  const bool use = config::useLog();
  const std::string path = config::fileLog();
  const uint32_t blockId = config::blockId();
  const uint64_t limit = static_cast<uint64_t>(config::logSizeKb()) * 1024u;
  if (!use || path.empty()) return false;

  uint32_t block = blockId;
  const int64_t size = sizeOfCreated(path);
  if (size >= 0 && static_cast<uint64_t>(size) > limit) block = archiveOrKeep(path, blockId);

  fd_ = fs::openOwnFile(path, O_WRONLY | O_CREAT | O_APPEND);
  if (fd_ < 0) return false;
  (void)fs::writeWhole(fd_, blockStart(block, clock_()));  // the log never stops the server
  fileActive_ = true;
  return true;
}

void ServerLog::CloseLog() {
  flushBatches();
  std::unique_lock lock(fileLock_);
  if (fd_ < 0) return;
  fileActive_ = false;
  (void)fs::writeWhole(fd_, kBlockEnd);
  SetBlockID(false);
  closeFileLocked();
}

bool ServerLog::LogActive() const {
  return fileActive_.load() || monitorOn_.load() || journalFd_.load() >= 0;
}

bool ServerLog::FileActive() const { return fileActive_.load(); }

std::string ServerLog::stamp() const {
  const clock::LocalTime t = clock_();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d.%02d , ", t.hour, t.minute, t.second);
  return buf;
}

void ServerLog::writeLocked(std::string_view lines) {
  if (lines.empty()) return;
  std::shared_lock lock(fileLock_);
  if (fd_ < 0 || !fileActive_.load()) return;
  // Whole or not at all: a line that meets a full disk leaves no part of it behind, so the
  // next one starts a line of its own. The log never stops the server.
  std::lock_guard whole(appendLock_);
  if (fs::writeWhole(fd_, lines)) return;
  const size_t firstEnd = lines.find('\n');
  if (firstEnd == std::string_view::npos || firstEnd + 1 == lines.size()) return;  // one line
  // Several lines that did not fit together: each on its own, as many as fit.
  for (size_t start = 0; start < lines.size();) {
    const size_t end = std::min(lines.find('\n', start), lines.size() - 1) + 1;
    (void)fs::writeWhole(fd_, lines.substr(start, end - start));
    start = end;
  }
}

void ServerLog::enrol(LineBatch* batch) {
  std::lock_guard lock(batchesLock_);
  batches_.push_back(batch);
}

void ServerLog::leave(LineBatch* batch) {
  std::lock_guard lock(batchesLock_);
  batches_.erase(std::remove(batches_.begin(), batches_.end(), batch), batches_.end());
}

void ServerLog::flushBatches() {
  std::lock_guard lock(batchesLock_);
  for (LineBatch* batch : batches_) batch->flush();
}

void ServerLog::copyToJournal(std::string_view text, int level, int priority, LineBatch* batch) {
  if (journalFd_.load() < 0 || level != kLevelRequest) return;
  const std::string entries = journalEntry(text, priority);
  if (batch != nullptr) {
    batch->addJournal(entries);
  } else {
    writeJournal(entries);
  }
}

// Whole entries in one write(2) each time, so the journal never gets half of one.
void ServerLog::writeJournal(std::string_view entries) {
  const int fd = journalFd_.load();
  if (fd < 0 || entries.empty()) return;
  std::lock_guard hold(journalLock_);
  (void)fs::writeAll(fd, entries);
}

int ServerLog::WriteLog(std::string_view text, int level) {
  if (level > level_.load()) return 0;
  LineBatch* const batch = LineBatch::current(*this);
  // A failure is on disk at once: a crash right after it keeps the line that explains it.
  const int priority = level == kLevelRequest ? syslogPriority(text) : kPriorityInfo;
  const bool failure = priority == kPriorityError;
  copyToJournal(text, level, priority, batch);
  std::shared_ptr<const MonitorSink> sink;
  if (monitorOn_.load()) {
    std::lock_guard lock(sinkLock_);
    sink = sink_;
  }
  if (!fileActive_.load() && !sink) {
    if (batch != nullptr && failure) batch->flush();
    return 1;
  }

  std::string line = stamp();
  line.reserve(line.size() + text.size() + 2);
  appendEscaped(line, text);
  line.append("\r\n");
  if (!fileActive_.load()) {
    // Only the monitor takes it (and the journal).
    if (batch != nullptr && failure) batch->flush();
  } else if (batch != nullptr) {
    if (batch->add(line) || failure) batch->flush();
  } else {
    writeLocked(line);
  }
  if (sink) (*sink)(std::string_view(line).substr(line.find(',') + 1));
  return 1;
}

std::string ServerLog::GetLogFileName() const { return config::fileLog(); }

uint32_t ServerLog::GetBlockID() const { return config::blockId(); }

uint32_t ServerLog::SetBlockID(bool reset) {
  const uint32_t id = reset ? 0 : config::blockId() + 1;
  config::setBlockId(id);
  return id;
}

void ServerLog::SetLogLevel(int level) { level_ = level; }

int ServerLog::LogLevel() const { return level_.load(); }

void ServerLog::SetMonitorSink(MonitorSink sink) {
  std::lock_guard lock(sinkLock_);
  // An empty function is stored as a null pointer, which is what WriteLog() tests before calling.
  sink_ = sink ? std::make_shared<const MonitorSink>(std::move(sink)) : nullptr;
}

void ServerLog::SetMonitorOn(bool on) { monitorOn_ = on; }

void ServerLog::SetJournalCopy(int fd) { journalFd_ = fd; }

ServerLog& serverLog() {
  // Built on first use; the language makes that initialization thread-safe.
  static ServerLog instance;
  return instance;
}

namespace {
thread_local LineBatch* tInnermost = nullptr;
}  // namespace

LineBatch::LineBatch(ServerLog& log) : log_(log), outer_(tInnermost) {
  log_.enrol(this);
  // The outer batch's lines come first in the file: this one carries them on, to its own first
  // write (one write fewer than writing them now).
  for (LineBatch* b = outer_; b != nullptr; b = b->outer_) {
    if (&b->log_ == &log_) {
      std::scoped_lock both(b->lock_, lock_);
      lines_.swap(b->lines_);
      journal_.swap(b->journal_);
      break;
    }
  }
  tInnermost = this;
}

LineBatch::~LineBatch() {
  tInnermost = outer_;
  log_.leave(this);
  flush();
}

LineBatch* LineBatch::current(const ServerLog& log) {
  for (LineBatch* b = tInnermost; b != nullptr; b = b->outer_) {
    if (&b->log_ == &log) return b;
  }
  return nullptr;
}

void LineBatch::flushThread() {
  // An outer batch of the same log holds nothing while an inner one lives: any order will do.
  for (LineBatch* b = tInnermost; b != nullptr; b = b->outer_) b->flush();
}

bool LineBatch::add(std::string_view line) {
  std::lock_guard lock(lock_);
  lines_.append(line);
  return lines_.size() >= kFlushBytes;
}

void LineBatch::addJournal(std::string_view entries) {
  std::lock_guard lock(lock_);
  if (!journal_.empty() && journal_.size() + entries.size() > kJournalWriteMax) {
    log_.writeJournal(journal_);
    journal_.clear();
  }
  journal_.append(entries);
}

void LineBatch::flush() {
  std::lock_guard lock(lock_);
  log_.writeLocked(lines_);
  lines_.clear();
  log_.writeJournal(journal_);
  journal_.clear();
}

int WriteLogF(int level, const char* format, ...) {
  ServerLog& log = serverLog();
  if (level > log.LogLevel()) return 0;
  if (!log.LogActive()) return 1;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Most lines fit the buffer: formatted once; a longer one is formatted again at its length.
  char buffer[512];
  const int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  if (length < 0) {
    va_end(args);
    return log.WriteLog({}, level);
  }
  if (static_cast<size_t>(length) < sizeof buffer) {
    va_end(args);
    return log.WriteLog(std::string_view(buffer, static_cast<size_t>(length)), level);
  }
  std::string text(static_cast<size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return log.WriteLog(text, level);
}

}  // namespace vok::log
