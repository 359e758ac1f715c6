// The client control's own log: the file named by FileLOG of LOG\Client, one line per entry
// "hh:mm.ss , text" with CR LF. No log is written when FileLOG is empty or missing, or when the
// file is already larger than Size KB when the log opens. Opened when the control module starts
// its connection and closed at its teardown; lines written while it is closed are dropped.
//
// A request's own lines can be held (Hold) and written with one write(2) just before the
// request leaves (writeHeld) or when the hold ends: the file gets the same lines, each with its
// own time, in the same order.
//
// Thread: any (one lock around each line); a hold holds its own thread's lines only.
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

  // While it lives, this thread's lines to the log are gathered instead of written; they are
  // written at writeHeld() (later lines are written at once) or when the hold ends. A hold
  // made while this thread already holds lines for the log gathers nothing of its own.
  class Hold {
   public:
    explicit Hold(ClientLog& log);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    friend class ClientLog;
    ClientLog& log_;
    Hold* outer_;        // the hold this thread had before this one
    bool holding_;       // this hold gathers lines
    std::string lines_;  // the gathered lines, as they are written
  };
  // Writes this thread's held lines now (called before a request leaves: the log has them
  // before the server does) and stops holding.
  void writeHeld() VOK_EXCLUDES(mutex_);

 private:
  // The line as the file has it: "hh:mm.ss , text" and CR LF.
  static std::string lineOf(std::string_view text);
  // This thread's hold gathering lines for this log; nullptr when none does.
  Hold* heldHere() const;
  void writeLines(std::string_view lines) VOK_EXCLUDES(mutex_);

  mutable Mutex mutex_;
  int fd_ VOK_GUARDED_BY(mutex_) = -1;  // the open log file; -1 while no log is written
};

}  // namespace vok::client
