// The 43 information items of the register description: for each, its kind, its place in the
// register properties file and the device control property it is read from. Header-only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "lib/codes/control_slots.h"
#include "server/exec/device_manager/control_table.h"

namespace vok::ecr {

// Also sizes the value arrays of EcrProperties, which have one element more so that item 43 is a
// direct index and element 0 stays unused. Raise it together with the rows of kEcrItems: with
// fewer rows than the count the code still compiles, and the missing rows become zeroed entries
// with empty names.
inline constexpr int kItemCount = 43;

// The kind decides where EcrProperties keeps the value: Text and Date in texts_, the other three
// in numbers_. GetEcrItem switches over it, so a new kind needs a case there or its items are
// reported as absent.
enum class ItemKind : uint8_t {
  Text,      // copied
  Date,      // a date property, kept as its text
  Number,    // 16-bit
  Flag,      // 1 when the property is not 0
  Currency,  // 1 when the property is 2 (euro); shown as "Euro" or "Lire"
};

// Must agree with the split in GetEcrItem: true for the kinds answered from texts_, false for
// those answered from numbers_.
constexpr bool isText(ItemKind k) { return k == ItemKind::Text || k == ItemKind::Date; }

// File sections.
inline constexpr std::string_view kSecEcr = "ECR";
// The section names are part of the file format. Templates and files already filled carry these
// spellings, so a changed name would no longer find their values.
inline constexpr std::string_view kSecCustomer = "DISPLAY CLIENTE";
inline constexpr std::string_view kSecOperator = "DISPLAY OPERATORE";
inline constexpr std::string_view kSecPrinter = "STAMPANTE";
inline constexpr std::string_view kSecDrawers = "CASSETTI";
inline constexpr std::string_view kSecKey = "CHIAVE";
inline constexpr std::string_view kSecPiggy = "PIG CONTROL";

// One row ties a place in the file to a place on a control. Keys repeat between sections ("Type"
// stands in three of them), so a value is identified by section and key together.
struct EcrItem {
  // Repeats the row's position plus one. itemInfo goes by position and does not look at this
  // field, so rows have to stay in order.
  int item;
  ItemKind kind;
  std::string_view section;
  std::string_view key;
  codes::Slot control;
  // May differ from the key: item 29 is read from "Receipt" and filed as "Receive", item 33 from
  // "Columns" and filed as "Cols".
  std::string_view property;
};

using codes::Slot;
using enum ItemKind;

// Index = item - 1. Property and key names are spelled as the controls and the files spell
// them ("BlinkCapale", "Drawners", "Receive" for the receipt station, "Underline").
inline constexpr std::array<EcrItem, kItemCount> kEcrItems{{
    {1, Text, kSecEcr, "Number", Slot::FiscalPrinter, "Matricola"},
    {2, Text, kSecEcr, "Type", Slot::FiscalPrinter, "Tipo"},
    {3, Date, kSecEcr, "DataFiscale", Slot::FiscalPrinter, "DataFisc"},
    {4, Date, kSecEcr, "DataEuro", Slot::FiscalPrinter, "DataEuro"},
    {5, Text, kSecEcr, "Software", Slot::FiscalPrinter, "ReleaseSW"},
    {6, Text, kSecEcr, "Nazione", Slot::FiscalPrinter, "Nazionalita"},
    {7, Number, kSecEcr, "Header", Slot::FiscalPrinter, "FrasiIntestazione"},
    {8, Number, kSecEcr, "Footer", Slot::FiscalPrinter, "FrasiCortesia"},
    {9, Currency, kSecEcr, "Euro", Slot::FiscalPrinter, "Valuta"},
    {10, Number, kSecCustomer, "Type", Slot::CustomerDisplay, "DisplayType"},
    {11, Number, kSecCustomer, "NLine", Slot::CustomerDisplay, "Rows"},
    {12, Number, kSecCustomer, "NChar", Slot::CustomerDisplay, "Columns"},
    {13, Flag, kSecCustomer, "Brightness", Slot::CustomerDisplay, "BrightCapable"},
    {14, Flag, kSecCustomer, "Blinking", Slot::CustomerDisplay, "BlinkCapale"},
    {15, Number, kSecOperator, "Type", Slot::OperatorDisplay, "DisplayType"},
    {16, Number, kSecOperator, "NLine", Slot::OperatorDisplay, "Rows"},
    {17, Number, kSecOperator, "NChar", Slot::OperatorDisplay, "Columns"},
    {18, Flag, kSecOperator, "Brightness", Slot::OperatorDisplay, "BrightCapable"},
    {19, Flag, kSecOperator, "Blinking", Slot::OperatorDisplay, "BlinkCapale"},
    {20, Number, kSecPrinter, "NChar", Slot::Printer, "Cols"},
    {21, Number, kSecPrinter, "Fonts", Slot::Printer, "Fonts"},
    {22, Number, kSecPrinter, "Font", Slot::Printer, "Font"},
    {23, Flag, kSecPrinter, "Bold", Slot::Printer, "Bold"},
    {24, Flag, kSecPrinter, "DoubleHeight", Slot::Printer, "DoubleHeight"},
    {25, Flag, kSecPrinter, "DoubleWidth", Slot::Printer, "DoubleWidth"},
    {26, Flag, kSecPrinter, "Underline", Slot::Printer, "Underlined"},
    {27, Flag, kSecPrinter, "Cutter", Slot::Printer, "Cutter"},
    {28, Flag, kSecPrinter, "Journal", Slot::Printer, "Journal"},
    {29, Flag, kSecPrinter, "Receive", Slot::Printer, "Receipt"},
    {30, Number, kSecPiggy, "Posizioni", Slot::Piggy, "Positions"},
    {31, Number, kSecPiggy, "DisplayType", Slot::Piggy, "DisplayType"},
    {32, Number, kSecPiggy, "Rows", Slot::Piggy, "Rows"},
    {33, Number, kSecPiggy, "Cols", Slot::Piggy, "Columns"},
    {34, Flag, kSecPiggy, "Brightness", Slot::Piggy, "BrightCapable"},
    {35, Flag, kSecPiggy, "Blinking", Slot::Piggy, "BlinkCapale"},
    {36, Number, kSecPiggy, "Drawners", Slot::Piggy, "Drawers"},
    {37, Number, kSecDrawers, "Drawners", Slot::Drawer, "Drawers"},
    {38, Number, kSecKey, "Posizioni", Slot::KeySwitch, "Positions"},
    {39, Text, kSecEcr, "VersioneVok", Slot::EcrInfo, "VOKVersion"},
    {40, Text, kSecEcr, "VersioneVokFis", Slot::EcrInfo, "VOKFiscVersion"},
    {41, Text, kSecEcr, "VersioneVokGest", Slot::EcrInfo, "VOKGestVersion"},
    {42, Text, kSecEcr, "VersioneVokDB", Slot::EcrInfo, "VOKDBVersion"},
    {43, Text, kSecEcr, "VersioneSW", Slot::EcrInfo, "SWVersion"},
}};

// Accepts 1 to 43. Callers that take an item number from outside test this before they index.
constexpr bool validItem(int item) { return item >= 1 && item <= kItemCount; }
// Needs a valid item, as nothing is checked here: item 20 gives element 19, while 0 would wrap to
// a huge index.
constexpr const EcrItem& itemInfo(int item) { return kEcrItems[static_cast<size_t>(item - 1)]; }

// Items named by other modules.
inline constexpr int kItemSerialNumber = 1;
// Has to follow the table: row 9 is its single Currency row.
inline constexpr int kItemCurrency = 9;
inline constexpr int kItemPrinterChars = 20;

}  // namespace vok::ecr
