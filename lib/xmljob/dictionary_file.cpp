/*
 * Converts the tag dictionary between its INI source, a list of TagEntry and the compiled bytes.
 * loadTagDictionary drives the rest: it decodes a compiled file that can be read, or else reads
 * the source, encodes it, tries to save the bytes and decodes those same bytes. Encoder and
 * decoder share the offsets and field sizes below, so changing one of them makes compiled files
 * already on disk unreadable in their right meaning.
 */
#include "lib/xmljob/dictionary_file.h"

#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace vok::xmljob {
namespace {

constexpr std::string_view kFormatText = "1.1.0";
constexpr size_t kFormatTextSize = 8;

// Field sizes of the records.
constexpr size_t kCommandField = 20;  // followed by one zero byte
constexpr size_t kParameterOffset = 21;
constexpr size_t kParameterField = 512;  // followed by three zero bytes
// 21 + 512 + 3 zero bytes; the four bytes of the count then end the record at 540.
constexpr size_t kConstantCountOffset = 536;
constexpr size_t kConstantField = 512;  // followed by four zero bytes
// 512 + 4 zero bytes; the number fills the last four of the 520 bytes.
constexpr size_t kNumberOffset = 516;

// What the source allows for each value, as the reader's buffer capacities (NUL included).
constexpr size_t kCommandCapacity = kCommandField + 1;
constexpr size_t kTextCapacity = kConstantField + 1;
constexpr size_t kCountCapacity = 4;  // "read as at most three digits"

// Lowest byte first whatever the machine's own order: 540 (0x21C) is stored as 1C 02 00 00. out
// must already reach offset + 4, as nothing is appended.
void putLittleEndian(std::string& out, size_t offset, uint32_t n) {
  for (size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

uint32_t getLittleEndian(std::string_view in, size_t offset) {
  uint32_t n = 0;
  for (size_t i = 0; i < 4; ++i) {
    // Without the step through unsigned char, a byte of 0x80 or more could be sign-extended and
    // set all the higher bits of n.
    n |= static_cast<uint32_t>(static_cast<unsigned char>(in[offset + i])) << (8 * i);
  }
  return n;
}

// Copies text, cut to field bytes, into out at offset; the rest of the field stays blank.
void putBlankFilled(std::string& out, size_t offset, size_t field, std::string_view text) {
  // The cut keeps a long text from running into the zero bytes and the number behind its field.
  const size_t n = text.size() < field ? text.size() : field;
  std::memcpy(out.data() + offset, text.data(), n);
}

std::string blankFilledRecord(size_t size, size_t blankFrom, size_t blankTo) {
  std::string record(size, '\0');
  std::memset(record.data() + blankFrom, ' ', blankTo - blankFrom);
  return record;
}

// A text field read back: it ends at its first blank or NUL.
std::string getText(std::string_view in, size_t offset, size_t field) {
  const std::string_view raw = in.substr(offset, field);
  // The length 2 makes the NUL one of the characters searched for; a plain literal would end
  // before it. A text that fills its field has neither, and the whole field is then returned.
  const size_t end = raw.find_first_of(std::string_view(" \0", 2));
  return std::string(raw.substr(0, end));
}

std::string encodeEntry(const TagEntry& entry) {
  // Starts as zeros and blanks only the two text fields, so the gaps after them stay zero.
  std::string record(kDictionaryEntrySize, '\0');
  std::memset(record.data(), ' ', kCommandField);
  std::memset(record.data() + kParameterOffset, ' ', kParameterField);
  putBlankFilled(record, 0, kCommandField, entry.command);
  putBlankFilled(record, kParameterOffset, kParameterField, entry.parameter);
  putLittleEndian(record, kConstantCountOffset, static_cast<uint32_t>(entry.constants.size()));
  return record;
}

std::string encodeConstant(const TagConstant& constant) {
  std::string record = blankFilledRecord(kDictionaryConstantSize, 0, kConstantField);
  putBlankFilled(record, 0, kConstantField, constant.text);
  putLittleEndian(record, kNumberOffset, static_cast<uint32_t>(constant.number));
  return record;
}

int32_t positiveOrZero(int32_t n) { return n < 0 ? 0 : n; }

}  // namespace

std::string encodeCompiledDictionary(const std::vector<TagEntry>& entries) {
  std::string bytes(kDictionaryHeaderSize, '\0');
  std::memcpy(bytes.data(), kFormatText.data(), kFormatText.size());
  static_assert(kFormatText.size() < kFormatTextSize);
  putLittleEndian(bytes, kFormatTextSize, static_cast<uint32_t>(entries.size()));
  for (const TagEntry& entry : entries) {
    bytes += encodeEntry(entry);
    for (const TagConstant& constant : entry.constants) bytes += encodeConstant(constant);
  }
  return bytes;
}

std::vector<TagEntry> decodeCompiledDictionary(std::string_view bytes) {
  std::vector<TagEntry> entries;
  if (bytes.size() < kDictionaryHeaderSize) return entries;
  const uint32_t entryCount = getLittleEndian(bytes, kFormatTextSize);
  size_t at = kDictionaryHeaderSize;
  for (uint32_t e = 0; e < entryCount; ++e) {
    // at starts at 12 with at least 12 bytes present and moves only past records found to fit, so
    // the subtraction cannot wrap below zero.
    if (bytes.size() - at < kDictionaryEntrySize) break;
    const std::string_view record = bytes.substr(at, kDictionaryEntrySize);
    const uint32_t constantCount = getLittleEndian(record, kConstantCountOffset);
    at += kDictionaryEntrySize;
    // Counts the whole constants left instead of multiplying the announced count, which could
    // overflow. With 2 announced and 520 bytes left, 1 < 2 ends the reading. The check must stay
    // before the reserve, whose size it limits to what the data holds.
    if ((bytes.size() - at) / kDictionaryConstantSize < constantCount) break;
    TagEntry entry{
        getText(record, 0, kCommandField), getText(record, kParameterOffset, kParameterField), {}};
    entry.constants.reserve(constantCount);
    for (uint32_t c = 0; c < constantCount; ++c) {
      const std::string_view constant = bytes.substr(at, kDictionaryConstantSize);
      entry.constants.push_back(
          TagConstant{getText(constant, 0, kConstantField),
                      static_cast<int32_t>(getLittleEndian(constant, kNumberOffset))});
      at += kDictionaryConstantSize;
    }
    // Reached only with all constants read, so a partial entry is not kept.
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<TagEntry> readDictionarySource(const std::string& iniPath) {
  std::vector<TagEntry> entries;
  const int32_t entryCount = positiveOrZero(profile::getInt(iniPath, "TAG", "nTag", 0));
  for (int32_t e = 1; e <= entryCount; ++e) {
    TagEntry entry;
    // The capacity cuts the name to 20 characters, and the cut name is also the section looked up
    // below.
    entry.command =
        profile::getString(iniPath, "TAG", "Tag" + std::to_string(e), "", kCommandCapacity);
    entry.parameter = profile::getString(iniPath, entry.command, "Field", "", kTextCapacity);
    // Read as text rather than with getInt, because the capacity limits it to three characters and
    // so the count to 999.
    const int32_t constantCount = positiveOrZero(
        text::atoi32(profile::getString(iniPath, entry.command, "nValue", "", kCountCapacity)));
    for (int32_t c = 1; c <= constantCount; ++c) {
      const std::string index = std::to_string(c);
      // A missing Const or Value key still adds a constant, since both reads fall back to empty
      // text.
      entry.constants.push_back(TagConstant{
          profile::getString(iniPath, entry.command, "Const" + index, "", kTextCapacity),
          text::atol32(profile::getString(iniPath, entry.command, "Value" + index, ""))});
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

TagDictionary loadTagDictionary(const std::string& iniPath, const std::string& compiledPath) {
  std::string bytes;
  // A readable compiled file is used without comparing it to the source, so edits to the source
  // take effect only once the compiled file is gone.
  if (fs::readFile(compiledPath, bytes)) return TagDictionary(decodeCompiledDictionary(bytes));
  // Built only from a source that is there: an empty compiled file made from a missing source
  // would hide the source once it is installed.
  if (!fs::exists(iniPath) || fs::isDirectory(iniPath)) return TagDictionary();
  bytes = encodeCompiledDictionary(readDictionarySource(iniPath));
  (void)fs::writeFileAtomic(compiledPath, bytes);  // unwritable: the same entries, from memory
  // Decoding fresh bytes applies the same cuts as a later load: a constant "A B" is "A" from the
  // first run on.
  return TagDictionary(decodeCompiledDictionary(bytes));
}

}  // namespace vok::xmljob
