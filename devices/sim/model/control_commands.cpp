#include "devices/sim/model/control_commands.h"

#include <array>
#include <charconv>
#include <optional>

#include "devices/sim/model/register.h"
#include "platform/text.h"

namespace vok::sim {

namespace {

using Words = std::vector<std::string>;

std::optional<int64_t> number(const std::string& s, int64_t lo, int64_t hi) {
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

// Each command checks its arguments (words after the command word) and runs.
struct Command {
  const char* word;
  size_t minArgs;
  size_t maxArgs;
  bool needsProcess;
  const char* usage;
  std::string (*check)(const Words& args);
  void (*run)(Register& r, const Words& args);
};

std::string noCheck(const Words&) { return {}; }

std::string checkKey(const Words& a) {
  return number(a[0], 0, Peripherals::kKeyPositions - 1)
             ? ""
             : "posizione della chiave non valida: " + a[0];
}

std::string checkDrawer(const Words& a) {
  if (!number(a[0], 1, Peripherals::kDrawers)) return "cassetto non valido: " + a[0];
  if (a[1] != "open" && a[1] != "close")
    return "stato del cassetto non valido (open o close): " + a[1];
  return {};
}

std::string checkFault(const Words& a) {
  const std::string& kind = a[0];
  if (kind == "error") {
    if (a.size() != 2 || !number(a[1], -5, 9999)) return "fault error vuole un numero di errore";
    return {};
  }
  if (kind == "exception") {
    if (a.size() >= 2 && !number(a[1], 0, 65535)) return "codice di eccezione non valido: " + a[1];
    return {};
  }
  if (kind == "devopen") {
    if (a.size() != 2 || !number(a[1], 1, Faults::kMaxDevOpenFailures))
      return "fault devopen vuole il numero di aperture che falliscono (1-9999)";
    return {};
  }
  std::optional<FaultKind> f = faultByName(kind);
  if (!f) return "guasto sconosciuto: " + kind;
  if (*f == FaultKind::Integration)
    return a.size() <= 2 ? "" : text::ansi("fault integration vuole al più un identificativo");
  if (*f == FaultKind::PaperEnd && a.size() == 2)
    return number(a[1], 0, 100000) ? "" : "numero di righe non valido: " + a[1];
  return a.size() == 1 ? "" : "troppi argomenti per fault " + kind;
}

std::string checkClear(const Words& a) {
  if (a.empty() || a[0] == "all" || a[0] == "error" || a[0] == "exception" || a[0] == "latency" ||
      a[0] == "devopen" || a[0] == "printtime")
    return {};
  return faultByName(a[0]) ? "" : "guasto sconosciuto: " + a[0];
}

std::string checkLatency(const Words& a) {
  return number(a[0], 0, Faults::kMaxLatencyMs) ? "" : "latenza non valida (0-60000 ms): " + a[0];
}

std::string checkPrintTime(const Words& a) {
  if (number(a[0], 0, Faults::kMaxPostponedPrintMs)) return {};
  return "durata della stampa non valida (0-" + std::to_string(Faults::kMaxPostponedPrintMs) +
         " ms): " + a[0];
}

std::string checkCard(const Words& a) {
  if (a[0] == "remove") return a.size() == 1 ? "" : "card remove non vuole altri argomenti";
  if (a[0] != "insert") return "card vuole insert o remove";
  if (a.size() == 3 && !number(a[2], 0, 99999999)) return "saldo non valido: " + a[2];
  return {};
}

std::string checkOutcome(const Words& a) {
  if (a[0] != "topup" && a[0] != "chipcard") return "outcome vuole topup o chipcard";
  return number(a[1], -99999, 99999) ? "" : "codice di esito non valido: " + a[1];
}

void runScan(Register& r, const Words& a) { r.scanBarcode(a[0]); }
void runSwipe(Register& r, const Words& a) {
  r.swipeBadge({a[0], a.size() > 1 ? a[1] : "", a.size() > 2 ? a[2] : ""});
}
void runKey(Register& r, const Words& a) { r.turnKey(static_cast<int>(*number(a[0], 0, 9))); }
void runKeyboard(Register& r, const Words& a) { r.keyboardInput(a[0]); }
void runDrawer(Register& r, const Words& a) {
  r.setDrawer(static_cast<int>(*number(a[0], 1, Peripherals::kDrawers)), a[1] == "open");
}

void runFault(Register& r, const Words& a) {
  Faults& f = r.faults();
  if (a[0] == "error") {
    f.setNextError(static_cast<int>(*number(a[1], -5, 9999)));
  } else if (a[0] == "devopen") {
    f.setDevOpenFailures(*number(a[1], 1, Faults::kMaxDevOpenFailures));
  } else if (a[0] == "exception") {
    f.setNextException({static_cast<uint16_t>(a.size() > 1 ? *number(a[1], 0, 65535) : 1),
                        a.size() > 2 ? a[2] : text::ansi("Errore simulato")});
  } else if (*faultByName(a[0]) == FaultKind::Integration) {
    r.requestIntegration(a.size() > 1 ? a[1] : "");
    return;
  } else if (*faultByName(a[0]) == FaultKind::PaperEnd && a.size() == 2) {
    r.paperEndsAfter(static_cast<int>(*number(a[1], 0, 100000)));
    return;
  } else {
    const FaultKind k = *faultByName(a[0]);
    f.set(k, true);
    if (k == FaultKind::PaperEnd) r.emit({RegisterEvent::Kind::FiscalText, 0, 0, 0, "FINE CARTA"});
    if (k == FaultKind::CoverOpen)
      r.emit({RegisterEvent::Kind::FiscalText, 0, 0, 0, "COPERCHIO APERTO"});
  }
  r.save();
}

void runClear(Register& r, const Words& a) {
  Faults& f = r.faults();
  const bool printerWasOut = f.printerCondition() != 0;
  const std::string what = a.empty() ? "all" : a[0];
  if (what == "all") {
    f.clearAll();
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

void runLatency(Register& r, const Words& a) {
  r.faults().setLatency(a.size() > 1 ? a[1] : "",
                        static_cast<int>(*number(a[0], 0, Faults::kMaxLatencyMs)));
  r.save();
}

void runPrintTime(Register& r, const Words& a) {
  r.faults().setPostponedPrintMs(*number(a[0], 0, Faults::kMaxPostponedPrintMs));
  r.save();
}

void runCard(Register& r, const Words& a) {
  ChipCard& c = r.peripherals().card;
  c.present = a[0] == "insert";
  if (a.size() > 1) c.id = a[1];
  if (a.size() > 2) c.balance = *number(a[2], 0, 99999999);
  r.save();
}

void runOutcome(Register& r, const Words& a) {
  const int32_t code = static_cast<int32_t>(*number(a[1], -99999, 99999));
  if (a[0] == "topup")
    r.peripherals().nextTopUpOutcome = code;
  else
    r.peripherals().nextChipOutcome = code;
  r.save();
}

constexpr auto kCommands = std::to_array<Command>({
    {"scan", 1, 1, true, "scan CODICE                 legge un codice a barre", noCheck, runScan},
    {"swipe", 1, 3, true, "swipe T1 [T2 [T3]]          passa un badge", noCheck, runSwipe},
    {"key", 1, 1, true, "key POSIZIONE               gira la chiave (0-4)", checkKey, runKey},
    {"keyboard", 1, 1, true, "keyboard TESTO              digita sulla tastiera", noCheck,
     runKeyboard},
    {"drawer", 2, 2, true, "drawer N open|close         apre o chiude un cassetto", checkDrawer,
     runDrawer},
    {"fault", 1, 3, false,
     "fault GUASTO [ARG]          paper [RIGHE], cover, journal, noanswer, busy, send, receive,\n"
     "                            error N, exception [CODICE [TESTO]], integration [ID],\n"
     "                            devopen N (le prossime N aperture rispondono -1)",
     checkFault, runFault},
    {"clear", 0, 1, false,
     "clear [GUASTO|all]          toglie un guasto (tutti senza argomento); anche latency,\n"
     "                            printtime",
     checkClear, runClear},
    {"latency", 1, 2, false,
     "latency MS [METODO]         ritardo di ogni comando (o di un metodo); oltre il TimeOut\n"
     "                            della stampante fiscale o dell'applicazione: nessuna risposta",
     checkLatency, runLatency},
    {"printtime", 1, 1, false,
     "printtime MS                durata della stampa differita (StampaDifferita)", checkPrintTime,
     runPrintTime},
    {"card", 1, 3, false, "card insert [ID [SALDO]]|remove  la chip card nel lettore", checkCard,
     runCard},
    {"outcome", 2, 2, false, "outcome topup|chipcard CODICE  esito della prossima operazione",
     checkOutcome, runOutcome},
});

const Command* find(const Words& words) {
  if (words.empty()) return nullptr;
  for (const Command& c : kCommands)
    if (words[0] == c.word) return &c;
  return nullptr;
}

}  // namespace

std::string checkControlCommand(const Words& words) {
  const Command* c = find(words);
  if (!c) return words.empty() ? "manca il comando" : "comando sconosciuto: " + words[0];
  const Words args(words.begin() + 1, words.end());
  if (args.size() < c->minArgs || args.size() > c->maxArgs)
    return std::string("argomenti errati; uso: ") + c->usage;
  for (const std::string& a : args)
    if (a.find('\x1f') != std::string::npos) return "carattere non ammesso negli argomenti";
  return c->check(args);
}

bool needsRunningProcess(const Words& words) {
  const Command* c = find(words);
  return c && c->needsProcess;
}

int runControlCommand(Register& r, const Words& words) {
  const Command* c = find(words);
  if (!c) return kControlBadCommand;
  if (!checkControlCommand(words).empty()) return kControlBadArguments;
  c->run(r, Words(words.begin() + 1, words.end()));
  return kControlOk;
}

std::string controlCommandsUsage() {
  std::string out;
  for (const Command& c : kCommands) out += std::string("  ") + c.usage + "\n";
  return out;
}

}  // namespace vok::sim
