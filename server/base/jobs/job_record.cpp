/*
 * Makes the record of an exclusive job and maps job states to the texts shown in the job list.
 */
#include "server/base/jobs/job_record.h"

#include <array>

namespace vok::jobs {

namespace {
struct StateName {
  int32_t state;
  std::string_view text;
};
constexpr std::array<StateName, 5> kStateNames{{
    {kStateWaiting, "In attesa per esecuzione"},
    {kStateWaitingClient, "In attesa risposta client"},
    {kStateRunning, "Lavoro in esecuzione"},
    {kStateEnded, "Lavoro terminato"},
    {kStateExclusive, "Lavoro Esclusivo"},
}};
}  // namespace

// Id and worker stay unset here; AddUnderFreeId fills in both when the job is entered.
JobRecord exclusiveJob(const ClientRecord& client) {
  JobRecord job;
  job.client = client;
  job.state = kStateExclusive;
  job.fileName = std::string(kNoSourceFile);
  return job;
}

std::string_view stateText(int32_t state) {
  for (const StateName& s : kStateNames) {
    if (s.state == state) return s.text;
  }
  // A state without a table entry gives an empty text, not an error.
  return {};
}

}  // namespace vok::jobs
