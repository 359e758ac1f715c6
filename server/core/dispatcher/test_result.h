// The record of a job the server started itself (a local job without a window: the test job,
// a dropped file), posted to the main window with VOK_MW_TESTRESULT. The main window owns the
// heap copy it receives and frees it.
#pragma once

#include <cstdint>

#include "lib/codes/result_codes.h"

namespace vok::core {

struct TestResultRecord {
  int32_t message =
      114;           // "Il test di funzionamento è terminato. Il risultato del test è: %d , %s."
  int32_t type = 2;  // the message dialog with one OK button
  char title[64] = "Risultato del test";
  int32_t result = 0;  // the job's end code, 1000 for success
};

inline constexpr int32_t kTestResultSuccess = codes::kJobDone;

}  // namespace vok::core
