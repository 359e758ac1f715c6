// The exchange files of a control: a job file copied into the server's IN folder under
// "<computer name>-<file name>" behind the job header, and a result file moved out of the OUT
// folder. Failures are the control's statuses (-5009 to -5012) or, for other conditions, the
// Windows error number of the same condition.
//
// Thread: any.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vok::client {

// The longest path the file methods take; a longer one is refused (isErrOpenFile).
inline constexpr size_t kExchangePathMax = 255;

// The header put in front of a job: the XML declaration, the stylesheet instruction and the
// document type naming dtdPath, CR LF after each. A non-empty encoding is named in the
// declaration (encoding="..."), which otherwise names none.
std::string jobHeader(std::string_view dtdPath, std::string_view encoding = {});

// SendFileToINFolder: copies source into "<inFolder>/<computer>-<base name>", a new file: the
// header, then the source's bytes unchanged. A source that opens with its own XML declaration
// (or a UTF-8 byte order mark) loses it, since a declaration may stand only at the start of a
// document; the encoding it names goes into the header's declaration (UTF-8 for the mark).
int32_t sendFileToInFolder(std::string_view source, std::string_view inFolder,
                           std::string_view computer, std::string_view dtdPath);

// GetFileFromOUTFolder: moves the result file of the job "<computer>-<base name>" (the name
// the server wrote it under, lib/wire/result_file.h) from outFolder to "<destFolder>/<result
// name of the base name>".
int32_t getFileFromOutFolder(std::string_view jobFile, std::string_view destFolder,
                             std::string_view outFolder, std::string_view computer);

// The control's status for the errno of a failed open or move.
int32_t fileErrorStatus(int errnoValue);

}  // namespace vok::client
