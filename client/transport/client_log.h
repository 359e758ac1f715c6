// The client control's own log: the file named by FileLOG of LOG\Client, one line per entry
// "hh:mm.ss , text" with CR LF. No log is written when FileLOG is empty or missing, or when the
// file is already larger than Size KB when the log opens. Opened when the control module starts
// its connection and closed at its teardown; lines written while it is closed are dropped.
//
// Thread: any (one lock around each line).
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace vok::client {

class ClientLog {
 public:
  ClientLog() = default;
  ~ClientLog();
  ClientLog(const ClientLog&) = delete;
  ClientLog& operator=(const ClientLog&) = delete;

  // Opens the log named by the settings; false when no log is written for this connection.
  bool open();
  void close();
  bool enabled() const;

  void write(std::string_view text);
  // printf-style convenience for the log's formatted lines.
  void writef(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  mutable std::mutex mutex_;
  int fd_ = -1;
};

}  // namespace vok::client
