/*
 * Checks that an outcome survives both wire forms, the packed 64-bit result and the "id-S-code"
 * text, and that malformed text is refused.
 */
#include "lib/wire/job_outcome.h"

#include <gtest/gtest.h>

#include <climits>

namespace vok::protocol {
namespace {

TEST(JobOutcome, PackedResultKeepsBothNumbersWhole) {
  // Negative codes matter here: without the cast to uint32_t when packing, the sign bits of -1
  // would overwrite the state half.
  const JobOutcome cases[] = {
      {kOutcomeEnded, 0},    {kOutcomeEnded, 3065},        {kOutcomeInterrupted, kInterruptedCode},
      {kOutcomeRunning, -1}, {kOutcomeUnknown, INT32_MIN}, {kOutcomeEnded, INT32_MAX}};
  for (const JobOutcome& o : cases) {
    EXPECT_EQ(unpackJobOutcome(packJobOutcome(o)), o) << o.state << " " << o.code;
  }
  // The state stands above the code: an old client reading only the low half sees the code.
  EXPECT_EQ(packJobOutcome({kOutcomeEnded, 1004}) & 0xFFFFFFFF, 1004);
}

TEST(JobOutcome, ReplyTextReadsBack) {
  EXPECT_EQ(jobOutcomeText(4711, {kOutcomeEnded, 1004}), "4711-4-1004");
  EXPECT_EQ(jobOutcomeText(12, {kOutcomeRunning, -5}), "12-3--5");
  const std::optional<JobOutcomeReply> r = parseJobOutcome("12-3--5");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->jobId, 12);
  EXPECT_EQ(r->outcome, (JobOutcome{kOutcomeRunning, -5}));
}

TEST(JobOutcome, MalformedRepliesAreRefused) {
  // "12--4" reads as 12 and -4, then fails because no separator and code follow; "12-4-0-1" fails
  // on the text left over.
  for (const char* text : {"", "12", "12-4", "12-4-", "12-4-0-1", "a-4-0", "12--4", "12-4-0 ",
                           " 12-4-0", "12-4-99999999999", "+12-4-0"}) {
    EXPECT_FALSE(parseJobOutcome(text)) << text;
  }
}

}  // namespace
}  // namespace vok::protocol
