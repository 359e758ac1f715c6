// The registry values the translator reads (HKEY_LOCAL_MACHINE): the installation folder, the
// dictionary's file names and the exchange folders' root. Each is a text of at most 127
// characters; a missing or longer value reads as the empty text.
#pragma once

#include <string>

namespace vok::xmljob {

struct DictionaryPaths {
  std::string source;    // <Root>/<IniFile>
  std::string compiled;  // <Root>/<DicFile>
};

DictionaryPaths readDictionaryPaths();

// IORoot; empty when it is not set.
std::string readIoRoot();

// The size above which a job file is refused (MaxJobSize, KB, under Message\Server), in bytes.
size_t readMaxJobBytes();

}  // namespace vok::xmljob
