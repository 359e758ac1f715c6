// The client control's own log: the file named by FileLOG of LOG\Client, one line per entry
// "hh:mm.ss , text" with CR LF. No log is written when FileLOG is empty or missing, or when the
// file is already larger than Size KB when the log opens. Opened when the control module starts
// its connection and closed at its teardown; lines written while it is closed are dropped.
//
// Thread: any (one lock around each line).
#pragma once

#include <string>
#include <string_view>

#include "platform/annotated_mutex.h"

namespace vok::client {

class ClientLog {
 public:
  ClientLog() = default;
  ~ClientLog();
  ClientLog(const ClientLog&) = delete;
  ClientLog& operator=(const ClientLog&) = delete;

  // Opens the log named by the settings; false when no log is written for this connection.
  bool open() VOK_EXCLUDES(mutex_);
  void close() VOK_EXCLUDES(mutex_);
  bool enabled() const VOK_EXCLUDES(mutex_);

  void write(std::string_view text) VOK_EXCLUDES(mutex_);
  // printf-style convenience for the log's formatted lines.
  void writef(const char* format, ...) VOK_EXCLUDES(mutex_) __attribute__((format(printf, 2, 3)));

 private:
  mutable Mutex mutex_;
  int fd_ VOK_GUARDED_BY(mutex_) = -1;  // the open log file; -1 while no log is written
};

}  // namespace vok::client
