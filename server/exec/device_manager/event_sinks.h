// The server's event sinks as the control manager sees them: nine kinds, one per event
// interface of the device controls, and the port through which a sink of a kind is connected
// to a loaded control. The event forwarding implements the port with its sinks; until then
// RecordingSinks connects sinks that record what they receive.
//
// Thread: core only (events fire on the thread that created the controls).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/automation.h"

namespace vok::devices {

enum class SinkKind : int { Box = 0, Key, Badge, Piggy, Rct, Ccr, Brc, Fiscal, Kbd };
inline constexpr int kSinkKindCount = 9;

struct SinkKindInfo {
  SinkKind kind;
  std::string_view logName;  // as the load log names it
  com::Guid eventIid;        // the control's outgoing event interface
};

inline constexpr std::array<SinkKindInfo, kSinkKindCount> kSinkKinds{{
    {SinkKind::Box, "Box", com::guidLiteral("{69C57102-9634-11D4-928C-0001021AA0EE}")},
    {SinkKind::Key, "Key", com::guidLiteral("{FAD521FC-79EF-11D6-8A8A-000102A754D9}")},
    {SinkKind::Badge, "Badge", com::guidLiteral("{286F0446-2AF1-4786-8ED2-52207766F015}")},
    {SinkKind::Piggy, "Piggy", com::guidLiteral("{054A02D1-D5FE-4EB1-BC3E-4B0B1643F507}")},
    {SinkKind::Rct, "Rct", com::guidLiteral("{F7602F83-0A06-425A-B680-502EA03F314E}")},
    {SinkKind::Ccr, "Ccr", com::guidLiteral("{1CE6D411-9D8A-4246-95A2-0CE234E8432C}")},
    {SinkKind::Brc, "Brc", com::guidLiteral("{3554047C-79EE-11D6-8A8A-000102A754D9}")},
    {SinkKind::Fiscal, "Fiscal", com::guidLiteral("{32A35F5C-239F-478F-98DE-4FEA5AEB4989}")},
    {SinkKind::Kbd, "Kbd", com::guidLiteral("{DD6F5B8C-79EF-11D6-8A8A-000102A754D9}")},
}};

constexpr const SinkKindInfo& sinkKindInfo(SinkKind k) {
  return kSinkKinds[static_cast<size_t>(k)];
}

// What the manager needs of the sinks: connect the sink of a kind to a control.
class EventSinkPort {
 public:
  // True when the control has the kind's connection point and the sink was advised to it.
  virtual bool connect(SinkKind kind, com::Dispatch& control) = 0;

 protected:
  ~EventSinkPort() = default;
};

// Advises the control's connection point for the kind's interface to sink; the cookie on
// success. The real sinks and RecordingSinks both connect this way.
bool adviseSink(com::Dispatch& control, const com::Guid& eventIid, com::Unknown& sink,
                uint32_t* cookie);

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
