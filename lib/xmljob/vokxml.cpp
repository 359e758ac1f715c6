#include "lib/xmljob/vokxml.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "lib/xmljob/command_file_writer.h"
#include "lib/xmljob/command_index.h"
#include "lib/xmljob/command_translator.h"
#include "lib/xmljob/dictionary_file.h"
#include "lib/xmljob/job_translation.h"
#include "lib/xmljob/tag_dictionary.h"
#include "lib/xmljob/temp_folder.h"
#include "lib/xmljob/translator_settings.h"
#include "lib/xmljob/xml_parser.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vok::xmljob {
namespace {

// The folders and the configuration line, fixed by InitVOKXML; copied by the callers that
// work outside the translator lock.
struct Folders {
  std::string temp;        // <IORoot>/TEMP, "" when IORoot is not set
  std::string out;         // <IORoot>/OUT
  std::string configName;  // name of entry 0 of the command list
};

// What InitVOKXML sets up and ReleaseVOKXML takes down.
struct Session {
  Session(const CommandEntry* list, int32_t count, std::unique_ptr<SafeParser> job,
          std::unique_ptr<SafeParser> fragment, const TagDictionary& dictionary)
      : commands(list, count),
        translator(commands, dictionary),
        jobParser(std::move(job)),
        fragmentParser(std::move(fragment)) {}

  CommandIndex commands;
  CommandTranslator translator;
  std::unique_ptr<SafeParser> jobParser;       // used under the translator lock
  std::unique_ptr<SafeParser> fragmentParser;  // used under the fragment lock
};

// Process-wide state, from the library's load to its unload.
// Lock order: InitVOKXML and ReleaseVOKXML take translatorLock and fragmentLock together; the
// session changes only while both are held, so holding either one keeps it in place.
struct Library {
  std::mutex translatorLock;  // one job translation at a time
  std::mutex fragmentLock;    // the fragment parser, one caller at a time
  std::unique_ptr<Session> session;

  std::mutex foldersLock;
  Folders folders;
  bool initialised = false;  // guarded by foldersLock

  std::atomic<int32_t> nodeCounter{0};

  // Built once per process, at the first InitVOKXML, and kept until unload.
  std::once_flag dictionaryOnce;
  TagDictionary dictionary;

  void loadDictionaryOnce() {
    std::call_once(dictionaryOnce, [this] {
      const DictionaryPaths paths = readDictionaryPaths();
      dictionary = loadTagDictionary(paths.source, paths.compiled);
    });
  }

  // The folders when initialised.
  bool foldersIfInitialised(Folders& out) {
    std::lock_guard lock(foldersLock);
    if (!initialised) return false;
    out = folders;
    return true;
  }

  void setFolders(bool nowInitialised, Folders value) {
    std::lock_guard lock(foldersLock);
    initialised = nowInitialised;
    folders = std::move(value);
  }
};

Library& library() {
  static Library instance;
  return instance;
}

std::string entryName(const CommandEntry& entry) {
  return std::string(entry.name, ::strnlen(entry.name, sizeof entry.name));
}

// Closes a descriptor at the end of the scope.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

int32_t parseJob(const char* jobFile, const char* commandFile) {
  Library& lib = library();
  Folders folders;
  if (!lib.foldersIfInitialised(folders)) return VOKXML_PARSER_UNAVAILABLE;

  uint64_t jobSize = 0;
  const int jobFd = openJobFile(jobFile, jobSize);
  if (jobFd < 0) return VOKXML_JOB_UNREADABLE;
  const FdCloser closeJob(jobFd);

  if (commandFile == nullptr) return VOKXML_COMMAND_FILE_FAILED;
  const std::string commandPath(commandFile);
  std::unique_ptr<CommandFileWriter> writer = CommandFileWriter::create(commandPath);
  if (writer == nullptr) return VOKXML_COMMAND_FILE_FAILED;
  // The header waits in the buffer with the first lines: a small job is one write.
  if (!writer->writeLine(commandFileHeader(commandPath, folders.configName))) {
    return VOKXML_COMMAND_FILE_FAILED;
  }

  std::lock_guard lock(lib.translatorLock);
  lib.nodeCounter.store(0);
  if (lib.session == nullptr) return VOKXML_PARSER_UNAVAILABLE;  // released meanwhile
  const std::string jobPath(jobFile);
  const JobFiles files{jobFd, jobSize, jobPath, folders.out, readMaxJobBytes()};
  int32_t code = translateJob(*lib.session->jobParser, files, lib.session->translator, *writer,
                              lib.nodeCounter);
  // A command file without its header failed whatever the translation gave.
  if (!writer->close() && (code == VOKXML_OK || !writer->wroteSome())) {
    code = VOKXML_COMMAND_FILE_FAILED;
  }
  return code;
}

}  // namespace
}  // namespace vok::xmljob

