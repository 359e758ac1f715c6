/*
 * Writes result lines with their catalogue text and maps translator results to job end codes. One
 * table serves both steps of a failed translation: the translator's result gives the end code,
 * which then decides whether a report is written.
 */
#include "server/exec/job_thread/result_line.h"

#include <array>

#include "lib/catalogue/vokgen.h"
#include "lib/cmdfile/vokcmd.h"
#include "lib/codes/result_codes.h"
#include "lib/xmljob/vokxml.h"

namespace vok::exec {

namespace {
constexpr int32_t kTextCapacity = 256;

struct TranslationCode {
  int32_t translator;
  int32_t end;
  bool report;  // header and one "XML" line in the output file
};
// End codes must stay distinct, because writesTranslationReport looks rows up by that column and
// takes the first match.
constexpr auto kTranslationCodes = std::to_array<TranslationCode>({
    {VOKXML_JOB_UNREADABLE, codes::kJobFileUnopened, true},
    {VOKXML_COMMAND_FILE_FAILED, codes::kNoCommandFile, true},
    {VOKXML_NOT_WELL_FORMED, codes::kJobFileUnreadable, false},
    {VOKXML_BAD_CONSTANT, codes::kBadConstant, true},
    {VOKXML_UNKNOWN_COMMAND, codes::kUnknownCommand, true},
    {VOKXML_NOT_ECR, codes::kNotEcrJob, true},
});
}  // namespace

int32_t WriteResultLine(void** outFile, uint16_t lineNumber, int32_t code, uint16_t kind) {
  // Replaced before the lookup, so the text and the written number both belong to 1000.
  if (code == 0) code = codes::kJobDone;
  char text[kTextCapacity] = {};
  int32_t length = kTextCapacity;
  (void)GetDescriptionError(code, text, &length);
  return WriteCmdLine(outFile, lineNumber, static_cast<uint16_t>(code), text, kind);
}

int32_t translationEndCode(int32_t translatorResult) {
  for (const TranslationCode& c : kTranslationCodes) {
    if (c.translator == translatorResult) return c.end;
  }
  return VOKXML_TREE_FAILED;  // 30006, which has no text
}

bool writesTranslationReport(int32_t endCode) {
  for (const TranslationCode& c : kTranslationCodes) {
    if (c.end == endCode) return c.report;
  }
  // 30006 has no row, so a job that ends with it gets no report.
  return false;
}

}  // namespace vok::exec
