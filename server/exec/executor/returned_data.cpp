/*
 * Turns the output arguments of a finished call into one text. The method's name selects a shape
 * from a fixed table, and the shape decides which arguments are read and how they are joined.
 * Arguments arrive in reverse order, so the code either converts a parameter number to an index or
 * takes element 0 as the last parameter. Nothing is kept between calls, and a missing or
 * unconvertible argument gives empty text or the shape's default, not an error.
 */
#include "server/exec/executor/returned_data.h"

#include <array>

#include "platform/text.h"

namespace vok::exec {

namespace {

using enum ReturnedShape;

struct MethodShape {
  std::string_view method;
  ReturnedShape shape;
};

// Names must match exactly, including case. A method without an entry here counts as returning no
// data.
constexpr std::array kShapes{
    MethodShape{"GetRegister", LastText},
    MethodShape{"Fisc_EJ_NZ", LastText},
    MethodShape{"GetInfoInizioGiornaleElettronico", LastText},
    MethodShape{"GetInfoNumTotalizzatori", LastText},
    MethodShape{"GetInfoStampaDifferita", LastText},
    MethodShape{"GetInfoTotalizzatoreSelezionato", LastText},
    MethodShape{"GetInfoPartitaIVA", LastText},
    MethodShape{"GetKeyPressed", LastText},
    MethodShape{"Section_Close", LastText},
    MethodShape{"GetNumeroMaxLogoPromozionaliPresettabili", LastText},
    MethodShape{"Preset_Check_Descrittori", LastText},
    MethodShape{"Preset_Read_Descrittori", LastText},
    MethodShape{"Preset_Read_Data", LastText},
    MethodShape{"Preset_Read_Flags", LastText},
    MethodShape{"Preset_Read_Totalizzatori", LastText},
    MethodShape{"Preset_Read_ValoriNumerici", LastText},
    MethodShape{"GetBarcodeData", LastText},
    MethodShape{"GetInfoPresenceEJ", LastText},
    MethodShape{"GetDayDaUltimoRapportoChiusura", LastText},
    MethodShape{"GetSpecializzazioneECR", LastText},
    MethodShape{"GetInfoDGFE", LastText},
    MethodShape{"GetNumRigheMessFortunato", LastText},
    MethodShape{"SlipPrinter_ReadWriteNumeroDoc", LastText},
    MethodShape{"SlipPrinter_ReadWriteTipoStampante", LastText},
    MethodShape{"StatoEsecuzioneLastCmd", LastText},
    MethodShape{"App_StatoEsecuzioneLastCmd", LastText},
    MethodShape{"GetStatus", StatusText},
    MethodShape{"GetPosition", LastShort},
    MethodShape{"GetKeyPosition", LastShort},
    MethodShape{"GetDRWStatus", LastShort},
    MethodShape{"GetDrawerStatus", LastShort},
    MethodShape{"GetDate", LastDate},
    MethodShape{"ReadBadge", Badge},
    MethodShape{"App_GetStatus", StringsJoined},
    MethodShape{"Preset_Check_Totalizzatori", StringsJoined},
    MethodShape{"Preset_Check_ValoriNumerici", StringsJoined},
    MethodShape{"SlipPrinter_ReadWriteInfo", SlipInfo},
};

constexpr size_t kSlipInfoFirst = 2;
constexpr size_t kSlipInfoLast = 6;

// Parameter p (1 = the first) of the call; null past the arguments.
const com::Variant* param(std::span<const com::Variant> args, size_t p) {
  // Parameter 0 would give the index args.size(), one past the end. With eight arguments,
  // parameter 2 is args[6] and parameter 6 is args[2].
  if (p == 0 || p > args.size()) return nullptr;
  return &args[args.size() - p];
}

std::string textOf(const com::Variant* arg) { return arg ? argumentText(*arg) : std::string{}; }

bool isString(const com::Variant& arg) { return arg.baseType() == com::VT_BSTR; }

std::string joined(std::span<const com::Variant> args, size_t first, size_t last,
                   bool stringsOnly) {
  std::string out;
  bool any = false;
  for (size_t p = first; p <= last && p <= args.size(); ++p) {
    const com::Variant* arg = param(args, p);
    // A skipped argument leaves no empty field: "A", 5, "B" gives "A;B".
    if (stringsOnly && !isString(*arg)) continue;
    // The flag, not the length of out, decides on the separator, so an empty first text keeps its
    // place: "" and "B" give ";B".
    if (any) out += ';';
    out += argumentText(*arg);
    any = true;
  }
  return out;
}

}  // namespace

std::optional<ReturnedShape> returnedShapeOf(std::string_view method) {
  for (const MethodShape& m : kShapes)
    if (m.method == method) return m.shape;
  return std::nullopt;
}

std::string argumentText(const com::Variant& arg) {
  if (arg.vt() == (com::VT_BYREF | com::VT_BSTR)) return std::string(arg.bstrRef()->cText());
  if (arg.vt() == com::VT_BSTR) return std::string(arg.bstrValue().cText());
  const uint16_t base = arg.baseType();
  // Other types stop here, before the conversion, and give empty text.
  if (base != com::VT_I2 && base != com::VT_I4) return {};
  const std::optional<int32_t> n = com::asInt32(arg);
  return n ? std::to_string(*n) : std::string{};
}

std::string badgeTracks(std::span<const com::Variant> args) {
  std::string tracks;
  for (size_t e = 0; e < 3; ++e) {
    if (e > 0) tracks += '-';
    // A missing track still keeps its dashes, so positions stay fixed: "A", "" and "C" give
    // "A--C", and a single argument "A" gives "A--".
    tracks += e < args.size() ? argumentText(args[e]) : std::string{};
  }
  return tracks == "--" ? std::string{} : tracks;
}

std::string returnedText(ReturnedShape shape, std::span<const com::Variant> args) {
  const com::Variant* last = args.empty() ? nullptr : &args[0];
  switch (shape) {
    case LastText:
    case LastShort:
      return textOf(last);
    case StatusText: {
      std::string status = textOf(last);
      // A call without arguments also ends here, since textOf gives empty text for null.
      return status.empty() ? std::string("0") : status;
    }
    case LastDate: {
      if (!last) return {};
      const std::optional<com::Date> d = com::asDate(*last);
      return d ? com::dateToText(*d) : std::string{};
    }
    case Badge:
      return badgeTracks(args);
    case StringsJoined:
      // The upper bound is the argument count, so the string filter alone decides what is left
      // out.
      return joined(args, 1, args.size(), true);
    case SlipInfo:
      return joined(args, kSlipInfoFirst, kSlipInfoLast, false);
  }
  return {};
}

}  // namespace vok::exec
