// The two translations the library offers: a whole job file into a command file, and one command
// fragment into one line. Each runs on a parser the caller owns for the duration.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/xmljob/command_file_writer.h"
#include "lib/xmljob/command_translator.h"
#include "lib/xmljob/xml_parser.h"

namespace vok::xmljob {

// Opens the job file for reading, and gives its size; -1 when it cannot be opened or is not a
// regular file.
int openJobFile(const char* path, uint64_t& size);

struct JobFiles {
  int jobFd;                     // open job file
  uint64_t jobSize;              // its size when it was opened
  const std::string& jobFile;    // its path, for the report
  const std::string& outFolder;  // where the report of a job that does not load goes
  size_t maxJobBytes;            // a larger job is refused before it is parsed
};

// Loads the job and writes one line per command holder of its ECR root; the node counter
// tells which holder is being translated. VOKXML_OK or the first failure's code: a job that
// does not load (not well-formed, or over the size) has its report written and gives
// VOKXML_NOT_WELL_FORMED, or VOKXML_COMMAND_FILE_FAILED when the report cannot be written
// (without an output folder no report is written: VOKXML_NOT_WELL_FORMED).
[[nodiscard]] int32_t translateJob(SafeParser& parser, const JobFiles& files,
                                   const CommandTranslator& translator, CommandFileWriter& writer,
                                   std::atomic<int32_t>& nodeCounter);

// Translates one command element (CP1252 text) wrapped as "<ECR> <CMD> ... </CMD> </ECR>".
[[nodiscard]] int32_t translateFragment(SafeParser& parser, std::string_view fragment,
                                        const CommandTranslator& translator, std::string& line);

}  // namespace vok::xmljob
