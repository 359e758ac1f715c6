// The integration identifier: the bytes of the registry value SEND1374 (under the host
// platform's key), stored scrambled by exclusive-or with a one-byte mask. The mask is the
// setting IntegrationMask (REG_DWORD under the main key, written by the installation), the same
// for whoever writes the identifier and for the server.
//
// Thread: any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vok::devices {

// Exclusive-or of every byte with the mask: scrambles a plain identifier and unscrambles a
// stored one.
std::string applyIntegrationMask(std::string_view bytes, uint8_t mask);

// The identifier as text (unscrambled, up to its first NUL); nullopt when no identifier is
// stored or the mask cannot be read.
std::optional<std::string> integrationIdentifier();

}  // namespace vok::devices
