// The control's string table: the texts of its own statuses (5000 to 5021) and of the
// translation errors 500 to 505, and GetErrorDescription's choice between them and the command
// catalogue. Texts are CP1252.
//
// Thread: any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vok::client {

// Text number n of the string table (5000..5021, 500..505); nullopt for another number.
std::optional<std::string> stringTableText(int32_t n);

// GetErrorDescription: the string table's text when |code| is in 5000..5019 or 501..505, else
// the command catalogue's text for code (at most 511 characters).
std::string errorDescription(int32_t code);

}  // namespace vok::client
