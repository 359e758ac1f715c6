// INI profile files with the Windows semantics: sections and keys compare ASCII
// case-insensitively, a missing file, section or key gives the default, a write creates the
// section or key and keeps every other line of the file. Files are CP1252 with CR LF line ends.
//
// Thread: any; a write replaces the file atomically (temporary file, then rename).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vok::profile {

// GetPrivateProfileString: the value with surrounding blanks removed (and one pair of enclosing
// double quotes), cut to capacity-1 bytes; def when missing.
std::string getString(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def, size_t capacity = 256);

// GetPrivateProfileInt: the value read as a decimal number (atoi), def when missing.
int getInt(const std::string& path, std::string_view section, std::string_view key, int def);

// WritePrivateProfileString: sets key=value, creating the file, section or key as needed.
bool writeString(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value);
// WritePrivateProfileString with a null value / null key.
bool deleteKey(const std::string& path, std::string_view section, std::string_view key);
bool deleteSection(const std::string& path, std::string_view section);

// The section names, and a section's key names, in file order.
std::vector<std::string> sectionNames(const std::string& path);
std::vector<std::string> keyNames(const std::string& path, std::string_view section);

}  // namespace vok::profile
