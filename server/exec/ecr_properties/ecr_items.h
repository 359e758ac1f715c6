// The 43 information items of the register description: for each, its kind, its place in the
// register properties file and the device control property it is read from. Header-only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "server/exec/device_manager/control_table.h"

namespace vok::ecr {

inline constexpr int kItemCount = 43;

enum class ItemKind : uint8_t {
  Text,      // copied
  Date,      // a date property, kept as its text
  Number,    // 16-bit
  Flag,      // 1 when the property is not 0
  Currency,  // 1 when the property is 2 (euro); shown as "Euro" or "Lire"
};

constexpr bool isText(ItemKind k) { return k == ItemKind::Text || k == ItemKind::Date; }

// File sections.
inline constexpr std::string_view kSecEcr = "ECR";
inline constexpr std::string_view kSecCustomer = "DISPLAY CLIENTE";
inline constexpr std::string_view kSecOperator = "DISPLAY OPERATORE";
inline constexpr std::string_view kSecPrinter = "STAMPANTE";
inline constexpr std::string_view kSecDrawers = "CASSETTI";
inline constexpr std::string_view kSecKey = "CHIAVE";
inline constexpr std::string_view kSecPiggy = "PIG CONTROL";

struct EcrItem {
  int item;
  ItemKind kind;
  std::string_view section;
  std::string_view key;
  devices::Control control;
  std::string_view property;
};

using devices::Control;
using enum ItemKind;

// Index = item - 1. Property and key names are spelled as the controls and the files spell
// them ("BlinkCapale", "Drawners", "Receive" for the receipt station, "Underline").
inline constexpr std::array<EcrItem, kItemCount> kEcrItems{{
    {1, Text, kSecEcr, "Number", Control::FiscalPrinter, "Matricola"},
    {2, Text, kSecEcr, "Type", Control::FiscalPrinter, "Tipo"},
    {3, Date, kSecEcr, "DataFiscale", Control::FiscalPrinter, "DataFisc"},
    {4, Date, kSecEcr, "DataEuro", Control::FiscalPrinter, "DataEuro"},
    {5, Text, kSecEcr, "Software", Control::FiscalPrinter, "ReleaseSW"},
    {6, Text, kSecEcr, "Nazione", Control::FiscalPrinter, "Nazionalita"},
    {7, Number, kSecEcr, "Header", Control::FiscalPrinter, "FrasiIntestazione"},
    {8, Number, kSecEcr, "Footer", Control::FiscalPrinter, "FrasiCortesia"},
    {9, Currency, kSecEcr, "Euro", Control::FiscalPrinter, "Valuta"},
    {10, Number, kSecCustomer, "Type", Control::CustomerDisplay, "DisplayType"},
    {11, Number, kSecCustomer, "NLine", Control::CustomerDisplay, "Rows"},
    {12, Number, kSecCustomer, "NChar", Control::CustomerDisplay, "Columns"},
    {13, Flag, kSecCustomer, "Brightness", Control::CustomerDisplay, "BrightCapable"},
    {14, Flag, kSecCustomer, "Blinking", Control::CustomerDisplay, "BlinkCapale"},
    {15, Number, kSecOperator, "Type", Control::OperatorDisplay, "DisplayType"},
    {16, Number, kSecOperator, "NLine", Control::OperatorDisplay, "Rows"},
    {17, Number, kSecOperator, "NChar", Control::OperatorDisplay, "Columns"},
    {18, Flag, kSecOperator, "Brightness", Control::OperatorDisplay, "BrightCapable"},
    {19, Flag, kSecOperator, "Blinking", Control::OperatorDisplay, "BlinkCapale"},
    {20, Number, kSecPrinter, "NChar", Control::Printer, "Cols"},
    {21, Number, kSecPrinter, "Fonts", Control::Printer, "Fonts"},
    {22, Number, kSecPrinter, "Font", Control::Printer, "Font"},
    {23, Flag, kSecPrinter, "Bold", Control::Printer, "Bold"},
    {24, Flag, kSecPrinter, "DoubleHeight", Control::Printer, "DoubleHeight"},
    {25, Flag, kSecPrinter, "DoubleWidth", Control::Printer, "DoubleWidth"},
    {26, Flag, kSecPrinter, "Underline", Control::Printer, "Underlined"},
    {27, Flag, kSecPrinter, "Cutter", Control::Printer, "Cutter"},
    {28, Flag, kSecPrinter, "Journal", Control::Printer, "Journal"},
    {29, Flag, kSecPrinter, "Receive", Control::Printer, "Receipt"},
    {30, Number, kSecPiggy, "Posizioni", Control::Piggy, "Positions"},
    {31, Number, kSecPiggy, "DisplayType", Control::Piggy, "DisplayType"},
    {32, Number, kSecPiggy, "Rows", Control::Piggy, "Rows"},
    {33, Number, kSecPiggy, "Cols", Control::Piggy, "Columns"},
    {34, Flag, kSecPiggy, "Brightness", Control::Piggy, "BrightCapable"},
    {35, Flag, kSecPiggy, "Blinking", Control::Piggy, "BlinkCapale"},
    {36, Number, kSecPiggy, "Drawners", Control::Piggy, "Drawers"},
    {37, Number, kSecDrawers, "Drawners", Control::Drawer, "Drawers"},
    {38, Number, kSecKey, "Posizioni", Control::KeySwitch, "Positions"},
    {39, Text, kSecEcr, "VersioneVok", Control::EcrInfo, "VOKVersion"},
    {40, Text, kSecEcr, "VersioneVokFis", Control::EcrInfo, "VOKFiscVersion"},
    {41, Text, kSecEcr, "VersioneVokGest", Control::EcrInfo, "VOKGestVersion"},
    {42, Text, kSecEcr, "VersioneVokDB", Control::EcrInfo, "VOKDBVersion"},
    {43, Text, kSecEcr, "VersioneSW", Control::EcrInfo, "SWVersion"},
}};

constexpr bool validItem(int item) { return item >= 1 && item <= kItemCount; }
constexpr const EcrItem& itemInfo(int item) { return kEcrItems[static_cast<size_t>(item - 1)]; }

// Items named by other modules.
inline constexpr int kItemSerialNumber = 1;
inline constexpr int kItemCurrency = 9;
inline constexpr int kItemPrinterChars = 20;

}  // namespace vok::ecr
