// The installation data (the repository's data/ folder, built into vokinstall) and where each
// file goes in Root.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vok::install {

// How a file is stored in git (UTF-8, LF) and how it is installed.
enum class Encoding {
  Cp1252Crlf,  // read by the system as CP1252 text with CR LF: converted at install time
  AsIs,        // scripts, help pages (UTF-8 HTML): copied byte for byte
};

// Who may change an installed file. Program files are brought back to the shipped content by
// every run; the administrator's files are written only when missing or with --reset.
enum class Owner { Program, Administrator };

struct DataFile {
  std::string_view source;  // path in data/
  std::string_view target;  // path in Root
  Encoding encoding;
  Owner owner;
  bool executable;
};

std::span<const DataFile> dataFiles();

// The bytes of a data/ file as built into the program; nullopt when it is not there.
std::optional<std::string_view> embeddedData(std::string_view source);

// The installed content of a file.
std::string installedContent(std::string_view bytes, Encoding encoding);

}  // namespace vok::install
