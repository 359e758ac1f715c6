// The installation's tree: names of the folders and files it lays out in Root and IORoot. The
// registry values that name files (Ini, ListIni, IOBatchFile, ...) are made from these too.
#pragma once

#include <array>
#include <string_view>

namespace vok::install {

// In Root.
inline constexpr std::string_view kTemplateDir = "Template";
inline constexpr std::string_view kHelpDir = "help";
inline constexpr std::string_view kLogDir = "log";
inline constexpr std::string_view kArchiveDir = "log/archive";
inline constexpr std::string_view kPropertiesFile =
    "VOKEcr.ini";  // made by the server from a template
inline constexpr std::string_view kComponentListFile = "VOKComponents.ini";
inline constexpr std::string_view kDictionaryIniFile = "VOKDictionary.ini";
inline constexpr std::string_view kDictionaryDicFile = "VOKDictionary.dic";  // compiled by vokxml
inline constexpr std::string_view kDtdFile = "VOKJob.dtd";
inline constexpr std::string_view kMessageFile = "VOKMessage.dat";
inline constexpr std::string_view kMoveScript = "VOKMove.sh";
inline constexpr std::string_view kClearScript = "VOKClear.sh";
inline constexpr std::string_view kServerLogFile = "log/VOKServer.log";
inline constexpr std::string_view kClientLogFile = "log/VOKMI.log";

// The default IORoot inside Root, and the exchange folders inside IORoot.
inline constexpr std::string_view kDefaultIoDir = "io";
inline constexpr std::array<std::string_view, 3> kExchangeFolders = {"IN", "OUT", "TEMP"};

// The share links in Root: what an administrator exports as "VOKIN" and "VOKOUT".
struct ShareLink {
  std::string_view name;
  std::string_view folder;  // in IORoot
};
inline constexpr std::array<ShareLink, 2> kShareLinks = {{{"VOKIN", "IN"}, {"VOKOUT", "OUT"}}};

// Root and IORoot must be readable by every reader of the system (the job translator's
// buffers hold 127 characters).
inline constexpr size_t kMaxFolderLength = 127;

}  // namespace vok::install
