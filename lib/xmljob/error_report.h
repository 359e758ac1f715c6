// The report of a job file that is not well-formed XML, written where the job's output file
// goes: <IORoot>/OUT/<the job's result file name> (lib/wire/result_file.h: the file the client
// fetches, so the server's own output file and the report share one name). It holds the output
// file's five header lines (without the empty line that follows them in an output file) and one
// line "XML[line , position]: reason".
#pragma once

#include <string>

#include "lib/xmljob/xml_parser.h"

namespace vok::xmljob {

// The report's path for a job, or "" when there is no output folder.
std::string errorReportPath(const std::string& outFolder, const std::string& jobFile);

// The report's bytes (CP1252, CR LF).
std::string errorReportText(const std::string& jobFile, const ParseFailure& failure);

// Writes the report (replacing an older one at once); false when it could not be written.
[[nodiscard]] bool writeErrorReport(const std::string& outFolder, const std::string& jobFile,
                                    const ParseFailure& failure);

}  // namespace vok::xmljob
