#include "lib/xmljob/job_translation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "lib/xmljob/error_report.h"
#include "lib/xmljob/job_nodes.h"
#include "lib/xmljob/vokxml.h"
#include "platform/text.h"

namespace vok::xmljob {
namespace {

constexpr std::string_view kRootName = "ECR";

// The command holders of a root: each is translated from its first child, the command element.
[[nodiscard]] int32_t translateHolders(const JobNode* root, const CommandTranslator& translator,
                                       CommandFileWriter& writer,
                                       std::atomic<int32_t>& nodeCounter) {
  std::string line;
  for (const JobNode* holder = firstChildOf(root); holder != nullptr;
       holder = nextSiblingOf(holder)) {
    nodeCounter.fetch_add(1);
    const JobNode* command = firstChildOf(holder);
    if (command == nullptr) return VOKXML_TREE_FAILED;
    if (const int32_t code = translator.translate(command, line); code != VOKXML_OK) return code;
    if (!writer.writeLine(line)) return VOKXML_COMMAND_FILE_FAILED;
  }
  return VOKXML_OK;
}

}  // namespace

int openJobFile(const char* path, uint64_t& size) {
  if (path == nullptr) return -1;
  int fd;
  do {
    // Non-blocking, so that a path naming a pipe cannot hold the caller; a regular file reads
    // the same either way.
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
  return fd;
}

int32_t translateJob(SafeParser& parser, const JobFiles& files, const CommandTranslator& translator,
                     CommandFileWriter& writer, std::atomic<int32_t>& nodeCounter) {
  ParseFailure failure;
  const JobTree* tree =
      parser.parseJob(files.jobFd, files.jobSize, files.jobFile, files.maxJobBytes, failure);
  if (tree == nullptr) {
    // A report that cannot be written leaves the client nothing to read: the output failed.
    // (Without IORoot there is no output folder, and no report to write.)
    if (!files.outFolder.empty() && !writeErrorReport(files.outFolder, files.jobFile, failure)) {
      return VOKXML_COMMAND_FILE_FAILED;
    }
    return VOKXML_NOT_WELL_FORMED;
  }
  const JobNode* root = tree->root();
  if (root == nullptr) return VOKXML_NO_DOCUMENT_ELEMENT;
  if (!text::equalsNoCase(nameOf(root), kRootName)) return VOKXML_NOT_ECR;
  return translateHolders(root, translator, writer, nodeCounter);
}

int32_t translateFragment(SafeParser& parser, std::string_view fragment,
                          const CommandTranslator& translator, std::string& line) {
  const std::string wrapped = "<ECR> <CMD> " + text::cp1252ToUtf8(fragment) + " </CMD> </ECR>";
  ParseFailure failure;
  const JobTree* tree = parser.parseText(wrapped, failure);
  if (tree == nullptr) return VOKXML_NO_DOCUMENT_ELEMENT;
  const JobNode* root = tree->root();
  if (root == nullptr) return VOKXML_NO_DOCUMENT_ELEMENT;
  const JobNode* command = firstChildOf(firstChildOf(root));
  if (command == nullptr) return VOKXML_TREE_FAILED;
  if (const int32_t code = translator.translate(command, line); code != VOKXML_OK) return code;
  line = text::upperAscii(line);
  return VOKXML_OK;
}

}  // namespace vok::xmljob
