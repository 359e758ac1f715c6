/*
 * Reads the identifier's stored bytes and the mask through the settings, undoes the exclusive-or
 * and cuts the result at its first NUL; either input missing ends it with nullopt.
 */
#include "server/exec/device_manager/integration_id.h"

#include "lib/settings/config.h"
#include "platform/registry.h"

namespace vok::devices {

std::string applyIntegrationMask(std::string_view bytes, uint8_t mask) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ mask);
  return out;
}

std::optional<std::string> integrationIdentifier() {
  const std::string stored = config::send1374Bytes();
  if (stored.empty()) return std::nullopt;
  const std::optional<uint8_t> mask = config::integrationMask();
  if (!mask) return std::nullopt;
  std::string id = applyIntegrationMask(stored, *mask);
  // Without a NUL the size stays.
  id.resize(id.find('\0') == std::string::npos ? id.size() : id.find('\0'));
  return id;
}

}  // namespace vok::devices
