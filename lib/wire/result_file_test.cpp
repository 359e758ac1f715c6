/*
 * Checks the mapping from job name to result name with one table of names and paths.
 */
#include "lib/wire/result_file.h"

#include <gtest/gtest.h>

namespace vok::protocol {
namespace {

TEST(ResultFileName, ThePartFromTheFirstDotOfTheFileNameBecomesOut) {
  struct Case {
    const char* job;
    const char* result;
  };
  // ".hidden.xml" has its first dot at the start, so nothing is left before ".out"; the dot in
  // "C:/jobs.d/receipt" belongs to a folder and does not count.
  const Case cases[] = {
      {"PC1-receipt.xml", "PC1-receipt.out"},
      {"PC1-receipt.v2.xml", "PC1-receipt.out"},
      {"PC1-job", "PC1-job.out"},
      {"job.", "job.out"},
      {".hidden.xml", ".out"},
      {"/io/IN/PC1-a.b.xml", "PC1-a.out"},
      {"/home/u/.local/share/vok/io/IN/PC1-job", "PC1-job.out"},
      {"C:/jobs.d/receipt", "receipt.out"},
  };
  for (const Case& c : cases) EXPECT_EQ(resultFileName(c.job), c.result) << c.job;
}

}  // namespace
}  // namespace vok::protocol
