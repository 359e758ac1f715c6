/*
 * Builds the text of a job's error report and writes it to disk. writeErrorReport settles the path
 * first, so without an output folder it fails before any text is built; the text is then assembled
 * in memory and handed over in one write.
 */
#include "lib/xmljob/error_report.h"

#include <cstdio>

#include "lib/wire/result_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vok::xmljob {
namespace {

constexpr size_t kRuleLength = 73;

// The reason on one line: the parser's texts may hold line breaks.
std::string oneLine(std::string text) {
  // Each break character becomes one space, so CR LF leaves two and the length stays the same.
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace

std::string errorReportPath(const std::string& outFolder, const std::string& jobFile) {
  if (outFolder.empty()) return {};
  return fs::join(outFolder, protocol::resultFileName(jobFile));
}

std::string errorReportText(const std::string& jobFile, const ParseFailure& failure) {
  const clock::LocalTime now = clock::localNow();
  const std::string rule(kRuleLength, '/');
  char created[64];
  std::snprintf(created, sizeof created, "//Created    : %02d-%02d-%4d , h. %02d.%02d", now.day,
                now.month, now.year, now.hour, now.minute);
  char position[64];
  std::snprintf(position, sizeof position, "XML[%02li , %02li]: ", failure.line, failure.column);
  std::string report;
  report += rule + "\r\n";
  report += "//VOK Manager - Output file\r\n";
  report += "//File Source: " + jobFile + "\r\n";
  report += std::string(created) + "\r\n";
  report += rule + "\r\n";
  // Only the reason is converted to CP1252; jobFile goes in byte for byte.
  report += position + oneLine(text::utf8ToCp1252(failure.reason)) + "\r\n";
  return report;
}

bool writeErrorReport(const std::string& outFolder, const std::string& jobFile,
                      const ParseFailure& failure) {
  const std::string path = errorReportPath(outFolder, jobFile);
  if (path.empty()) return false;
  return fs::writeFileAtomic(path, errorReportText(jobFile, failure));
}

}  // namespace vok::xmljob
