#include "server/core/events/sinks.h"

#include <cstdio>
#include <string>

#include "lib/codes/result_codes.h"

namespace vok::events {
namespace {

using namespace vok::com;
using devices::SinkKind;

constexpr size_t kExtraInfoMax = 511;
constexpr size_t kBadgeTrackMax = 127;
constexpr size_t kFiscalTextMax = 255;
constexpr size_t kKeyboardTextMax = 63;
constexpr size_t kBarcodeMax = 255;
constexpr size_t kNotificationTextMax = 255;
constexpr std::string_view kJournalReadEnd = "EJ END READ";

// Results of a failed direct-I/O request, by the box's status; another status leaves the last
// result as it is.
constexpr int32_t directIoFailure(int16_t status, int32_t last) {
  switch (status) {
    case 1:
      return codes::kTimeOut;
    case 2:
      return codes::kWrongParameters;
    case 3:
      return codes::kSendFailed;
    default:
      return last;
  }
}

// Argument i of the event (element 0 is its last parameter), its reference followed.
std::string textArg(const DispParams& p, uint32_t i, size_t max) {
  std::string s = asText(p.args[i]).value_or(std::string());
  s = s.substr(0, s.find('\0'));
  if (s.size() > max) s.resize(max);
  return s;
}
int16_t shortArg(const DispParams& p, uint32_t i) { return asInt16(p.args[i]).value_or(0); }
int32_t longArg(const DispParams& p, uint32_t i) { return asInt32(p.args[i]).value_or(0); }

}  // namespace

// One sink per kind: answers IUnknown, IDispatch and its event interface, and hands every
// call to the container. It carries no type information; Invoke works by DISPID.
class SinkContainer::Sink final : public DispatchObject {
 public:
  Sink(SinkContainer* owner, SinkKind kind) : owner_(owner), kind_(kind) {}
  // The container goes first; a control that still holds the sink reaches nothing.
  void detach() { owner_ = nullptr; }

