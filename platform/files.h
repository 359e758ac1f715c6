// Files and folders as the system uses them. Paths are POSIX paths ('/' where Windows had '\').
//
// Files and folders of ours (results, logs, the registry, the simulator's state, the exchange
// folders) are closed to other users: the files this layer creates are made 0640 and its
// folders 0750, whatever the umask. A file or folder that exists already keeps its mode.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vok::fs {

inline constexpr mode_t kOwnFileMode = 0640;
inline constexpr mode_t kOwnFolderMode = 0750;

// open(2) for a file of ours: flags as open's (O_CLOEXEC is added); with O_CREAT a file that
// does not exist yet is created kOwnFileMode. The descriptor, or -1 with errno.
int openOwnFile(const std::string& path, int flags);

// A new empty file "<dir>/<prefix><4 hex digits>.tmp" created exclusively (prefix cut to three
// characters, as GetTempFileName does); "" when none could be made.
std::string makeTempFile(const std::string& dir, std::string_view prefix = "VOK");

// Creates a new empty file; false when it exists already or cannot be made.
bool createNew(const std::string& path);
// Copies a file (to a temporary name, then renamed into place, so a reader never sees half).
bool copyFile(const std::string& from, const std::string& to, bool failIfExists = false);
// Moves a file or folder; across file systems files are copied and the source removed.
bool moveFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
// Files in use: a program that works on a file marks its open descriptor (a shared advisory
// lock, dropped by the kernel when the last descriptor closes), and a cleaner removes only
// files nobody has marked — as Windows refuses to delete an open file.
void markInUse(int fd);
// Removes the file unless it is marked in use; false when it was kept or could not be removed.
bool removeIfUnused(const std::string& path);
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
// Creates the folder and its missing parents (kOwnFolderMode).
bool makeDirs(const std::string& path);
// Size in bytes, -1 when missing.
int64_t fileSize(const std::string& path);
// Names (not paths) of the entries of a folder, sorted; "." and ".." left out.
std::vector<std::string> listDir(const std::string& dir);
bool readFile(const std::string& path, std::string& out);
// Writes all of data to an open descriptor, going on after short writes and signals;
// false on a write error or an injected FileWrite or FileWriteShort fault.
bool writeAll(int fd, std::string_view data);
// As writeAll, but all or nothing: when the write fails the file is cut back to where data
// began (the end of the file for a descriptor opened O_APPEND), so no part of data stays. The
// caller keeps the file's other writers out meanwhile.
bool writeWhole(int fd, std::string_view data);
// Writes the whole file atomically (temporary file in the same folder, then rename).
bool writeFileAtomic(const std::string& path, std::string_view data);

// The part after the last '/', and the part before it ("" when there is none).
std::string_view baseName(std::string_view path);
std::string_view dirName(std::string_view path);
std::string join(std::string_view dir, std::string_view name);

// A name that arrived from a client must be a bare file name: not empty, no '/', '\' or
// control character (NUL, the bytes below 0x20, DEL), and not "." or "..".
bool isBareFileName(std::string_view name);

}  // namespace vok::fs
