// LoadControls: the sixteen controls created from their ProgIDs, with the set-up each role
// needs (event sinks, time-out, display reply mode, badge port check).
#include "server/exec/device_manager/device_manager.h"

#include <array>
#include <string>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "platform/text.h"
#include "server/base/log/log.h"
#include "server/exec/dispatch_call/dispatch_call.h"

namespace vok::devices {

using codes::Slot;

using namespace vok::com;
using log::kLevelRequest;
using log::WriteLogF;

namespace {

// Which flag decides whether a control's sink is attached.
enum class SinkFlag { Always, Key, Badge, Piggy, Barcode, Kbd };

struct SinkAttachment {
  Slot control;
  SinkKind kind;
  SinkFlag flag;
  const char* logLine;      // one %s: the outcome
  const char* successWord;  // the key switch's line spells it its own way
};

// attachSink takes the first row whose slot matches and stops, so a second row for the same slot
// would never be reached. Slots without a row, such as the two displays, get no sink and no log
// line.
constexpr std::array<SinkAttachment, 9> kSinkAttachments{{
    {Slot::Box, SinkKind::Box, SinkFlag::Always, "   >> Load sink object for Box event: %s",
     "success"},
    {Slot::KeySwitch, SinkKind::Key, SinkFlag::Key, " >> Load sink object for Key event: %s",
     "sucess"},
    {Slot::FiscalPrinter, SinkKind::Fiscal, SinkFlag::Always,
     "   >> Load sink object for Fiscal event: %s", "success"},
    {Slot::Badge, SinkKind::Badge, SinkFlag::Badge, "   >> Load sink object for Badge event: %s",
     "success"},
    {Slot::Piggy, SinkKind::Piggy, SinkFlag::Piggy, "   >> Load sink object for Piggy event: %s",
     "success"},
    {Slot::Barcode, SinkKind::Brc, SinkFlag::Barcode, "   >> Load sink object for Brc event: %s",
     "success"},
    {Slot::PhoneTopUp, SinkKind::Rct, SinkFlag::Always, "   >> Load sink object for Rct event: %s",
     "success"},
    {Slot::ChipCard, SinkKind::Ccr, SinkFlag::Always, "   >> Load sink object for Ccr event: %s",
     "success"},
    {Slot::Keyboard, SinkKind::Kbd, SinkFlag::Kbd, "   >> Load sink object for Kbd event: %s",
     "success"},
}};

bool flagOn(SinkFlag f, const EventFlags& flags) {
  switch (f) {
    case SinkFlag::Always:
      return true;
    case SinkFlag::Key:
      return flags.key;
    case SinkFlag::Badge:
      return flags.badge;
    case SinkFlag::Piggy:
      return flags.piggy;
    case SinkFlag::Barcode:
      return flags.barcode;
    case SinkFlag::Kbd:
      return flags.kbd;
  }
  return false;
}

// Compared without regard to case but as a whole: "crf zef" matches, "CRF ZEF 2" does not.
constexpr const char* kZefType = "CRF ZEF";

void logNotUsed(int n) { WriteLogF(kLevelRequest, "   >> control[%d] will not used", n); }

// Creates control n from its ProgID; an empty reference (with the failure logged and the
// status set) when any step fails.
Ref<Dispatch> createControl(int n, ComponentStatusList& list) {
  const std::string progId = config::ctrlProgId(n);
  Guid clsid;
  if (failed(clsidFromProgId(progId, &clsid))) {
    // A ProgID that is not registered leaves the control not used (102), logged; only the
    // box, without which nothing loads, counts as a creation failure.
    if (n == codes::slotNumber(Slot::Box)) list[n] = kStatusCreateFailed;
    WriteLogF(kLevelRequest, ">> Error to get CLSID for control[%d]", n);
    logNotUsed(n);
    return {};
  }
  Ref<Unknown> unknown;
  const HRESULT hr = createInstance(clsid, IID_IUnknown, reinterpret_cast<void**>(unknown.put()));
  // A success code with a null pointer counts as a failure too, since the next step uses the
  // pointer.
  if (failed(hr) || !unknown) {
    list[n] = kStatusCreateFailed;
    WriteLogF(kLevelRequest, ">> Error to get IUnknown interface for control[%d]. errCode: %x", n,
              static_cast<uint32_t>(hr));
    logNotUsed(n);
    return {};
  }
  Ref<Dispatch> dispatch = queryRef<Dispatch>(unknown.get(), IID_IDispatch);
  if (!dispatch) {
    list[n] = kStatusCreateFailed;
    WriteLogF(kLevelRequest, ">> Error to get IDispatch interface for control[%d]", n);
    logNotUsed(n);
  }
  return dispatch;
}

}  // namespace

// Fills slots_ in slot order. A control that cannot be created is logged and passed over; only a
// failed thread initialization or a box that cannot be created ends the load early, and after the
// latter the later slots are empty and their list entries are as the caller passed them.
int32_t DeviceManager::LoadControls(ComponentStatusList& list) {
  bindOrCheckThread();
  if (failed(initializeThread())) return codes::kNoAutomation;
  // All slots are emptied before the first creation, so that a repeated load, even one that stops
  // at the box, keeps no control of the earlier load.
  for (Ref<Dispatch>& slot : slots_) slot.reset();

  for (int n = 0; n < codes::kSlotCount; ++n) {
    // Written first because createControl records creation failures only. An unregistered ProgID
    // therefore ends as not used, and a control that loads also keeps this value until
    // OpenConnections records its outcome.
    list[n] = kStatusNotUsed;
    if (!config::useCtrl(n)) {
      WriteLogF(kLevelRequest, " >>Controls[%d] not used, will be unload", n);
      continue;
    }
    Ref<Dispatch> created = createControl(n, list);
    // Concerns a box that is switched on but cannot be created; one switched off in the settings
    // has already left through the continue above.
    if (!created && n == codes::slotNumber(Slot::Box)) {
      WriteLogF(kLevelRequest, " >> Load ocx controls[%d] failed", n);
      return codes::kNoBox;
    }
    // Stored before the set-up, because setUpControl and attachSink reach the control through
    // slots_. The set-up may empty the slot again, as for a badge reader without a port, hence the
    // second test below.
    slots_[static_cast<size_t>(n)] = std::move(created);
    if (slots_[static_cast<size_t>(n)]) setUpControl(n, list);
    if (!slots_[static_cast<size_t>(n)]) {
      WriteLogF(kLevelRequest, " >> WARNING: controls[%d] not used, will be unload", n);
    } else {
      WriteLogF(kLevelRequest, " >> Load ocx controls[%d] success", n);
    }
  }
  return codes::kOk;
}

void DeviceManager::attachSink(int n) {
  for (const SinkAttachment& a : kSinkAttachments) {
    if (codes::slotNumber(a.control) != n) continue;
    if (!flagOn(a.flag, flags_)) return;
    // Without a container the outcome is logged as failed. A failed connection changes neither the
    // slot nor the list, so the control stays loaded without its events.
    const bool ok = sinks_ && sinks_->connect(a.kind, *slots_[static_cast<size_t>(n)]);
    WriteLogF(kLevelRequest, a.logLine, ok ? a.successWord : "failed");
    return;
  }
}

void DeviceManager::setUpControl(int n, ComponentStatusList& list) {
  // The slot must be filled, which LoadControls checks before the call. c refers to the object in
  // the slot, so nothing may use it after the Badge branch resets the slot.
  Dispatch& c = *slots_[static_cast<size_t>(n)];
  switch (static_cast<Slot>(n)) {
    case Slot::FiscalPrinter:
      attachSink(n);
      (void)dispatch::writeProperty(c, "TimeOut",
                                    Variant::i4(static_cast<int32_t>(fiscalTimeout_)));
      if (text::equalsNoCase(config::ecrType(), kZefType)) {
        // The key switch's sink of this run stays; key events are off from the next start.
        (void)config::setKeyEvent(false);
        // The key switch, slot 2, is loaded before the fiscal printer, slot 3, so its sink was
        // attached while the flag could still be on.
        flags_.key = false;
      }
      return;
    case Slot::CustomerDisplay:
    case Slot::OperatorDisplay: {
      const bool discard = static_cast<Slot>(n) == Slot::CustomerDisplay
                               ? config::discartDsyResponse()
                               : config::discartDsoResponse();
      if (!discard) return;
      (void)dispatch::writeProperty(c, "CallMethod", Variant::i4(2));
      WriteLogF(kLevelRequest, "   >> Set CallMethod to DiscartResult");
      return;
    }
    case Slot::Badge:
      // Decided before attachSink, so a reader without a port is released with no event connection
      // made.
      if (config::badgeComm() == 0) {
        slots_[static_cast<size_t>(n)].reset();
        list[n] = kStatusNotUsed;
        flags_.badge = false;
        return;
      }
      attachSink(n);
      return;
    default:
      attachSink(n);
      return;
  }
}

}  // namespace vok::devices
