/*
 * Receives the events of the device controls and records them, with the connection attempts, for
 * later inspection. The container creates one sink per kind and attaches it on request; a sink
 * turns each incoming call into a RecordedEvent and hands it to its owner, which stores it and
 * then tells the observer, if there is one.
 */
#include "server/exec/device_manager/event_sinks.h"

namespace vok::devices {

using namespace vok::com;

// A sink of one kind: answers its event interface and records every call it receives. The
// controls keep it alive as long as they hold it; the container lets go of it on destruction.
class RecordingSinks::Sink final : public DispatchObject {
 public:
  Sink(RecordingSinks* owner, SinkKind kind) : owner_(owner), kind_(kind) {}
  void detach() { owner_ = nullptr; }

  HRESULT getIDsOfNames(const Guid& iid, const std::string_view*, uint32_t count, Lcid,
                        DispId* ids) override {
    // IDispatch reserves this parameter, and it must be IID_NULL.
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT invoke(DispId id, const Guid& iid, Lcid, uint16_t, const DispParams& params, Variant*,
                 ExcepInfo*, uint32_t*) override {
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    RecordedEvent e{kind_, id, {}};
    for (uint32_t i = 0; i < params.argCount; ++i) e.args.push_back(valueOf(params.args[i]));
    // After detach the owner is gone; a late event is still answered with S_OK but dropped.
    if (owner_) owner_->received(std::move(e));
    return S_OK;
  }

 protected:
  void* answerInterface(const Guid& iid) override {
    // The control asks for its own event interface, which is served by the plain Dispatch.
    return iid == sinkKindInfo(kind_).eventIid ? static_cast<Dispatch*>(this) : nullptr;
  }

 private:
  RecordingSinks* owner_;
  SinkKind kind_;
};

RecordingSinks::RecordingSinks() {
  for (const SinkKindInfo& k : kSinkKinds)
    sinks_[static_cast<size_t>(k.kind)] = new Sink(this, k.kind);
}

RecordingSinks::~RecordingSinks() {
  for (Sink* s : sinks_) {
    // Detach comes before release, because a control may still hold the sink and call it after
    // this container is destroyed.
    s->detach();
    s->release();
  }
}

bool RecordingSinks::connect(SinkKind kind, Dispatch& control) {
  const bool ok =
      adviseSink(control, sinkKindInfo(kind).eventIid, *sinks_[static_cast<size_t>(kind)], nullptr);
  // Refused attempts are recorded too, so they can be told apart from kinds that were not tried.
  attempts_.push_back({kind, ok});
  return ok;
}

bool RecordingSinks::connected(SinkKind kind) const {
  for (const ConnectAttempt& a : attempts_)
    if (a.kind == kind && a.connected) return true;
  return false;
}

void RecordingSinks::received(RecordedEvent event) {
  // Stored before the observer runs, which is handed the stored event.
  events_.push_back(std::move(event));
  if (observer_) observer_(events_.back());
}

}  // namespace vok::devices
