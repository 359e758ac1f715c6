// Connection points: the event side of an automation object. An object that raises events
// keeps one EventSource per event interface and answers ConnectionPointContainer through
// EventSources; sinks are advised and unadvised with cookies, and fire() calls every advised
// sink's Invoke with the event's DISPID and arguments.
//
// Thread: the thread that created the object (events are fired there, as the server expects).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/automation_dispatch.h"

namespace vok::com {

class EventPoint;

// The connection points of one object. The owner answers findConnectionPoint with find().
class EventSources {
 public:
  explicit EventSources(ConnectionPointContainer* owner);
  ~EventSources();
  EventSources(const EventSources&) = delete;
  EventSources& operator=(const EventSources&) = delete;

  // Adds a connection point for the event interface iid; returns its index for fire().
  size_t add(const Guid& iid);
  HRESULT find(const Guid& iid, ConnectionPoint** out);
  // Calls member id on every sink of point index, with args (element 0 = last parameter).
  // Sinks that fail are not retried. Returns the number of sinks called.
  size_t fire(size_t index, DispId id, Variant* args, uint32_t count);
  size_t sinkCount(size_t index) const;

 private:
  ConnectionPointContainer* owner_;
  std::vector<EventPoint*> points_;
};

}  // namespace vok::com
