// The manager's stand-in sink container (the port and the kinds are in sink_port.h):
// RecordingSinks connects sinks that record what they receive, for the tests of the manager
// and of the executor, which run without the server core's sinks.
//
// Thread: core only (events fire on the thread that created the controls).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/automation.h"
#include "server/exec/sink_port/sink_port.h"

namespace vok::devices {

// One event as a recording sink received it; the arguments' values (references followed).
struct RecordedEvent {
  SinkKind kind;
  com::DispId id;
  std::vector<com::Variant> args;  // element 0 = the event's last parameter
};

// The stand-in sink container: connects one recording sink per kind, keeps what was connected
// and what was received, and hands each event to an optional observer (which may, for
// instance, write the box's direct-I/O answer where the manager waits for it).
class RecordingSinks final : public EventSinkPort {
 public:
  using Observer = std::function<void(const RecordedEvent&)>;

  RecordingSinks();
  ~RecordingSinks();
  RecordingSinks(const RecordingSinks&) = delete;
  RecordingSinks& operator=(const RecordingSinks&) = delete;

  bool connect(SinkKind kind, com::Dispatch& control) override;

  void setObserver(Observer observer) { observer_ = std::move(observer); }
  // The kinds asked for, in order, with the outcome.
  struct ConnectAttempt {
    SinkKind kind;
    bool connected;
  };
  const std::vector<ConnectAttempt>& attempts() const { return attempts_; }
  bool connected(SinkKind kind) const;
  const std::vector<RecordedEvent>& events() const { return events_; }

  // Called by the sinks.
  void received(RecordedEvent event);

 private:
  class Sink;
  std::array<Sink*, kSinkKindCount> sinks_{};
  std::vector<ConnectAttempt> attempts_;
  std::vector<RecordedEvent> events_;
  Observer observer_;
};

}  // namespace vok::devices
