// The peripheral controls of the simulated register (one .cpp each): cash drawer, key switch,
// customer and operator displays, badge reader, clock, printer, piggy-back unit, barcode
// scanner, phone top-up, chip-card reader, keyboard and ECR information.
#pragma once

#include <span>

#include "devices/sim/controls/sim_control.h"
#include "lib/codes/control_slots.h"

namespace vok::sim {

// Only the number of drawers is answered here. Opening a drawer and asking for its state are
// openDrawer and drawerStatus of SimControl, which the piggy-back unit's table uses as well.
class DrawerControl final : public SimDispatch<DrawerControl> {
 public:
  DrawerControl();
  // SimDispatch walks this table both to look up names and to run Invoke, so a handler that is not
  // listed in it cannot be reached by the server.
  static std::span<const com::Member<DrawerControl>> members();
  HRESULT getDrawers(Variant& v) { return showShort(v, Peripherals::kDrawers); }
};

class KeySwitch final : public SimDispatch<KeySwitch> {
 public:
  KeySwitch();
  static std::span<const com::Member<KeySwitch>> members();
  // The base's version does nothing, so a control without this override lets the register's events
  // pass.
  void onRegisterEvent(const RegisterEvent& e) override;
  HRESULT getPosition(CallArgs& a, Variant& r);
  HRESULT rotate(CallArgs& a, Variant& r);
  HRESULT getPositions(Variant& v) { return showShort(v, Peripherals::kKeyPositions); }
};

// The two displays share their members; each has its own ProgID.
class DisplayControl : public SimDispatch<DisplayControl> {
 public:
  // SimDispatch is instantiated on DisplayControl and not on the two final classes, so both
  // displays answer from this one table, and its handlers run on the DisplayControl part of the
  // object.
  static std::span<const com::Member<DisplayControl>> members();
  HRESULT writeText(CallArgs& a, Variant& r);
  HRESULT clear(CallArgs& a, Variant& r);
  HRESULT getCallMethod(Variant& v);
  HRESULT putCallMethod(const Variant& v);
  HRESULT getType(Variant& v) { return showShort(v, 1); }
  // Rows and columns are read through display() at each call, while type, brightness and blinking
  // are fixed answers.
  HRESULT getRows(Variant& v) { return showShort(v, display().rows); }
  HRESULT getColumns(Variant& v) { return showShort(v, display().columns); }
  HRESULT getBright(Variant& v) { return showShort(v, 1); }
  HRESULT getBlink(Variant& v) { return showShort(v, 0); }

