// The runtime folder shared by the processes of one user: sockets of the processes that own
// windows, the class table, handle slots and the lock files of the cross-process named mutexes.
//
// Thread: any.
#pragma once

#include <string>
#include <string_view>

namespace vok::win::runtime {

// VOK_RUNTIME_DIR, else $XDG_RUNTIME_DIR/vok, else /tmp/vok-<uid>. Read on every call, so a
// test that points VOK_RUNTIME_DIR elsewhere is followed by the next process endpoint.
std::string dir();

// Creates the folder (mode 0700) when missing and checks that it is a real folder owned by this
// user and closed to everybody else. On success dirOut holds the folder.
[[nodiscard]] bool prepare(std::string& dirOut);
// What is wrong with a folder as a runtime folder (None: it is usable).
enum class Fault { None, Missing, NotFolder, OtherOwner, OpenToOthers };
[[nodiscard]] Fault folderFault(const std::string& path);
// Creates (0700) a sub-folder of a prepared runtime folder; its path, "" on failure.
std::string prepareSubdir(const std::string& dir, std::string_view name);

// A name made safe for a file name: ASCII letters folded to lower case when foldCase, letters,
// digits, '.', '-' and '_' kept, every other byte written as %XX. "" when the result would be
// longer than maxLength.
std::string fileNameOf(std::string_view name, bool foldCase, size_t maxLength = 200);

}  // namespace vok::win::runtime
