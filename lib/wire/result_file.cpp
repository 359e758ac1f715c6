/*
 * Builds a result file's name from a job's name or path by string work alone.
 */
#include "lib/wire/result_file.h"

#include "platform/files.h"

namespace vok::protocol {

std::string resultFileName(std::string_view jobFile) {
  const std::string_view name = fs::baseName(jobFile);
  // Without a dot find gives npos, and substr then keeps the whole name.
  std::string result(name.substr(0, name.find('.')));
  result += kResultExtension;
  return result;
}

}  // namespace vok::protocol
