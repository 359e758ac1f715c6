/*
 * Checks and runs the control commands given as a list of words. One table holds the argument
 * counts, the check, the action and the usage text of each command, and both entry points look the
 * first word up in it. A check returns an empty string when the arguments are good and otherwise
 * the message to show. The run functions unwrap parsed numbers and fault names without testing
 * them, so they depend on runControlCommand having repeated the check just before.
 */
#include "devices/sim/model/control_commands.h"

#include <array>
#include <charconv>
#include <optional>

#include "devices/sim/model/register.h"
#include "platform/i18n.h"
#include "platform/text.h"

namespace vok::sim {

namespace {

using Words = std::vector<std::string>;

// The whole word must be a decimal number within lo and hi. "12x" is refused because parsing stops
// before the end, and an empty word or one too large for 64 bits because from_chars reports an
// error. A leading minus is accepted, a plus or a space is not.
std::optional<int64_t> number(const std::string& s, int64_t lo, int64_t hi) {
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

// Each command checks its arguments (words after the command word) and runs.
struct Command {
  const char* word;
  // Both limits leave out the command word itself.
  size_t minArgs;
  size_t maxArgs;
  bool needsProcess;
  // Stored untranslated and passed through _() where it is shown, because the table is built at
  // compile time.
  const char* usage;
  // May index args up to minArgs without looking at the size, since the count is tested first.
  std::string (*check)(const Words& args);
  // Called only with arguments that check has accepted.
  void (*run)(Register& r, const Words& args);
};

std::string noCheck(const Words&) { return {}; }

// A word of the command line (CP1252) inside a message (UTF-8).
std::string shown(const std::string& word) { return text::cp1252ToUtf8(word); }

// The message must hold exactly one %s, which receives the word.
std::string withWord(const char* message, const std::string& word) {
  return i18n::format(message, shown(word).c_str());
}

std::string checkKey(const Words& a) {
  return number(a[0], 0, Peripherals::kKeyPositions - 1)
             ? ""
             : withWord(_("not a key position: %s"), a[0]);
}

std::string checkDrawer(const Words& a) {
  if (!number(a[0], 1, Peripherals::kDrawers)) return withWord(_("not a drawer: %s"), a[0]);
  if (a[1] != "open" && a[1] != "close")
    return withWord(_("not a drawer state (open or close): %s"), a[1]);
  return {};
}

// The words error, exception and devopen carry settings of their own and are handled before the
// lookup among the named faults.
std::string checkFault(const Words& a) {
  const std::string& kind = a[0];
  if (kind == "error") {
    if (a.size() != 2 || !number(a[1], -5, 9999)) return _("fault error needs an error number");
    return {};
  }
  if (kind == "exception") {
    // Code and text are both optional; runFault fills in defaults.
    if (a.size() >= 2 && !number(a[1], 0, 65535))
      return withWord(_("not an exception code: %s"), a[1]);
    return {};
  }
  if (kind == "devopen") {
    if (a.size() != 2 || !number(a[1], 1, Faults::kMaxDevOpenFailures))
      return _("fault devopen needs the number of openings that fail (1-9999)");
    return {};
  }
  std::optional<FaultKind> f = faultByName(kind);
  if (!f) return withWord(_("unknown fault: %s"), kind);
  if (*f == FaultKind::Integration)
    return a.size() <= 2 ? "" : _("fault integration takes at most one identifier");
  // With one argument paper takes a count of lines. Alone, or with too many arguments, it falls
  // through to the last line, which accepts just the bare name.
  if (*f == FaultKind::PaperEnd && a.size() == 2)
    return number(a[1], 0, 100000) ? "" : withWord(_("not a number of lines: %s"), a[1]);
  return a.size() == 1 ? "" : withWord(_("too many arguments for fault %s"), kind);
}

// The words listed here are the ones runClear handles before it looks for a fault name; a new one
// must be added in both places, or runClear would unwrap an empty result.
std::string checkClear(const Words& a) {
  if (a.empty() || a[0] == "all" || a[0] == "error" || a[0] == "exception" || a[0] == "latency" ||
      a[0] == "devopen" || a[0] == "printtime")
    return {};
  return faultByName(a[0]) ? "" : withWord(_("unknown fault: %s"), a[0]);
}

std::string checkLatency(const Words& a) {
  return number(a[0], 0, Faults::kMaxLatencyMs)
             ? ""
             : withWord(_("not a latency (0-60000 ms): %s"), a[0]);
}

std::string checkPrintTime(const Words& a) {
  if (number(a[0], 0, Faults::kMaxPostponedPrintMs)) return {};
  return i18n::format(_("not a printing time (0-%d ms): %s"), Faults::kMaxPostponedPrintMs,
                      shown(a[0]).c_str());
}

// The balance is a third word, so it can be given only together with an identifier.
std::string checkCard(const Words& a) {
  if (a[0] == "remove") return a.size() == 1 ? "" : _("card remove takes no other arguments");
  if (a[0] != "insert") return _("card needs insert or remove");
  if (a.size() == 3 && !number(a[2], 0, 99999999)) return withWord(_("not a balance: %s"), a[2]);
  return {};
}

std::string checkOutcome(const Words& a) {
  if (a[0] != "topup" && a[0] != "chipcard") return _("outcome needs topup or chipcard");
  return number(a[1], -99999, 99999) ? "" : withWord(_("not an outcome code: %s"), a[1]);
}

void runScan(Register& r, const Words& a) { r.scanBarcode(a[0]); }
// Tracks that were not given are passed as empty strings.
void runSwipe(Register& r, const Words& a) {
  r.swipeBadge({a[0], a.size() > 1 ? a[1] : "", a.size() > 2 ? a[2] : ""});
}
// checkKey has already limited the position, so 0 to 9 serves only for the conversion. It must
// stay at least as wide as the check's range, or an empty result would be unwrapped.
void runKey(Register& r, const Words& a) { r.turnKey(static_cast<int>(*number(a[0], 0, 9))); }
void runKeyboard(Register& r, const Words& a) { r.keyboardInput(a[0]); }
void runDrawer(Register& r, const Words& a) {
  r.setDrawer(static_cast<int>(*number(a[0], 1, Peripherals::kDrawers)), a[1] == "open");
}

// The branches follow the order of checkFault: the three special words first, then the named
// faults, so faultByName is unwrapped only for names that the check has found.
void runFault(Register& r, const Words& a) {
  Faults& f = r.faults();
  if (a[0] == "error") {
    f.setNextError(static_cast<int>(*number(a[1], -5, 9999)));
  } else if (a[0] == "devopen") {
    f.setDevOpenFailures(*number(a[1], 1, Faults::kMaxDevOpenFailures));
  } else if (a[0] == "exception") {
    // Without arguments the exception has code 1 and a standard text.
    f.setNextException({static_cast<uint16_t>(a.size() > 1 ? *number(a[1], 0, 65535) : 1),
                        a.size() > 2 ? a[2] : text::ansi("Errore simulato")});
  } else if (*faultByName(a[0]) == FaultKind::Integration) {
    r.requestIntegration(a.size() > 1 ? a[1] : "");
    return;
  } else if (*faultByName(a[0]) == FaultKind::PaperEnd && a.size() == 2) {
    // With a count the paper fault is not set here; the register is told after how many lines the
    // paper ends.
    r.paperEndsAfter(static_cast<int>(*number(a[1], 0, 100000)));
    return;
  } else {
    const FaultKind k = *faultByName(a[0]);
    // The fault is set before the event goes out, so a control that asks during the event already
    // finds it.
    f.set(k, true);
    if (k == FaultKind::PaperEnd) r.emit({RegisterEvent::Kind::FiscalText, 0, 0, 0, "FINE CARTA"});
    if (k == FaultKind::CoverOpen)
      r.emit({RegisterEvent::Kind::FiscalText, 0, 0, 0, "COPERCHIO APERTO"});
  }
  r.save();
}

// Without an argument it clears everything, like the word all.
void runClear(Register& r, const Words& a) {
  Faults& f = r.faults();
  // Read before clearing, so that the ready message below goes out only on the change from a
  // condition to none. Clearing one fault while another still holds the printer, or clearing when
  // nothing was wrong, sends nothing.
  const bool printerWasOut = f.printerCondition() != 0;
  const std::string what = a.empty() ? "all" : a[0];
  if (what == "all") {
    f.clearAll();
    // -1 lies outside the counts that fault paper accepts and withdraws one still running, which
    // would otherwise end the paper later.
    r.paperEndsAfter(-1);
  } else if (what == "error") {
    f.clearNextError();
  } else if (what == "exception") {
    f.clearNextException();
  } else if (what == "latency") {
    f.setLatency("", 0);
  } else if (what == "devopen") {
    f.setDevOpenFailures(0);
  } else if (what == "printtime") {
    // Returns to the default duration, not to zero as the latency does.
    f.setPostponedPrintMs(Faults::kDefaultPostponedPrintMs);
  } else {
    const FaultKind k = *faultByName(what);
    f.set(k, false);
    if (k == FaultKind::PaperEnd) r.paperEndsAfter(-1);
  }
  if (printerWasOut && f.printerCondition() == 0)
    r.emit({RegisterEvent::Kind::FiscalText, 0, 0, 0, "STAMPANTE PRONTA"});
  r.save();
}

// The command gives the time first and the method second, the reverse of setLatency. Without a
// method the delay is meant for all commands.
void runLatency(Register& r, const Words& a) {
  r.faults().setLatency(a.size() > 1 ? a[1] : "",
                        static_cast<int>(*number(a[0], 0, Faults::kMaxLatencyMs)));
  r.save();
}

void runPrintTime(Register& r, const Words& a) {
  r.faults().setPostponedPrintMs(*number(a[0], 0, Faults::kMaxPostponedPrintMs));
  r.save();
}

// Removing the card changes only its presence, and inserting without further words keeps the old
// identifier and balance. So insert A 500, remove, insert brings back card A with 500.
void runCard(Register& r, const Words& a) {
  ChipCard& c = r.peripherals().card;
  c.present = a[0] == "insert";
  if (a.size() > 1) c.id = a[1];
  if (a.size() > 2) c.balance = *number(a[2], 0, 99999999);
  r.save();
}

// Each operation has its own pending outcome, so setting one leaves the other as it was.
void runOutcome(Register& r, const Words& a) {
  const int32_t code = static_cast<int32_t>(*number(a[1], -99999, 99999));
  if (a[0] == "topup")
    r.peripherals().nextTopUpOutcome = code;
  else
    r.peripherals().nextChipOutcome = code;
  r.save();
}

// The columns are word, least and most arguments, whether a running process is needed, usage,
// check and run. Lookup, checking and help all read this table, so a new command needs a row and
// its functions, and appears in the help at the row's place.
constexpr auto kCommands = std::to_array<Command>({
    {"scan", 1, 1, true, N_("scan CODE                   reads a barcode"), noCheck, runScan},
    {"swipe", 1, 3, true, N_("swipe T1 [T2 [T3]]          swipes a badge"), noCheck, runSwipe},
    {"key", 1, 1, true, N_("key POSITION                turns the key (0-4)"), checkKey, runKey},
    {"keyboard", 1, 1, true, N_("keyboard TEXT               types on the keyboard"), noCheck,
     runKeyboard},
    {"drawer", 2, 2, true, N_("drawer N open|close         opens or closes a drawer"), checkDrawer,
     runDrawer},
    {"fault", 1, 3, false,
     N_("fault FAULT [ARG]           paper [LINES], cover, journal, noanswer, busy, send,\n"
        "                            receive, error N, exception [CODE [TEXT]],\n"
        "                            integration [ID], devopen N (the next N openings\n"
        "                            answer -1)"),
     checkFault, runFault},
    {"clear", 0, 1, false,
     N_("clear [FAULT|all]           takes a fault away (all without one); also latency,\n"
        "                            printtime"),
     checkClear, runClear},
    {"latency", 1, 2, false,
     N_("latency MS [METHOD]         delay of every command (or of one method); beyond the\n"
        "                            TimeOut of the fiscal printer or of the application: no\n"
        "                            answer"),
     checkLatency, runLatency},
    {"printtime", 1, 1, false,
     N_("printtime MS                how long the postponed printing takes (StampaDifferita)"),
     checkPrintTime, runPrintTime},
    {"card", 1, 3, false, N_("card insert [ID [BALANCE]]|remove  the chip card in the reader"),
     checkCard, runCard},
    {"outcome", 2, 2, false, N_("outcome topup|chipcard CODE  outcome of the next operation"),
     checkOutcome, runOutcome},
});

// The match is exact and sensitive to case; no words or an unknown first word give nullptr.
const Command* find(const Words& words) {
  if (words.empty()) return nullptr;
  for (const Command& c : kCommands)
    if (words[0] == c.word) return &c;
  return nullptr;
}

}  // namespace

// The order matters: the count is tested before the command's own check, which reads its arguments
// by index. The first problem found is the one reported.
std::string checkControlCommand(const Words& words) {
  const Command* c = find(words);
  if (!c)
    return words.empty() ? _("no command given") : withWord(_("unknown command: %s"), words[0]);
  const Words args(words.begin() + 1, words.end());
  if (args.size() < c->minArgs || args.size() > c->maxArgs)
    return i18n::format(_("wrong arguments; usage: %s"), _(c->usage));
  for (const std::string& a : args)
    if (a.find('\x1f') != std::string::npos) return _("a character that arguments cannot hold");
  return c->check(args);
}

// An unknown command answers false, so this cannot replace checkControlCommand.
bool needsRunningProcess(const Words& words) {
  const Command* c = find(words);
  return c && c->needsProcess;
}

// Checks again even if the sender already did, because the run functions unwrap their numbers
// unconditionally. A refused command has not touched the register.
int runControlCommand(Register& r, const Words& words) {
  const Command* c = find(words);
  if (!c) return kControlBadCommand;
  if (!checkControlCommand(words).empty()) return kControlBadArguments;
  c->run(r, Words(words.begin() + 1, words.end()));
  return kControlOk;
}

std::string controlCommandsUsage() {
  std::string out;
  for (const Command& c : kCommands) out += std::string("  ") + _(c.usage) + "\n";
  return out;
}

}  // namespace vok::sim
