// The data a method returns through its output arguments, as it goes into ExtraInfo after a
// return value of 0: which methods return data, and the text made of their arguments.
//
// Thread: core only (the arguments are the cells of the call just made).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation.h"

namespace vok::exec {

enum class ReturnedShape {
  LastText,       // the text of the last parameter
  StatusText,     // the text of the last parameter, "0" when it is empty
  LastShort,      // the decimal text of the last parameter (a 16-bit integer)
  LastDate,       // the last parameter (a date) as text
  Badge,          // the three tracks, last parameter first, joined by "-"
  StringsJoined,  // the string parameters in parameter order joined by ";"
  SlipInfo,       // parameters 2 to 6 of the eight joined by ";"
};

// The shape of a method's returned data; nullopt for a method that returns none.
std::optional<ReturnedShape> returnedShapeOf(std::string_view method);

// The text a call's arguments (automation order: element 0 = the last parameter) make.
std::string returnedText(ReturnedShape shape, std::span<const com::Variant> args);

// The text of one argument: a string (by reference or not) up to its first NUL, a number in
// decimal; empty for anything else.
std::string argumentText(const com::Variant& arg);

// The three badge tracks as ExtraInfo holds them: empty when all three are empty.
std::string badgeTracks(std::span<const com::Variant> args);

}  // namespace vok::exec
