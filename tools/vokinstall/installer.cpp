/*
 * Turns the chosen options into an installed tree and registry, and gathers what changed and what
 * failed in one Outcome. Run settles Root and IORoot first, and a problem there ends the run
 * before anything is written. Folders, files, share links and registry values follow in that
 * order, each step relying on the paths stored in the Outcome. Errors in these later steps are
 * collected and the next step still runs. Every step compares with what is already there before it
 * writes, which is why a repeated run has nothing to report.
 */
#include "tools/vokinstall/installer.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tools/vokinstall/data_files.h"
#include "tools/vokinstall/layout.h"
#include "tools/vokinstall/registry_defaults.h"

namespace vok::install {
namespace {

namespace stdfs = std::filesystem;

// An absolute, normalised folder path without a trailing '/'.
std::string absoluteFolder(const std::string& path) {
  std::error_code ec;
  // For example "/a/b/../c/" becomes "/a/c/" and then "/a/c". If absolute() fails it gives an
  // empty path, which checkFolder then reports. The loop stops at one character so that "/" stays
  // "/" and is refused there too.
  std::string out = stdfs::absolute(path, ec).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Returns the message for the user, or an empty string when the folder can be used. A path of
// exactly kMaxFolderLength characters still passes.
std::string checkFolder(std::string_view what, const std::string& path) {
  const std::string name(what);
  if (path.empty())
    return i18n::format(_("%s: no folder (set --root or XDG_DATA_HOME/HOME)"), name.c_str());
  if (path == "/") return i18n::format(_("%s: the file system root cannot be used"), name.c_str());
  if (path.size() > kMaxFolderLength) {
    return i18n::format(_("%s: %s is longer than %zu characters, which the system cannot read"),
                        name.c_str(), path.c_str(), kMaxFolderLength);
  }
  return {};
}

// The result also goes into the set of keys already seen in writeRegistry, so the two hives must
// keep different names.
std::string hiveName(reg::Hive hive) { return hive == reg::Hive::LocalMachine ? "HKLM" : "HKCR"; }

// The name is left out on purpose: callers compare values that belong to the same row of the
// defaults table.
bool sameValue(const reg::Value& a, const reg::Value& b) {
  return a.kind == b.kind && a.data == b.data;
}

class Run {
 public:
  Run(const Options& options, Outcome& outcome) : options_(options), out_(outcome) {}

  void execute() {
    if (!resolveLocations()) return;
    makeFolders();
    writeFiles();
    makeShareLinks();
    writeRegistry();
  }

 private:
  void change(std::string line) { out_.changes.push_back(std::move(line)); }
  void error(std::string line) { out_.errors.push_back(std::move(line)); }

  bool resolveLocations() {
    // Read before writeRegistry replaces them: the old locations are needed to tell an untouched
    // default from a value somebody chose.
    previousRoot_ = config::root();
    previousIoRoot_ = config::ioRoot();
    std::string root = options_.root.empty() ? previousRoot_ : options_.root;
    if (root.empty()) root = defaultRoot();
    // An empty root must stay empty for checkFolder to report it, and not be resolved against the
    // current folder.
    root = root.empty() ? root : absoluteFolder(root);

    // With the previous Root /a, an IORoot of /a/io counts as the default and becomes /b/io when
    // Root moves to /b, while an IORoot of /x stays /x.
    const bool ioWasDefault =
        !previousRoot_.empty() && previousIoRoot_ == fs::join(previousRoot_, kDefaultIoDir);
    std::string io;
    if (!options_.ioRoot.empty()) {
      io = absoluteFolder(options_.ioRoot);
    } else if (!previousIoRoot_.empty() && !ioWasDefault) {
      io = previousIoRoot_;  // chosen by the administrator: it stays
    } else {
      io = fs::join(root, kDefaultIoDir);
    }
    // Both paths are checked before the result is looked at, so one run reports the problems of
    // both.
    for (const auto& [what, path] : {std::pair{"Root", &root}, std::pair{"IORoot", &io}}) {
      if (std::string problem = checkFolder(what, *path); !problem.empty()) error(problem);
    }
    out_.root = root;
    out_.ioRoot = io;
    return out_.ok();
  }

  void makeFolder(const std::string& path) {
    if (fs::isDirectory(path)) return;
    if (!fs::makeDirs(path)) {
      error(i18n::format(_("cannot create the folder %s: %s"), path.c_str(), std::strerror(errno)));
      return;
    }
    change(i18n::format(_("folder %s"), path.c_str()));
  }

  void makeFolders() {
    const std::string& root = out_.root;
    // The empty entry stands for Root itself and comes first, ahead of the folders inside it.
    for (std::string_view sub : {std::string_view(), kTemplateDir, kHelpDir, kLogDir}) {
      makeFolder(sub.empty() ? root : fs::join(root, sub));
    }
    makeFolder(out_.ioRoot);
    for (std::string_view folder : kExchangeFolders) makeFolder(fs::join(out_.ioRoot, folder));
  }

  void writeFiles() {
    for (const DataFile& file : dataFiles()) writeFile(file);
  }

  void writeFile(const DataFile& file) {
    const std::optional<std::string_view> bytes = embeddedData(file.source);
    if (!bytes) {
      error(i18n::format(_("data file %s is missing from this build"),
                         std::string(file.source).c_str()));
      return;
    }
    // The file on disk holds the converted text, so the comparison below must use the converted
    // text too; against the raw bytes a converted file would look changed on each run.
    const std::string content = installedContent(*bytes, file.encoding);
    const std::string path = fs::join(out_.root, file.target);
    std::string current;
    const bool present = fs::readFile(path, current);
    // A missing file is written whoever owns it. One that differs is replaced if it belongs to the
    // program or with --reset; otherwise it stays as the administrator left it.
    const bool mayReplace = file.owner == Owner::Program || options_.reset;
    if (!present || (current != content && mayReplace)) {
      if (!fs::makeDirs(std::string(fs::dirName(path))) || !fs::writeFileAtomic(path, content)) {
        error(i18n::format(_("cannot write %s: %s"), path.c_str(), std::strerror(errno)));
        return;
      }
      change(i18n::format(_("file %s"), path.c_str()));
      if (file.target == kDictionaryIniFile) dropCompiledDictionary();
    }
    // The mode is checked even when the content was already right, so a program file that lost its
    // execute bit gets it back. The mask 07777 drops the file type bits: 0100644 becomes 0644.
    const mode_t wanted = file.executable ? 0755 : 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 07777) != wanted &&
        (mayReplace || !present)) {
      if (::chmod(path.c_str(), wanted) != 0) {
        error(i18n::format(_("cannot set the mode of %s: %s"), path.c_str(), std::strerror(errno)));
      } else {
        change(i18n::format(_("mode %s"), path.c_str()));
      }
    }
  }

