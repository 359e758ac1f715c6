// The result lines of a job's output file, and the codes a failed translation ends a job with.
//
// Thread: any.
#pragma once

#include <cstdint>

namespace vok::exec {

// Writes "PFX[nnnn]: code, text" (line 0: "PFX      : code, text") with the code's text from
// the catalogue; code 0 is written as 1000. kind: CMDFILE_KIND_END, _FAILED ("ECR") or
// _TRANSLATION ("XML"). The result of WriteCmdLine.
int32_t WriteResultLine(void** outFile, uint16_t lineNumber, int32_t code, uint16_t kind);

// A translator result as the job's end code: 30002 -> 502, 30003 -> 503, 30005 -> 504,
// 30008 -> 506, 30009 -> 505, 30010 -> 511, any other -> 30006.
int32_t translationEndCode(int32_t translatorResult);
// True for the end codes whose output file gets the header and one "XML" result line (502,
// 503, 505, 506, 511); 504 (the translator wrote its own report) and 30006 get none.
bool writesTranslationReport(int32_t endCode);

}  // namespace vok::exec