using vok::xmljob::library;

extern "C" {

VOKXML_API int32_t InitVOKXML(const CommandEntry* list, int32_t count) {
  using namespace vok::xmljob;
  Library& lib = library();
  lib.loadDictionaryOnce();
  std::scoped_lock lock(lib.translatorLock, lib.fragmentLock);
  if (lib.session != nullptr) return VOKXML_ALREADY_INITIALISED;

  Folders folders;
  const std::string ioRoot = readIoRoot();
  if (!ioRoot.empty()) {
    folders.temp = vok::fs::join(ioRoot, "TEMP");
    folders.out = vok::fs::join(ioRoot, "OUT");
  }
  removeLeftoverCommandFiles(folders.temp);

  if (list == nullptr || count <= 0) return VOKXML_BAD_ARGUMENTS;
  std::unique_ptr<SafeParser> jobParser = SafeParser::create();
  std::unique_ptr<SafeParser> fragmentParser = SafeParser::create();
  if (jobParser == nullptr || fragmentParser == nullptr) return VOKXML_PARSER_UNAVAILABLE;

  folders.configName = entryName(list[0]);
  lib.session = std::make_unique<Session>(list, count, std::move(jobParser),
                                          std::move(fragmentParser), lib.dictionary);
  lib.setFolders(true, std::move(folders));
  return VOKXML_OK;
}

VOKXML_API int32_t ReleaseVOKXML(void) {
  using namespace vok::xmljob;
  Library& lib = library();
  std::scoped_lock lock(lib.translatorLock, lib.fragmentLock);
  lib.setFolders(false, Folders());
  lib.session.reset();
  return VOKXML_OK;
}

VOKXML_API int32_t GetFileOut(const char* /*unused*/, char* destination) {
  using namespace vok::xmljob;
  if (destination == nullptr) return 0;
  Folders folders;
  if (!library().foldersIfInitialised(folders)) return 0;
  const std::string path = makeCommandFile(folders.temp);
  if (path.empty()) return 0;
  if (path.size() >= VOKXML_PATH_CAPACITY) {
    (void)vok::fs::removeFile(path);  // a path the caller could not hold names nothing
    return 0;
  }
  vok::text::copyCString(destination, VOKXML_PATH_CAPACITY, path);
  return 1;
}

VOKXML_API int32_t ParseXML(const char* jobFile, const char* commandFile) {
  return vok::xmljob::parseJob(jobFile, commandFile);
}

VOKXML_API int32_t GetParseNodeError(void) { return library().nodeCounter.load(); }

VOKXML_API int32_t TranslateTagToString(const char* fragment, char* destination) {
  using namespace vok::xmljob;
  if (fragment == nullptr) return VOKXML_NO_DOCUMENT_ELEMENT;
  if (destination == nullptr) return VOKXML_TREE_FAILED;
  Library& lib = library();
  std::lock_guard lock(lib.fragmentLock);
  if (lib.session == nullptr) return VOKXML_PARSER_UNAVAILABLE;
  std::string line;
  const int32_t code =
      translateFragment(*lib.session->fragmentParser, fragment, lib.session->translator, line);
  if (code != VOKXML_OK) return code;
  if (line.size() >= VOKXML_LINE_CAPACITY) return VOKXML_TREE_FAILED;
  vok::text::copyCString(destination, VOKXML_LINE_CAPACITY, line);
  return VOKXML_OK;
}

}  // extern "C"
