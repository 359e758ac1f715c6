/*
 * Connects an event sink to a control by finding the connection point for the event interface and
 * advising the sink to it.
 */
#include "server/exec/sink_port/sink_port.h"

namespace vok::devices {

using namespace vok::com;

bool adviseSink(Dispatch& control, const Guid& eventIid, Unknown& sink, uint32_t* cookie) {
  Ref<ConnectionPointContainer> container =
      queryRef<ConnectionPointContainer>(&control, IID_IConnectionPointContainer);
  if (!container) return false;
  Ref<ConnectionPoint> point;
  if (failed(container->findConnectionPoint(eventIid, point.put())) || !point) return false;
  uint32_t c = 0;
  if (failed(point->advise(&sink, &c))) return false;
  // Written only on success; a failure leaves the caller's cookie untouched.
  if (cookie) *cookie = c;
  return true;
}

}  // namespace vok::devices
