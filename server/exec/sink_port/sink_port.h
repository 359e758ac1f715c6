// The server's event sinks as the control manager sees them: nine kinds, one per event
// interface of the device controls, and the port through which a sink of a kind is connected
// to a loaded control. The event forwarding of the server core implements the port with its
// sinks; the manager's own stand-in (event_sinks.h) records what it receives.
//
// Thread: core only (events fire on the thread that created the controls).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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
// success. Every sink container connects this way.
bool adviseSink(com::Dispatch& control, const com::Guid& eventIid, com::Unknown& sink,
                uint32_t* cookie);

}  // namespace vok::devices
