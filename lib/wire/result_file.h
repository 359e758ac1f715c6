// The name of a job's result file in the server's OUT folder, as the server writes it and the
// client looks for it: the job's bare file name with the part from its first '.' replaced by
// ".out" (".out" appended when the name has no '.'). "PC1-receipt.v2.xml" gives
// "PC1-receipt.out". Client applications of the original expect this name.
//
// Thread: any.
#pragma once

#include <string>
#include <string_view>

namespace vok::protocol {

inline constexpr std::string_view kResultExtension = ".out";

// jobFile: a file name or a path (its folders are left out).
std::string resultFileName(std::string_view jobFile);

}  // namespace vok::protocol