  // The translator compiles the dictionary once and then reads only the compiled file: a new
  // source must not be hidden by an old compiled copy.
  void dropCompiledDictionary() {
    const std::string compiled = fs::join(out_.root, kDictionaryDicFile);
    if (fs::exists(compiled) && fs::removeFile(compiled))
      change(i18n::format(_("removed %s"), compiled.c_str()));
  }

  void makeShareLinks() {
    for (const ShareLink& share : kShareLinks) {
      const std::string link = fs::join(out_.root, share.name);
      const std::string target = fs::join(out_.ioRoot, share.folder);
      struct stat st {};
      // lstat looks at the link itself; stat would follow it and describe the folder behind it.
      if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
          error(i18n::format(_("%s exists and is not a link; left as it is"), link.c_str()));
          continue;
        }
        std::error_code ec;
        if (stdfs::read_symlink(link, ec).string() == target && !ec) continue;
      }
      // A new link under a temporary name, renamed over the old one: never a moment without.
      const std::string temp = link + ".new";
      ::unlink(temp.c_str());
      // symlink fails if the name is taken, so a ".new" left by an interrupted run has to be gone
      // before this call.
      if (::symlink(target.c_str(), temp.c_str()) != 0 ||
          ::rename(temp.c_str(), link.c_str()) != 0) {
        // The message is built before the unlink below, which could overwrite errno.
        error(i18n::format(_("cannot make the link %s: %s"), link.c_str(), std::strerror(errno)));
        ::unlink(temp.c_str());
        continue;
      }
      change(i18n::format(_("link %s -> %s"), link.c_str(), target.c_str()));
    }
  }

  // Builds the defaults table twice, for the new and for the previous locations, and compares row
  // by row. An early return leaves without the commit and without reporting any change.
  void writeRegistry() {
    const std::string libDir = libraryFolder();
    const std::string host = proc::hostName();
    const std::vector<SerialPort> ports = detectSerialPorts();
    const std::vector<RegistryDefault> wanted =
        registryDefaults(InstallContext{out_.root, out_.ioRoot, libDir, host, ports});
    // The defaults of the previous installation: a value still holding one follows the move.
    const std::string oldRoot = previousRoot_.empty() ? out_.root : previousRoot_;
    const std::string oldIo =
        previousIoRoot_.empty() ? fs::join(oldRoot, kDefaultIoDir) : previousIoRoot_;
    // Library folder, host and ports are the same in both tables, so just the values derived from
    // Root or IORoot can differ between them.
    const std::vector<RegistryDefault> previous =
        registryDefaults(InstallContext{oldRoot, oldIo, libDir, host, ports});
    assert(previous.size() == wanted.size() &&
           "the defaults table has one shape for every context");

    reg::Transaction transaction;
    if (!transaction.ok()) {
      error(i18n::format(_("cannot open the registry %s"), reg::storePath().c_str()));
      return;
    }
    std::vector<std::string> changes;
    std::set<std::string> keysSeen;
    for (size_t i = 0; i < wanted.size(); ++i) {
      const RegistryDefault& row = wanted[i];
      const std::string where = hiveName(row.hive) + "\\" + row.key;
      // Several rows can share a key; insert().second is true for the first of them, so the key is
      // looked up and reported once.
      if (keysSeen.insert(where).second && !reg::keyExists(row.hive, row.key)) {
        if (!reg::createKey(row.hive, row.key)) {
          error(i18n::format(_("cannot create the key %s"), where.c_str()));
          return;
        }
        changes.push_back("key " + where);
      }
      const std::optional<reg::Value> current = reg::getValue(row.hive, row.key, row.value.name);
      if (!shouldWrite(row, current, previous[i].value)) continue;
      if (!reg::setValue(row.hive, row.key, row.value)) {
        error(i18n::format(_("cannot write %s\\%s"), where.c_str(), row.value.name.c_str()));
        return;
      }
      changes.push_back("value " + where + "\\" + (row.value.name.empty() ? "@" : row.value.name));
    }
    if (!transaction.commit()) {
      error(i18n::format(_("cannot commit the registry changes to %s"), reg::storePath().c_str()));
      return;
    }
    // Reported after the commit, so the Outcome lists no registry change that was not stored.
    for (std::string& line : changes) change(std::move(line));
  }

  // Example: Root moves from /a to /b. A Default value still holding its path under /a equals
  // previousDefault and is rewritten for /b, while a path edited by hand equals neither and stays
  // unless --reset is given. A Location value follows in any case. A State value is written when
  // it is missing and then left alone, even by --reset.
  bool shouldWrite(const RegistryDefault& row, const std::optional<reg::Value>& current,
                   const reg::Value& previousDefault) const {
    if (!current) return true;
    if (sameValue(*current, row.value)) return false;
    switch (row.policy) {
      case Policy::Location:
        return true;
      case Policy::State:
        return false;
      case Policy::Default:
        return options_.reset || sameValue(*current, previousDefault);
    }
    return false;
  }

  // References to the caller's objects, which must outlive the Run; install() keeps both alive
  // around it.
  const Options& options_;
  Outcome& out_;
  std::string previousRoot_;
  std::string previousIoRoot_;
};

}  // namespace

std::string libraryFolder() {
  const std::string exe = proc::executablePath();
  if (exe.empty()) return {};
  std::error_code ec;
  // From /opt/x/bin/vokinstall the two parent steps give /opt/x, and so /opt/x/lib.
  const stdfs::path lib = stdfs::path(exe).parent_path().parent_path() / "lib";
  // Resolves links but, unlike canonical(), accepts a folder that does not exist.
  std::string out = stdfs::weakly_canonical(lib, ec).string();
  return ec ? lib.lexically_normal().string() : out;
}

std::string defaultRoot() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative or empty value is passed over, so the default does not depend on the current
  // folder.
  if (data != nullptr && data[0] == '/') return fs::join(data, "vok");
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return fs::join(fs::join(home, ".local/share"), "vok");
  return {};
}

Outcome install(const Options& options) {
  Outcome outcome;
  Run(options, outcome).execute();
  return outcome;
}

}  // namespace vok::install
