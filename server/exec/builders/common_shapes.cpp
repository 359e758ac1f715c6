/*
 * Fills position 1 of a prepared call, either from the line's field 2 or with an output text that
 * needs no field. The builders keep no state and return Ready whatever the field holds, so nothing
 * is rejected here. The argument vector must already have room for one argument when they run.
 */
#include "server/exec/builders/common_shapes.h"

namespace vok::builders {

BuildStatus buildTextF2(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  return BuildStatus::Ready;
}

BuildStatus buildFlagF2(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.flagField(1, line.field(2));
  return BuildStatus::Ready;
}

BuildStatus buildShortF2(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.shortField(1, line.field(2));
  return BuildStatus::Ready;
}

BuildStatus buildShortF2OrZero(const CommandLine& line, BuildContext&, PreparedCall& out) {
  // An empty field goes through shortOf and becomes 0, where buildShortF2 leaves the empty case to
  // shortField.
  out.args.shortValue(1, shortOf(line.field(2)));
  return BuildStatus::Ready;
}

BuildStatus buildLongF2(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.longField(1, line.field(2));
  return BuildStatus::Ready;
}

BuildStatus buildOutputText(const CommandLine&, BuildContext&, PreparedCall& out) {
  out.args.outputText(1);
  return BuildStatus::Ready;
}

BuildStatus buildOutputZeroedText(const CommandLine&, BuildContext&, PreparedCall& out) {
  out.args.outputZeroedText(1, kZeroedText);
  return BuildStatus::Ready;
}

}  // namespace vok::builders
