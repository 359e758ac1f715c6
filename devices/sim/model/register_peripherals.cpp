// The peripherals: displays, drawers, key switch, keyboard, badge reader, barcode scanner,
// clock, and the asynchronous phone top-up and chip-card devices.
#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"
#include "platform/text.h"

namespace vok::sim {

namespace {
// Simulates the attached devices on the shared periph_ state and reports what happens to them
// through emit. User actions such as a key turn, a badge swipe or a scan update that state and may
// raise an event at once, and the input ones depend on an asynchronous switch. Top-up and
// chip-card commands work in two stages: the call checks its input and does the work, then the
// outcome arrives later as an event. Their return code therefore says that the command was
// accepted, not how it ended.
constexpr uint32_t kSetUpDelayMs = 100;
constexpr uint32_t kOperationDelayMs = 300;

// Fields of a data text separated by ';'.
size_t fieldCount(std::string_view s) {
  // Counting starts at 1 because there is one more field than separators. Empty text is one field,
  // and "a;b;" is three.
  size_t n = 1;
  for (char c : s) n += c == ';';
  return n;
}
}  // namespace

int Register::writeDisplay(codes::Slot role, const std::string& text, int line) {
  // Any role other than the customer and operator displays goes to the third one.
  Display& d = role == codes::Slot::CustomerDisplay   ? periph_.customer
               : role == codes::Slot::OperatorDisplay ? periph_.operatorDisplay
                                                      : periph_.piggy;
  if (!d.write(text, line)) return rc::kBadValues;
  save();
  return rc::kOk;
}

bool Register::anyDrawerOpen() const {
  for (int d = 1; d <= Peripherals::kDrawers; ++d)
    if (periph_.drawerOpen[d]) return true;
  return false;
}

// Drawer 0 stands for drawer 1. Opening a drawer that is open already still answers success,
// because setDrawer then does nothing.
int Register::openDrawer(int drawer) {
  if (drawer == 0) drawer = 1;
  if (drawer < 1 || drawer > Peripherals::kDrawers) return rc::kBadValues;
  setDrawer(drawer, true);
  return rc::kOk;
}

int Register::drawerStatus(int drawer, int16_t& state) const {
  if (drawer == 0) drawer = 1;
  if (drawer < 1 || drawer > Peripherals::kDrawers) return rc::kBadValues;
  state = periph_.drawerOpen[drawer] ? 1 : 0;
  return rc::kOk;
}

void Register::setDrawer(int drawer, bool open) {
  // An unchanged state returns early, so listeners get an event for a real change and not for a
  // repeated command. The range check comes first because it guards the array access.
  if (drawer < 1 || drawer > Peripherals::kDrawers || periph_.drawerOpen[drawer] == open) return;
  periph_.drawerOpen[drawer] = open;
  save();
  emit({RegisterEvent::Kind::DrawerChanged, drawer, open ? 1 : 0});
}

void Register::turnKey(int position) {
  periph_.keyPosition = position;
  save();
  emit({RegisterEvent::Kind::KeyTurned, position});
}

void Register::keyboardInput(const std::string& text) {
  // Input is kept even when it is also sent as an event. Beyond 100 entries the oldest are
  // dropped.
  periph_.keys.push_back(text);
  while (periph_.keys.size() > 100) periph_.keys.pop_front();
  save();
  if (periph_.keyboardAsync) emit({RegisterEvent::Kind::KeyboardText, 0, 0, 0, text});
}

void Register::swipeBadge(const Swipe& s) {
  // Unlike keyboard and scanner input, a swipe goes one way or the other: in asynchronous mode it
  // is sent and not stored, otherwise it replaces the badge held before.
  if (periph_.badgeAsync) {
    emit({RegisterEvent::Kind::BadgeSwiped, 0, 0, 0, s.track1, s.track2, s.track3});
    return;
  }
  periph_.badge = s;
  save();
}

void Register::scanBarcode(const std::string& code) {
  periph_.barcodes.push_back(code);
  while (periph_.barcodes.size() > 100) periph_.barcodes.pop_front();
  save();
  if (periph_.barcodeAsync) emit({RegisterEvent::Kind::BarcodeScanned, 0, 0, 0, code});
}

int Register::setDate(com::Date d) {
  if (!com::dateToParts(d)) return rc::kBadValues;
  if (status_ != Status::Ready) return rc::kWrongState;
  // Whole days are compared, so a time earlier on the day of the last closing is still accepted.
  if (lastCloseDate_ > 0 && com::dateOnly(d) < com::dateOnly(lastCloseDate_))
    return rc::kDateBeforeFiscalisation;
  // Dates count in days, so 86400 converts to seconds. Removing the present offset first gives the
  // underlying clock, and the new offset is measured from that. With the clock at day 10.0 and a
  // wanted date of 11.0 the offset becomes 86400, whatever it was before; without this step
  // offsets would mix.
  const com::Date clockNow = now() - static_cast<double>(periph_.clockOffsetSeconds) / 86400.0;
  periph_.clockOffsetSeconds = static_cast<int64_t>((d - clockNow) * 86400.0);
  save();
  return rc::kOk;
}

int Register::topUpCommand(int16_t op, std::string& data, int32_t& number) {
  RegisterEvent done{RegisterEvent::Kind::TopUpDone, op};
  uint32_t delay = kOperationDelayMs;
  switch (op) {
    case 1:
      done.text = "Inizializzazione completata";
      delay = kSetUpDelayMs;
      break;
    case 3:
      // Six fields means at least five separators. The refusal returns before anything is printed
      // or scheduled, so no event follows it.
      if (fieldCount(data) < 6) return rc::kBadParameters;
      done.text = "Ricarica effettuata";
      roll_.centered("RICARICA TELEFONICA", {true});
      roll_.line(data.substr(0, Roll::kWidth));
      break;
    case 9:
      done.text = "Operazione annullata";
      break;
    case 10:
      done.text = "Stampa effettuata";
      roll_.centered("RICARICHE TELEFONICHE", {true});
      roll_.columns("OPERAZIONI DEL GIORNO", std::to_string(number));
      break;
    default:
      return rc::kBadParameters;
  }
  // A prepared outcome replaces the result of one command and is then cleared. A command refused
  // above does not use it up.
  if (periph_.nextTopUpOutcome) {
    done.code = *periph_.nextTopUpOutcome;
    done.text = "Esito " + std::to_string(done.code);
    periph_.nextTopUpOutcome.reset();
    save();
  }
  // The event is copied into the callback because the local one is gone when the delay ends.
  later(delay, [this, done] { emit(done); });
  return rc::kOk;
}

int Register::chipCardCommand(int16_t op, std::string& data, int32_t& number) {
  RegisterEvent done{RegisterEvent::Kind::ChipCardDone, op};
  ChipCard& card = periph_.card;
  uint32_t delay = kOperationDelayMs;
  // Session start and end come before the test for a card, so they work with none present.
  // Operations after that need one, and its absence is reported as outcome 45 in the event while
  // the call itself succeeds.
  if (op == 0) {
    done.text = number == 1 ? "Fine sessione" : "Lettore pronto";
    delay = kSetUpDelayMs;
  } else if (!card.present) {
    done.code = 45;
    done.text = "Chip Card non presente";
  } else if (op == 1) {
    done.text = "Lettura effettuata";
    done.text2 = card.id + ";" + std::to_string(card.balance) + ";" + std::to_string(card.points);
  } else if (op == 4) {
    card.formatted = true;
    card.balance = 0;
    card.points = 0;
    done.text = "Formattazione effettuata";
    done.text2 = card.id;
  } else if (op == 5) {
    // Empty data keeps the present id; longer text is cut to 16 characters.
    if (!data.empty()) card.id = data.substr(0, 16);
    done.text = "Inizializzazione effettuata";
    done.text2 = card.id;
  } else {
    // A balance movement: the sign and the amount in cents.
    std::optional<int64_t> amount = data.size() > 1 && (data[0] == '+' || data[0] == '-')
                                        ? parseAmount(data.substr(1))
                                        : std::nullopt;
    if (!amount) return rc::kBadParameters;
    const int64_t delta = data[0] == '+' ? *amount : -*amount;
    // A movement may bring the balance to zero but not below. From 1000, "-1200" would give -200,
    // so outcome 57 is reported and the balance stays; "+500" makes it 1500.
    if (card.balance + delta < 0) {
      done.code = 57;
      done.text = "Supero fido";
    } else {
      card.balance += delta;
      done.text = "Importo aggiornato";
    }
    done.text2 = card.id + ";" + std::to_string(card.balance) + ";" + std::to_string(card.points);
  }
  // Session commands leave a prepared outcome waiting for the next card operation. It replaces the
  // code and the main text, while the card data in text2 stays as set above.
  if (periph_.nextChipOutcome && op != 0) {
    done.code = *periph_.nextChipOutcome;
    done.text = "Esito " + std::to_string(done.code);
    periph_.nextChipOutcome.reset();
  }
  save();
  later(delay, [this, done] { emit(done); });
  return rc::kOk;
}

}  // namespace vok::sim
