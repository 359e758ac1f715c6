// libvoksim.so: the simulated register's sixteen device control classes, handed out through
// VokGetClassObject. (Its version block is made by vok_version_info.)
#include <array>

#include "devices/sim/controls/application.h"
#include "devices/sim/controls/box.h"
#include "devices/sim/controls/fiscal_printer.h"
#include "devices/sim/controls/peripheral_controls.h"
#include "devices/sim/sim_classes.h"
#include "lib/codes/control_slots.h"

namespace vok::sim {
namespace {

using MakeFactory = com::ClassFactory* (*)();

// Each instantiation has the same signature, so factories for different control types fit one
// constexpr table of plain function pointers.
template <class T>
com::ClassFactory* makeFactory() {
  // Out of memory gives null here instead of an exception, and VokGetClassObject turns that null
  // into E_OUTOFMEMORY.
  return new (std::nothrow) com::DefaultClassFactory<T>();
}

// By slot, in the order of kSimClasses.
constexpr std::array<MakeFactory, codes::kSlotCount> kFactories{
    makeFactory<Box>,
    makeFactory<DrawerControl>,
    makeFactory<KeySwitch>,
    makeFactory<FiscalPrinter>,
    makeFactory<CustomerDisplay>,
    makeFactory<OperatorDisplay>,
    makeFactory<BadgeReader>,
    makeFactory<ClockControl>,
    makeFactory<PrinterControl>,
    makeFactory<PiggyControl>,
    makeFactory<BarcodeScanner>,
    makeFactory<PhoneTopUp>,
    makeFactory<ChipCardReader>,
    makeFactory<KeyboardControl>,
    makeFactory<Application>,
    makeFactory<EcrInfo>,
};

}  // namespace
}  // namespace vok::sim

extern "C" {

__attribute__((visibility("default"))) int32_t VokGetClassObject(const vok::com::Guid* clsid,
                                                                 const vok::com::Guid* iid,
                                                                 void** out) {
  using namespace vok;
  // Tested before the line below writes through it; from there on, the failures returned directly
  // by this function leave the caller a null pointer.
  if (!out) return com::E_POINTER;
  *out = nullptr;
  if (!clsid || !iid) return com::E_INVALIDARG;
  for (size_t i = 0; i < sim::kSimClasses.size(); ++i) {
    if (!(sim::kSimClasses[i].clsid == *clsid)) continue;
    // The factory is found by the slot of the matching role, so kFactories must keep slot order:
    // two entries swapped there would hand out one control under the other's identifier.
    com::ClassFactory* factory = sim::kFactories[codes::slotIndex(sim::kSimClasses[i].role)]();
    if (!factory) return com::E_OUTOFMEMORY;
    const com::HRESULT hr = factory->queryInterface(*iid, out);
    // Drops the reference held here whether or not the interface was granted; after a success the
    // one given out through out keeps the factory alive.
    factory->release();
    return hr;
  }
  return com::CLASS_E_CLASSNOTAVAILABLE;
}

}  // extern "C"
