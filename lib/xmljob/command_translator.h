// Translation of one command element into one command line (CP1252):
//  1. the command name as written, looked up in the command list (30009 when it is not there);
//  2. for each parameter ';' and its field: a value the dictionary translates (command and
//     parameter names in any letter case) becomes the number of the constant it equals exactly
//     (30008 when it is none of them); any other value is cut to 512 characters,
//     loses a pair of enclosing apostrophes, and when empty becomes one blank (except in
//     PRESETTING); line breaks inside a value become blanks, so a value never splits the line;
//  3. missing fields padded with ';' up to the command's separators (not for entry 0 of the
//     list); a command with more parameters than separators is refused (30008);
//  4. DATEREPORT (in any letter case): every '/' removed, and fields 2 and 3 must be 8
//     characters long (30008);
//  5. 0x80 (euro, CP1252) becomes 0xD5 (euro, CP858), letters a-z upper case.
//
// Thread: any; reads only the index and the dictionary.
#pragma once

#include <cstdint>
#include <string>

#include "lib/xmljob/command_index.h"
#include "lib/xmljob/job_nodes.h"
#include "lib/xmljob/tag_dictionary.h"

namespace vok::xmljob {

class CommandTranslator {
 public:
  CommandTranslator(const CommandIndex& commands, const TagDictionary& dictionary)
      : commands_(commands), dictionary_(dictionary) {}

  // VOKXML_OK and the line (without line end), or the failure's code.
  [[nodiscard]] int32_t translate(const JobNode* command, std::string& line) const;

 private:
  struct Buffers;
  // What the fields of one command depend on.
  struct CommandContext {
    std::string_view name;
    bool keepsEmpty;    // PRESETTING: an empty value stays empty
    bool inDictionary;  // some of its parameters may be translated
  };
  [[nodiscard]] int32_t appendField(const CommandContext& command, const JobNode* parameter,
                                    Buffers& buffers, std::string& line) const;

  const CommandIndex& commands_;
  const TagDictionary& dictionary_;
};

}  // namespace vok::xmljob
