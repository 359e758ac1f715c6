// The tag dictionary's two files: the INI source an administrator edits, and the compiled file
// the translator reads, built from the source when it is missing.
//
// Compiled file, fixed records without separators, numbers little-endian:
//   header    12 bytes: format text "1.1.0" NUL-filled to 8 bytes, number of entries (32-bit)
//   entry    540 bytes: command name blank-filled to 20 bytes and a zero byte, parameter name
//                       blank-filled to 512 bytes, 3 zero bytes, number of constants (32-bit)
//   constant 520 bytes: constant text blank-filled to 512 bytes, 4 zero bytes, number (32-bit
//                       signed); an entry's constants follow it.
// On reading, every text ends at its first blank or NUL.
//
// INI source: [TAG] nTag = number of entries, Tag1..Tag<nTag> = the section of each entry, whose
// name is the entry's command; in it Field = the parameter name, nValue = number of constants,
// Const<i> / Value<i> = each constant and its number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/xmljob/tag_dictionary.h"

namespace vok::xmljob {

inline constexpr size_t kDictionaryHeaderSize = 12;
inline constexpr size_t kDictionaryEntrySize = 540;
inline constexpr size_t kDictionaryConstantSize = 520;

// The bytes of the compiled file holding entries (texts cut to their fields).
std::string encodeCompiledDictionary(const std::vector<TagEntry>& entries);

// The entries of a compiled file. A file that ends early keeps the entries that are complete
// before that point (an entry missing some of its constants is left out); the header's format
// text is not checked.
std::vector<TagEntry> decodeCompiledDictionary(std::string_view bytes);

// The entries of the INI source (a missing file reads as no entries).
std::vector<TagEntry> readDictionarySource(const std::string& iniPath);

// The dictionary as the translator uses it: the compiled file when it can be read; otherwise,
// when the source exists, the compiled file is built from it (written atomically) and its
// bytes are read back, so the dictionary is the same whether or not the write succeeded. With
// neither file the dictionary is empty.
TagDictionary loadTagDictionary(const std::string& iniPath, const std::string& compiledPath);

}  // namespace vok::xmljob
