/*
 * Holds the table of the files to install and makes from each built-in file the bytes that go on
 * disk. A caller walks dataFiles(), fetches an entry's bytes with embeddedData() by its source
 * path, and passes them with the entry's encoding to installedContent(). Only the source path ties
 * the table to the embedded files: one that does not match still builds and shows up as nullopt at
 * run time.
 */
#include "tools/vokinstall/data_files.h"

#include <array>

#include "platform/text.h"
#include "tools/vokinstall/embedded_data.h"
#include "tools/vokinstall/layout.h"

namespace vok::install {
namespace {

using enum Encoding;
using enum Owner;

// The array's size follows from its rows, so a row is added without touching a count. Each target
// may stand only once, or one file would take another's place in Root.
constexpr std::array kDataFiles = {
    // The register properties templates, copied by the server when the properties file is missing.
    DataFile{"template/DEFCorvo.ini", "Template/DEFCorvo.ini", Cp1252Crlf, Program, false},
    DataFile{"template/DEFPJ.ini", "Template/DEFPJ.ini", Cp1252Crlf, Program, false},
    DataFile{"template/DEFEJ.ini", "Template/DEFEJ.ini", Cp1252Crlf, Program, false},
    DataFile{"template/DEFAstraJet.ini", "Template/DEFAstraJet.ini", Cp1252Crlf, Program, false},
    DataFile{"template/DEFAstra.ini", "Template/DEFAstra.ini", Cp1252Crlf, Program, false},
    DataFile{"template/DEFGen.ini", "Template/DEFGen.ini", Cp1252Crlf, Program, false},
    // The test jobs of the test dialog, one per register type (copied from Template into IN).
    DataFile{"template/Test-Corvo.xml", "Template/Test-Corvo.xml", Cp1252Crlf, Program, false},
    DataFile{"template/Test-PJ.xml", "Template/Test-PJ.xml", Cp1252Crlf, Program, false},
    DataFile{"template/Test-EJ.xml", "Template/Test-EJ.xml", Cp1252Crlf, Program, false},
    DataFile{"template/Test-AstraJet.xml", "Template/Test-AstraJet.xml", Cp1252Crlf, Program,
             false},
    DataFile{"template/Test-Astra.xml", "Template/Test-Astra.xml", Cp1252Crlf, Program, false},
    DataFile{"template/Test-gen.xml", "Template/Test-gen.xml", Cp1252Crlf, Program, false},
    // The administrator may extend these two; a re-run keeps them.
    DataFile{"VOKComponents.ini", kComponentListFile, Cp1252Crlf, Administrator, false},
    DataFile{"VOKDictionary.ini", kDictionaryIniFile, Cp1252Crlf, Administrator, false},
    DataFile{"VOKJob.dtd", kDtdFile, Cp1252Crlf, Program, false},
    DataFile{"VOKMessage.dat", kMessageFile, Cp1252Crlf, Program, false},
    DataFile{"scripts/VOKMove.sh", kMoveScript, AsIs, Program, true},
    DataFile{"scripts/VOKClear.sh", kClearScript, AsIs, Program, true},
    DataFile{"help/vokserver_home.htm", "help/vokserver_home.htm", AsIs, Program, false},
    DataFile{"help/vokserver_cartelle.htm", "help/vokserver_cartelle.htm", AsIs, Program, false},
    DataFile{"help/vokserver_log.htm", "help/vokserver_log.htm", AsIs, Program, false},
    DataFile{"help/vokserver_impostazioni.htm", "help/vokserver_impostazioni.htm", AsIs, Program,
             false},
    DataFile{"help/vokserver.css", "help/vokserver.css", AsIs, Program, false},
};

// LF or CR LF line ends in, CR LF out.
std::string withCrlf(std::string_view text) {
  std::string out;
  // Room for one added CR per 16 bytes; a text with shorter lines still works, the string just
  // grows.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // This CR is dropped because the LF after it brings its own, so CR LF is not doubled: "a\r\nb"
    // stays as it is and "a\nb" becomes the same. A CR with no LF behind it is kept.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::span<const DataFile> dataFiles() { return kDataFiles; }

// Paths are compared exactly, case included. A file that is built in but empty gives an empty
// view, not nullopt.
std::optional<std::string_view> embeddedData(std::string_view source) {
  for (size_t i = 0; i < kEmbeddedFileCount; ++i) {
    if (kEmbeddedFiles[i].path == source) return kEmbeddedFiles[i].bytes;
  }
  return std::nullopt;
}

std::string installedContent(std::string_view bytes, Encoding encoding) {
  if (encoding == AsIs) return std::string(bytes);
  // For example "caffè\n", 7 bytes in UTF-8, becomes "caff\xe8\r\n": the letter shrinks to one
  // byte and the line end grows to two.
  return withCrlf(text::utf8ToCp1252(bytes));
}

}  // namespace vok::install