  HRESULT getIDsOfNames(const Guid& iid, const std::string_view*, uint32_t count, Lcid,
                        DispId* ids) override {
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    for (uint32_t i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT invoke(DispId id, const Guid& iid, Lcid, uint16_t, const DispParams& params, Variant*,
                 ExcepInfo*, uint32_t*) override {
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    return owner_ != nullptr ? owner_->dispatchEvent(kind_, id, params) : S_OK;
  }

 protected:
  void* answerInterface(const Guid& iid) override {
    return iid == devices::sinkKindInfo(kind_).eventIid ? static_cast<Dispatch*>(this) : nullptr;
  }

 private:
  SinkContainer* owner_;
  SinkKind kind_;
};

// The event table: each known (kind, DISPID) with the arguments it reads and its action.
struct SinkContainer::Handlers {
  using Action = void (*)(SinkContainer&, const DispParams&);
  struct Entry {
    SinkKind kind;
    DispId id;
    uint32_t argCount;
    Action action;
  };

  static void boxData(SinkContainer& c, const DispParams& p) {
    c.services_.setExtraInfo(textArg(p, 0, kExtraInfoMax));
    c.directIoDone(0);
  }
  static void boxStatus(SinkContainer& c, const DispParams& p) {
    c.directIoDone(directIoFailure(shortArg(p, 0), c.lastResult_));
  }
  static void keyPosition(SinkContainer& c, const DispParams& p) {
    c.services_.notifyAllClients(kKeyEvent, std::to_string(shortArg(p, 0)));
  }
  static void keySwitch(SinkContainer& c, const DispParams& p) {
    keyPosition(c, p);
    c.services_.keyPositionChanged();
  }
  static void badge(SinkContainer& c, const DispParams& p) {
    c.services_.notifyAllClients(kBadgeEvent, textArg(p, 0, kBadgeTrackMax) + "-" +
                                                  textArg(p, 1, kBadgeTrackMax) + "-" +
                                                  textArg(p, 2, kBadgeTrackMax));
  }
  static void drawer(SinkContainer& c, const DispParams& p) {
    c.services_.notifyAllClients(
        kDrawerEvent, std::to_string(shortArg(p, 0)) + ":" + std::to_string(shortArg(p, 1)));
  }
  static void fiscalText(SinkContainer& c, const DispParams& p) {
    c.services_.notifyAllClients(kFiscalEvent, textArg(p, 0, kFiscalTextMax));
  }
  static void journalReadEnd(SinkContainer& c, const DispParams&) {
    c.services_.notifyAllClients(kFiscalEvent, kJournalReadEnd);
  }
  static void keyboard(SinkContainer& c, const DispParams& p) {
    c.services_.notifyAllClients(kKbdEvent, textArg(p, 0, kKeyboardTextMax));
  }
  static void barcode(SinkContainer& c, const DispParams& p) {
    c.services_.notifyAllClients(kBarcodeEvent, textArg(p, 0, kBarcodeMax));
  }
  static void topUp(SinkContainer& c, const DispParams& p) {
    c.services_.topUpNotification(shortArg(p, 2), longArg(p, 0),
                                  textArg(p, 1, kNotificationTextMax));
  }
  static void chipCard(SinkContainer& c, const DispParams& p) {
    c.services_.chipCardNotification(shortArg(p, 3), longArg(p, 1),
                                     textArg(p, 2, kNotificationTextMax),
                                     textArg(p, 0, kNotificationTextMax));
  }

  static constexpr Entry kTable[] = {
      {SinkKind::Box, 300, 1, boxData},          // the box's answer to a direct I/O
      {SinkKind::Box, 301, 1, boxStatus},        // a direct I/O failed
      {SinkKind::Key, 1, 1, keySwitch},          // KEYEVENT, the working mode read again
      {SinkKind::Badge, 1, 3, badge},            // BADGEEVENT of the three tracks
      {SinkKind::Piggy, 1, 1, keyPosition},      // KEYEVENT
      {SinkKind::Piggy, 2, 2, drawer},           // DRAWEREVENT
      {SinkKind::Rct, 1, 3, topUp},              // a top-up's notification
      {SinkKind::Ccr, 2, 4, chipCard},           // a chip card's notification
      {SinkKind::Fiscal, 1, 1, fiscalText},      // FISCALEVENT with the printer's text
      {SinkKind::Fiscal, 2, 0, journalReadEnd},  // FISCALEVENT "EJ END READ"
      {SinkKind::Kbd, 1, 1, keyboard},           // KBDEVENT
      {SinkKind::Brc, 1, 1, barcode},            // BARCODEEVENT
  };
};

SinkContainer::SinkContainer(EventServices& services) : services_(services) {
  for (const devices::SinkKindInfo& k : devices::kSinkKinds) {
    sinks_[static_cast<size_t>(k.kind)] = new Sink(this, k.kind);
  }
}

SinkContainer::~SinkContainer() {
  for (Sink* s : sinks_) {
    s->detach();
    s->release();
  }
}

bool SinkContainer::connect(SinkKind kind, Dispatch& control) {
  const size_t i = static_cast<size_t>(kind);
  uint32_t cookie = 0;
  if (!devices::adviseSink(control, devices::sinkKindInfo(kind).eventIid, *sinks_[i], &cookie)) {
    return false;
  }
  cookies_[i] = cookie;
  return true;
}

bool SinkContainer::connected(SinkKind kind) const {
  return cookies_[static_cast<size_t>(kind)] != 0;
}
uint32_t SinkContainer::cookie(SinkKind kind) const { return cookies_[static_cast<size_t>(kind)]; }
Dispatch& SinkContainer::sink(SinkKind kind) const { return *sinks_[static_cast<size_t>(kind)]; }

HRESULT SinkContainer::dispatchEvent(SinkKind kind, DispId id, const DispParams& params) {
  for (const Handlers::Entry& e : Handlers::kTable) {
    if (e.kind != kind || e.id != id) continue;
    // An event with fewer arguments than its layout is not one of the controls': ignored.
    if (params.argCount < e.argCount || (params.argCount > 0 && params.args == nullptr)) {
      return DISP_E_BADPARAMCOUNT;
    }
    e.action(*this, params);
    return S_OK;
  }
  return S_OK;  // an event the server does not use
}

void SinkContainer::directIoDone(int32_t result) {
  lastResult_ = result;
  uint32_t jobId = 0;
  if (!pending_.empty()) {
    jobId = pending_.front();
    pending_.pop_front();
  }
  services_.directIoEnded(jobId, result);
}

}  // namespace vok::events
