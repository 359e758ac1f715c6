/*
 * Delivers an object's events to the sinks that clients have advised. The owner creates its points
 * with EventSources::add and hands them out through find; a client then calls advise on the point,
 * and EventSources::fire passes an event to that point's sink list. Each point is counted apart
 * from its owner, so the EventSources destructor first detaches it and then gives up the creator's
 * reference. The sink lists have no lock, so advise, unadvise and fire belong on one thread.
 */
#include "platform/automation_events.h"

#include <atomic>
#include <utility>

namespace vok::com {

// One connection point. The container owns it; a caller may keep it longer, and after the
// container has gone it refuses new sinks and fires nothing.
class EventPoint final : public ConnectionPoint {
 public:
  EventPoint(const Guid& iid, ConnectionPointContainer* owner) : iid_(iid), owner_(owner) {}

  HRESULT queryInterface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IConnectionPoint)) return E_NOINTERFACE;
    *out = static_cast<ConnectionPoint*>(this);
    addRef();
    return S_OK;
  }
  uint32_t addRef() override { return ++refs_; }
  uint32_t release() override {
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT getConnectionInterface(Guid* iid) override {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
  }
  HRESULT getConnectionPointContainer(ConnectionPointContainer** out) override {
    if (!out) return E_POINTER;
    *out = owner_;
    if (!owner_) return E_UNEXPECTED;
    owner_->addRef();
    return S_OK;
  }
  HRESULT advise(Unknown* sink, uint32_t* cookie) override {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink || !owner_) return CONNECT_E_CANNOTCONNECT;
    // The sink may answer the event interface itself or plain IDispatch. Both answers are used as
    // a Dispatch pointer, so a sink that accepts iid_ must hand out one.
    Ref<Dispatch> d = queryRef<Dispatch>(sink, iid_);
    if (!d) d = queryRef<Dispatch>(sink, IID_IDispatch);
    if (!d) return CONNECT_E_CANNOTCONNECT;
    *cookie = nextCookie_++;
    sinks_.push_back({*cookie, std::move(d)});
    return S_OK;
  }
  HRESULT unadvise(uint32_t cookie) override {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
      if (it->cookie == cookie) {
        sinks_.erase(it);
        return S_OK;
      }
    }
    return CONNECT_E_NOCONNECTION;
  }

  const Guid& iid() const { return iid_; }
  size_t sinkCount() const { return sinks_.size(); }

  size_t fire(DispId id, Variant* args, uint32_t count) {
    Ref<EventPoint> keepAlive(this);  // a sink may drop the object that owns this point
    // A sink may unadvise itself (or others) while it handles the event: call a copy.
    std::vector<Ref<Dispatch>> targets;
    targets.reserve(sinks_.size());
    // The copy fixes who is called: a sink unadvised midway still gets this event, and one advised
    // midway waits for the next.
    for (const Sink& s : sinks_) targets.push_back(s.sink);
    // The sinks share one argument array, so a by-reference argument changed by one sink is seen
    // by the next.
    DispParams params{args, nullptr, count, 0};
    for (const Ref<Dispatch>& t : targets) {
      Variant result;
      ExcepInfo excep;
      uint32_t argErr = 0;
      (void)t->invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, &result, &excep,
                      &argErr);
    }
    return targets.size();
  }

  // Clearing the sinks releases them now, even if a client holds on to the point.
  void detach() {
    owner_ = nullptr;
    sinks_.clear();
  }

 private:
  ~EventPoint() override = default;

  struct Sink {
    uint32_t cookie;
    Ref<Dispatch> sink;
  };
  Guid iid_;
  // Not counted, because a counted pointer back to the container would keep both alive. Null after
  // detach().
  ConnectionPointContainer* owner_;
  std::vector<Sink> sinks_;
  // Starts at 1, since advise leaves 0 in the caller's cookie when it refuses a sink.
  uint32_t nextCookie_ = 1;
  std::atomic<uint32_t> refs_{1};
};

EventSources::EventSources(ConnectionPointContainer* owner) : owner_(owner) {}

EventSources::~EventSources() {
  for (EventPoint* p : points_) {
    p->detach();
    p->release();
  }
}

size_t EventSources::add(const Guid& iid) {
  points_.push_back(new EventPoint(iid, owner_));
  return points_.size() - 1;
}

HRESULT EventSources::find(const Guid& iid, ConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (EventPoint* p : points_) {
    if (p->iid() == iid) {
      p->addRef();
      *out = p;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

size_t EventSources::fire(size_t index, DispId id, Variant* args, uint32_t count) {
  if (index >= points_.size()) return 0;
  return points_[index]->fire(id, args, count);
}

size_t EventSources::sinkCount(size_t index) const {
  return index < points_.size() ? points_[index]->sinkCount() : 0;
}

}  // namespace vok::com
