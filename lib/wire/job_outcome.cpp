/*
 * Writes a job's outcome as "id-S-code" text and reads it back, the parser eating its argument
 * from the front, number and separator in turn.
 */
#include "lib/wire/job_outcome.h"

#include <charconv>

namespace vok::protocol {

namespace {

// One decimal number with an optional leading '-' at the front of text, which moves past it.
std::optional<int32_t> takeNumber(std::string_view& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading space or '+', and a number beyond int32_t, such as 99999999999, is
  // an error too.
  if (error != std::errc{}) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(next - text.data()));
  return value;
}

bool takeSeparator(std::string_view& text) {
  if (text.empty() || text.front() != '-') return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::string jobOutcomeText(int32_t jobId, const JobOutcome& outcome) {
  return std::to_string(jobId) + "-" + std::to_string(outcome.state) + "-" +
         std::to_string(outcome.code);
}

std::optional<JobOutcomeReply> parseJobOutcome(std::string_view argument) {
  JobOutcomeReply r;
  const std::optional<int32_t> id = takeNumber(argument);
  if (!id || !takeSeparator(argument)) return std::nullopt;
  // The '-' after a number is the separator and a second one the next number's sign: "12-3--5"
  // gives 12, 3 and -5.
  const std::optional<int32_t> state = takeNumber(argument);
  if (!state || !takeSeparator(argument)) return std::nullopt;
  const std::optional<int32_t> code = takeNumber(argument);
  if (!code || !argument.empty()) return std::nullopt;
  r.jobId = *id;
  r.outcome = JobOutcome{*state, *code};
  return r;
}

}  // namespace vok::protocol
