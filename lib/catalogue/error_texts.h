// The Italian texts of the system's result codes, as CP1252 bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace vok::catalogue {

// The text of code, or the fallback text when the code has none; at most 255 bytes.
[[nodiscard]] std::string_view errorText(int32_t code);

}  // namespace vok::catalogue
