// Asking the register: the device controls' properties read into the information items.
#include "lib/codes/control_slots.h"
#include "server/exec/ecr_properties/ecr_properties.h"

#include <array>
#include <mutex>
#include <optional>
#include <span>

#include "server/exec/dispatch_call/dispatch_call.h"

namespace vok::ecr {

using namespace vok::com;
using codes::Slot;

namespace {

// The controls and their properties in the order the register is asked.
struct ControlQuery {
  Slot control;
  std::span<const int> items;
};

constexpr std::array kFiscalItems{2, 1, 5, 6, 9, 7, 8, 4, 3};
constexpr std::array kOperatorItems{17, 16, 15, 18, 19};
constexpr std::array kCustomerItems{12, 11, 10, 13, 14};
constexpr std::array kPrinterItems{20, 23, 24, 25, 26, 21, 22, 27, 28, 29};
constexpr std::array kDrawerItems{37};
constexpr std::array kKeyItems{38};
constexpr std::array kPiggyItems{30, 33, 32, 31, 34, 35, 36};
constexpr std::array kEcrInfoItems{39, 40, 41, 42, 43};

// Each span refers to one of the constant arrays above, which live as long as the program, so the
// items are not copied.
const std::array<ControlQuery, 8> kQueryOrder{{
    {Slot::FiscalPrinter, kFiscalItems},
    {Slot::OperatorDisplay, kOperatorItems},
    {Slot::CustomerDisplay, kCustomerItems},
    {Slot::Printer, kPrinterItems},
    {Slot::Drawer, kDrawerItems},
    {Slot::KeySwitch, kKeyItems},
    {Slot::Piggy, kPiggyItems},
    {Slot::EcrInfo, kEcrInfoItems},
}};

// What the printer information commands read again before answering.
constexpr std::array kFiscalPrinterRefresh{9, 7, 8};
constexpr std::array kPrinterRefresh{23, 24, 25, 26, 21, 22};

std::optional<std::string> textOf(const Variant& v, ItemKind kind) {
  if (kind == ItemKind::Date && v.baseType() == VT_DATE) return dateToText(valueOf(v).dateValue());
  return asText(v);
}

}  // namespace

// Asks the control for the item's property and stores the answer in texts_ or numbers_ at the
// item's own index. When the call fails or the value cannot be converted, it returns before
// storing, so the item keeps what it held before. lock_ is taken after the call has returned, so
// it is not held while the register answers.
void EcrProperties::readItem(Dispatch& control, int item) {
  const EcrItem& info = itemInfo(item);
  const dispatch::CallResult r = dispatch::getProperty(control, info.property);
  if (!r.ok()) return;
  const size_t at = static_cast<size_t>(item);
  if (isText(info.kind)) {
    std::optional<std::string> t = textOf(r.value, info.kind);
    if (!t) return;
    if (t->size() > kTextMax) t->resize(kTextMax);
    std::unique_lock lock(lock_);
    texts_[at] = std::move(*t);
    return;
  }
  const std::optional<int32_t> n = asInt32(r.value);
  if (!n) return;
  // Higher bits are dropped before the kinds are told apart: 65538 (0x10002) becomes 2, and 65536
  // becomes 0, which a Flag item stores as 0.
  const int16_t low = static_cast<int16_t>(*n);  // the 16-bit value of the result
  int16_t stored = low;
  if (info.kind == ItemKind::Flag) stored = low != 0 ? 1 : 0;
  // A currency answer is reduced to whether it was 2: 2 is stored as 1, while 0 and 1 are both
  // stored as 0.
  if (info.kind == ItemKind::Currency) stored = low == 2 ? 1 : 0;
  std::unique_lock lock(lock_);
  numbers_[at] = stored;
}

void EcrProperties::QueryEcrProperties() {
  if (!controls_) return;
  for (const ControlQuery& q : kQueryOrder) {
    Dispatch* control = controls_->control(q.control);
    // A control that is not there is passed over and its items keep their previous values.
    if (!control) continue;
    for (int item : q.items) readItem(*control, item);
  }
}

// Reads again a part of what QueryEcrProperties reads; a missing control does not keep the other
// from being read.
void EcrProperties::RefreshPrinterProperties() {
  if (!controls_) return;
  if (Dispatch* fiscal = controls_->control(Slot::FiscalPrinter))
    for (int item : kFiscalPrinterRefresh) readItem(*fiscal, item);
  if (Dispatch* printer = controls_->control(Slot::Printer))
    for (int item : kPrinterRefresh) readItem(*printer, item);
}

}  // namespace vok::ecr