 protected:
  // Protected, so that a display is made through a derived class that names its slot. The slot
  // goes on to SimControl, which takes from it the role for DevOpen and DevClose and the ProgID
  // used as the source of exceptions.
  explicit DisplayControl(codes::Slot slot) : SimDispatch(slot) {}
  Display& display();
};

// Differs from OperatorDisplay only in the slot it passes on; the member table and the handlers
// are the same.
class CustomerDisplay final : public DisplayControl {
 public:
  CustomerDisplay() : DisplayControl(codes::Slot::CustomerDisplay) {}
};

class OperatorDisplay final : public DisplayControl {
 public:
  OperatorDisplay() : DisplayControl(codes::Slot::OperatorDisplay) {}
};

class BadgeReader final : public SimDispatch<BadgeReader> {
 public:
  BadgeReader();
  static std::span<const com::Member<BadgeReader>> members();
  void onRegisterEvent(const RegisterEvent& e) override;
  HRESULT readBadge(CallArgs& a, Variant& r);
  HRESULT asyncMode(CallArgs& a, Variant& r);
  HRESULT getStatus(CallArgs& a, Variant& r);
  // The port is kept in the register's peripherals and not in the control, so another BadgeReader
  // on the same register shows the same number.
  HRESULT getPort(Variant& v) { return showShort(v, reg().peripherals().badgePort); }
  HRESULT putPort(const Variant& v);
};

class ClockControl final : public SimDispatch<ClockControl> {
 public:
  ClockControl();
  static std::span<const com::Member<ClockControl>> members();
  HRESULT getDate(CallArgs& a, Variant& r);
  HRESULT setDate(CallArgs& a, Variant& r);
};

// Holds no data of its own. The text attributes and the sub-device are cells of the register's
// peripherals, so two PrinterControls on one register share them: bold set through the first is
// read back through the second.
class PrinterControl final : public SimDispatch<PrinterControl> {
 public:
  PrinterControl();
  static std::span<const com::Member<PrinterControl>> members();
  HRESULT printLine(CallArgs& a, Variant& r);
  HRESULT cut(CallArgs& a, Variant& r);
  HRESULT printBarcode(CallArgs& a, Variant& r);
  HRESULT journalPresence(CallArgs& a, Variant& r);
  HRESULT getStatus(CallArgs& a, Variant& r);
  HRESULT getSubDevice(Variant& v) { return showShort(v, reg().peripherals().subDevice); }
  HRESULT putSubDevice(const Variant& v);
  HRESULT getBold(Variant& v) { return showBool(v, reg().peripherals().bold); }
  // The cell goes by reference, so putAttribute changes the register's own flag. A value that
  // cannot be read as a boolean leaves the flag as it was.
  HRESULT putBold(const Variant& v) { return putAttribute(v, reg().peripherals().bold); }
  HRESULT getDoubleHeight(Variant& v) { return showBool(v, reg().peripherals().doubleHeight); }
  HRESULT putDoubleHeight(const Variant& v) {
    return putAttribute(v, reg().peripherals().doubleHeight);
  }
  HRESULT getDoubleWidth(Variant& v) { return showBool(v, reg().peripherals().doubleWidth); }
  HRESULT putDoubleWidth(const Variant& v) {
    return putAttribute(v, reg().peripherals().doubleWidth);
  }
  HRESULT getUnderlined(Variant& v) { return showBool(v, reg().peripherals().underline); }
  HRESULT putUnderlined(const Variant& v) { return putAttribute(v, reg().peripherals().underline); }
  // The roll's constant width: switching DoubleWidth on does not change this answer.
  HRESULT getCols(Variant& v) { return showShort(v, Roll::kWidth); }
  HRESULT getFonts(Variant& v) { return showShort(v, 4); }
  // Comes from the register's presets, unlike the attributes above, and the member table gives it
  // no setter.
  HRESULT getFont(Variant& v) { return showShort(v, reg().presets().font); }
  HRESULT getCutter(Variant& v) { return showShort(v, 1); }
  HRESULT getJournal(Variant& v) { return showShort(v, 1); }
  HRESULT getReceipt(Variant& v) { return showShort(v, 1); }

