/*
 * Works out how many milliseconds to allow for one command line. The command's name is looked up
 * in the caller's list, the index found selects a rule, and the rule computes the time from the
 * Controls settings, the line's fields or a fixed number. Twelve commands have rules of their own,
 * the others share one by type, and an unknown name gets the raw fiscal setting.
 */
#include "lib/catalogue/timeout_rule.h"

#include <algorithm>
#include <optional>

#include "lib/catalogue/command_line.h"
#include "lib/catalogue/command_lookup.h"
#include "lib/catalogue/command_records.h"
#include "lib/catalogue/controls_settings.h"
#include "lib/catalogue/date_span.h"
#include "lib/codes/command_list.h"
#include "lib/settings/config.h"
#include "platform/text.h"

namespace vok::catalogue {

namespace {

using codes::Cmd;

// Time-outs are 32-bit unsigned milliseconds; products that overflow wrap.
using Rule = uint32_t (*)(std::string_view line);

constexpr uint32_t kMsPerDayFactor = 2000;

uint32_t fiscal() { return readControl(Control::FiscalTimeout); }
// An absent setting reads as 0, and the floor then decides the result.
uint32_t fiscalAtLeast() { return std::max(fiscal(), config::limits::kCatalogueFiscalTimeoutMin); }

uint32_t rawFiscal(std::string_view) { return fiscal(); }
uint32_t fiscalWithFloor(std::string_view) { return fiscalAtLeast(); }
uint32_t vokWithFloor(std::string_view) {
  return std::max(readControl(Control::VokTimeout), config::limits::kVokTimeoutMin);
}
uint32_t abortWait(std::string_view) { return 8u * fiscalAtLeast(); }
uint32_t tenTimesFiscal(std::string_view) { return 10u * fiscal(); }

template <uint32_t kMilliseconds>
uint32_t fixed(std::string_view) {
  return kMilliseconds;
}

// Day count of two date fields; nullopt when a field is missing or is not a date.
// An empty or blank-led second field may stand for the first date.
std::optional<uint32_t> daysBetweenFields(std::string_view line, int32_t firstField,
                                          bool blankSecondIsSameDay) {
  const auto firstText = fieldOf(line, firstField);
  const auto secondText = fieldOf(line, firstField + 1);
  if (!firstText || !secondText) return std::nullopt;
  const auto first = parseDdMmYyyy(*firstText);
  if (!first) return std::nullopt;
  // empty() must be tested first, because front() on an empty view is undefined.
  const bool sameDay = blankSecondIsSameDay && (secondText->empty() || secondText->front() == ' ');
  const auto second = sameDay ? first : parseDdMmYyyy(*secondText);
  if (!second) return std::nullopt;
  return daySpan(*first, *second);
}

// n closes from field 2 to field 3: ((n mod 100) + 2n + 10) seconds.
uint32_t fzReport(std::string_view line) {
  const auto first = fieldOf(line, 2);
  const auto last = fieldOf(line, 3);
  if (!first || !last) return fiscal();
  // Both ends count, hence the + 1: closes 10 to 14 give n = 5 and (5 + 10 + 10) * 1000 = 25000
  // ms. Unsigned arithmetic avoids signed overflow for extreme numbers.
  const uint32_t n = static_cast<uint32_t>(vok::text::atol32(*last)) -
                     static_cast<uint32_t>(vok::text::atol32(*first)) + 1u;
  return ((n % 100u) + 2u * n + 10u) * 1000u;
}

uint32_t dateReport(std::string_view line) {
  const auto days = daysBetweenFields(line, 2, false);
  if (!days) return fiscal();
  // From 1 to 31 January is 30 days; if the larger of setting and floor is 10, the result is 30 *
  // 10 * 2000 = 600000 ms.
  return *days * std::max(readControl(Control::MaxDailyClose), config::limits::kMaxDailyCloseMin) *
         kMsPerDayFactor;
}

uint32_t ejPrint(std::string_view line) {
  const auto days = daysBetweenFields(line, 3, true);
  if (!days) return fiscal();
  const uint32_t byTickets =
      *days * std::max(readControl(Control::MaxDailyTicket), config::limits::kMaxDailyTicketMin) *
      kMsPerDayFactor;
  // The lower bound counts as signed: a negative setting never raises the time-out.
  const uint32_t lowerBound = readControl(Control::DailyReportTimeout);
  // Widening to 64 bits keeps a large byTickets positive, while a setting of 0xFFFFFFFF compares
  // as -1 and loses.
  const bool boundIsGreater =
      static_cast<int64_t>(static_cast<int32_t>(lowerBound)) > static_cast<int64_t>(byTickets);
  return boundIsGreater ? lowerBound : byTickets;
}

struct NamedRule {
  codes::Cmd command;
  Rule rule;
};

// Searched before the type table, so an entry here overrides the rule of the command's type.
constexpr NamedRule kNamedRules[] = {
    {Cmd::EJREADABORT, abortWait},
    {Cmd::FISPRINTABORT, abortWait},
    {Cmd::SLIPCLOSE, abortWait},
    {Cmd::FISCALREPORT, fixed<10000>},
    {Cmd::FZREPORT, fzReport},
    {Cmd::DATEREPORT, dateReport},
    {Cmd::TECNICALREPORT, fixed<60000>},
    {Cmd::EJPRINT, ejPrint},
    {Cmd::E_PRINT_X_REPORT, fixed<1800000>},
    {Cmd::E_PRINT_Z_REPORT, fixed<1800000>},
    {Cmd::E_PAYMENT, tenTimesFiscal},
    {Cmd::E_PAYMENTCLIENTACCOUNT, tenTimesFiscal},
};

// The rule of every other command, by its type.
constexpr Rule kRuleOfType[] = {
    vokWithFloor,     // CT_GENERAL
    fiscalWithFloor,  // CT_FISCAL
    vokWithFloor,     // CT_OUTPUT
    vokWithFloor,     // CT_QUERY
    rawFiscal,        // CT_REPORT
    vokWithFloor,     // CT_PRESET
    rawFiscal,        // CT_E_REPORT
    rawFiscal,        // CT_E_COMMAND
};
static_assert(std::size(kRuleOfType) == CT_E_COMMAND + 1);

Rule ruleOf(int32_t index) {
  // The -1 of a failed lookup must be caught before the index is used below.
  if (index < 0) return rawFiscal;
  for (const NamedRule& named : kNamedRules) {
    if (codes::indexOf(named.command) == index) return named.rule;
  }
  // The type comes from the built-in list, not from the caller's record, so the caller's list must
  // keep the same order for an index to mean the same command.
  return kRuleOfType[static_cast<size_t>(codes::kCommandList[static_cast<size_t>(index)].type)];
}

}  // namespace

uint32_t commandTimeOut(const CommandEntry* list, std::string_view line) {
  return ruleOf(findCommand(list, commandNameOf(line)))(line);
}

}  // namespace vok::catalogue
