// The register's peripherals as the controls see them: displays, drawers, key switch,
// keyboard, badge reader, barcode scanner, clock, printer attributes, the connection box, the
// phone top-up device and the chip-card reader.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "devices/sim/model/state_file.h"

namespace vok::sim {

struct Display {
  int rows = 2;
  int columns = 20;
  std::string row[3];  // rows 1 and 2
  int callMethod = 0;

  // line 0 clears the display and writes from the first row; 1..rows writes that row.
  bool write(std::string_view text, int line);
  std::string shown() const;
  bool operator==(const Display&) const = default;
};

struct Swipe {
  std::string track1, track2, track3;

  bool operator==(const Swipe&) const = default;
};

struct ChipCard {
  bool present = true;
  std::string id = "0001234567";
  int64_t balance = 5000;
  int64_t points = 0;
  bool formatted = true;

  bool operator==(const ChipCard&) const = default;
};

struct Peripherals {
  Display customer;
  Display operatorDisplay;
  Display piggy;
  static constexpr int kDrawers = 2;
  bool drawerOpen[kDrawers + 1] = {};
  static constexpr int kKeyPositions = 5;
  int keyPosition = 1;
  std::deque<std::string> keys;
  bool keyboardAsync = true;
  int buzzer[4] = {};
  std::optional<Swipe> badge;
  bool badgeAsync = true;
  int badgePort = 0;
  std::deque<std::string> barcodes;
  bool barcodeAsync = true;
  int64_t clockOffsetSeconds = 0;
  // Printer attributes set before each free line.
  int subDevice = 3;
  bool bold = false, doubleHeight = false, doubleWidth = false, underline = false;
  // Connection box.
  int commPort = 1;
  std::string commSettings = "9600,n,8,1";
  bool commOpen = false;
  bool boxAsync = false;
  // Phone top-up and chip card.
  std::string topUpProperty[6];  // RTNumeroComPort ... TimeOut, as text
  std::string chipProperty[8];   // TipoLettore ... ChipTrace, as text
  ChipCard card;
  std::optional<int32_t> nextTopUpOutcome;
  std::optional<int32_t> nextChipOutcome;

  void save(StateFile& f) const;
  void load(const StateFile& f);
  bool operator==(const Peripherals&) const = default;
};

}  // namespace vok::sim