 private:
  // Static because it needs nothing from the control: the caller chooses the cell, which lets the
  // four attribute setters share one conversion and one error answer.
  static HRESULT putAttribute(const Variant& v, bool& cell);
};

// Puts a display, a key switch and drawers behind one interface. The position and drawer counts
// are the same constants KeySwitch and DrawerControl show, while rows and columns come from the
// unit's own display, piggy.
class PiggyControl final : public SimDispatch<PiggyControl> {
 public:
  PiggyControl();
  static std::span<const com::Member<PiggyControl>> members();
  void onRegisterEvent(const RegisterEvent& e) override;
  HRESULT writeText(CallArgs& a, Variant& r);
  HRESULT keyPosition(CallArgs& a, Variant& r);
  HRESULT getPositions(Variant& v) { return showShort(v, Peripherals::kKeyPositions); }
  HRESULT getType(Variant& v) { return showShort(v, 1); }
  HRESULT getRows(Variant& v) { return showShort(v, reg().peripherals().piggy.rows); }
  HRESULT getColumns(Variant& v) { return showShort(v, reg().peripherals().piggy.columns); }
  HRESULT getBright(Variant& v) { return showShort(v, 1); }
  HRESULT getBlink(Variant& v) { return showShort(v, 0); }
  HRESULT getDrawers(Variant& v) { return showShort(v, Peripherals::kDrawers); }
};

class BarcodeScanner final : public SimDispatch<BarcodeScanner> {
 public:
  BarcodeScanner();
  static std::span<const com::Member<BarcodeScanner>> members();
  void onRegisterEvent(const RegisterEvent& e) override;
  HRESULT barcodeData(CallArgs& a, Variant& r);
  HRESULT asyncMode(CallArgs& a, Variant& r);
  HRESULT getStatus(CallArgs& a, Variant& r);
  HRESULT getTypes(Variant& v);
};

// The properties are texts in one array of the register, topUpProperty, told apart by their index
// alone. The order of the table in phone_topup.cpp therefore fixes which cell belongs to which
// name.
class PhoneTopUp final : public SimDispatch<PhoneTopUp> {
 public:
  PhoneTopUp();
  static std::span<const com::Member<PhoneTopUp>> members();
  void onRegisterEvent(const RegisterEvent& e) override;
  HRESULT command(CallArgs& a, Variant& r);
  // Index is a template argument because the member table holds plain member pointers:
  // getProperty<1> is a function of its own that reads cell 1, with no run-time index to pass.
  template <int Index>
  HRESULT getProperty(Variant& v) {
    return showText(v, reg().peripherals().topUpProperty[Index]);
  }
  // Goes through storeText, so a successful write is saved with the register's state at once, and
  // a value that is not text leaves the cell alone.
  template <int Index>
  HRESULT putProperty(const Variant& v) {
    return storeText(v, reg().peripherals().topUpProperty[Index]);
  }
};

// Uses the same indexed properties as PhoneTopUp, but over its own array, chipProperty: index 0
// here and index 0 there are different cells.
class ChipCardReader final : public SimDispatch<ChipCardReader> {
 public:
  ChipCardReader();
  static std::span<const com::Member<ChipCardReader>> members();
  void onRegisterEvent(const RegisterEvent& e) override;
  HRESULT command(CallArgs& a, Variant& r);
  template <int Index>
  HRESULT getProperty(Variant& v) {
    return showText(v, reg().peripherals().chipProperty[Index]);
  }
  template <int Index>
  HRESULT putProperty(const Variant& v) {
    return storeText(v, reg().peripherals().chipProperty[Index]);
  }
};

// Has no data members: the waiting texts, the buzzer values and the asynchronous flag sit in the
// register. Two KeyboardControls on one register therefore read from the same queue, and a text
// taken by one is gone for the other.
class KeyboardControl final : public SimDispatch<KeyboardControl> {
 public:
  KeyboardControl();
  static std::span<const com::Member<KeyboardControl>> members();
  void onRegisterEvent(const RegisterEvent& e) override;
  HRESULT keyPressed(CallArgs& a, Variant& r);
  HRESULT buzzer(CallArgs& a, Variant& r);
  HRESULT asyncMode(CallArgs& a, Variant& r);
};

// Each getter shows one text of the register's identity as it is at the moment of the call. There
// are no setters, so the server can read these texts but not change them.
class EcrInfo final : public SimDispatch<EcrInfo> {
 public:
  EcrInfo();
  static std::span<const com::Member<EcrInfo>> members();
  HRESULT getVok(Variant& v) { return showText(v, reg().identity().vokVersion); }
  HRESULT getFiscal(Variant& v) { return showText(v, reg().identity().fiscalLayer); }
  HRESULT getManagement(Variant& v) { return showText(v, reg().identity().managementLayer); }
  HRESULT getDatabase(Variant& v) { return showText(v, reg().identity().databaseLayer); }
  HRESULT getFirmware(Variant& v) { return showText(v, reg().identity().firmware); }
};

}  // namespace vok::sim
