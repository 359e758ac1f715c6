/*
 * Holds the text shown on the displays and moves the peripherals' state to and from keys under
 * "periph." in a state file. Saving first erases all those keys, and loading first resets every
 * member, so neither mixes old values with new ones. The bold, double-size and underline
 * attributes, the open flag of the connection box and its async flag are not saved and return to
 * their defaults on load.
 */
#include "devices/sim/model/peripherals.h"

namespace vok::sim {

bool Display::write(std::string_view text, int line) {
  if (line < 0 || line > rows) return false;
  if (line == 0) {
    row[1] = std::string(text.substr(0, static_cast<size_t>(columns)));
    // The length test is needed because substr throws when its start lies beyond the end of the
    // text.
    row[2] =
        text.size() > static_cast<size_t>(columns)
            ? std::string(text.substr(static_cast<size_t>(columns), static_cast<size_t>(columns)))
            : std::string();
    return true;
  }
  row[line] = std::string(text.substr(0, static_cast<size_t>(columns)));
  return true;
}

std::string Display::shown() const { return "[" + row[1] + "] [" + row[2] + "]"; }

namespace {
void saveDisplay(StateFile& f, const std::string& p, const Display& d) {
  f.set(p + "row1", d.row[1]);
  f.set(p + "row2", d.row[2]);
  f.setInt(p + "call_method", d.callMethod);
}
void loadDisplay(const StateFile& f, const std::string& p, Display& d) {
  d.row[1] = f.get(p + "row1");
  d.row[2] = f.get(p + "row2");
  d.callMethod = static_cast<int>(f.getInt(p + "call_method"));
}
}  // namespace

void Peripherals::save(StateFile& f) const {
  // Without this, a queue that has become shorter, a badge since removed or an outcome since used
  // would leave its old keys behind, and the next load would bring the badge or outcome back.
  f.erasePrefix("periph.");
  saveDisplay(f, "periph.customer.", customer);
  saveDisplay(f, "periph.operator.", operatorDisplay);
  saveDisplay(f, "periph.piggy.", piggy);
  // Drawers count from 1; slot 0 of the array is unused and not saved.
  for (int d = 1; d <= kDrawers; ++d) f.setInt("periph.drawer." + std::to_string(d), drawerOpen[d]);
  f.setInt("periph.key", keyPosition);
  f.setInt("periph.keyboard.async", keyboardAsync);
  for (size_t i = 0; i < keys.size(); ++i)
    f.set("periph.keyboard.key." + std::to_string(i), keys[i]);
  // The count tells the load how many numbered entries to read back.
  f.setInt("periph.keyboard.keys", static_cast<int64_t>(keys.size()));
  for (int i = 0; i < 4; ++i) f.setInt("periph.buzzer." + std::to_string(i), buzzer[i]);
  // No badge is recorded as no track keys at all, which the load tests through track 1.
  if (badge) {
    f.set("periph.badge.track1", badge->track1);
    f.set("periph.badge.track2", badge->track2);
    f.set("periph.badge.track3", badge->track3);
  }
  f.setInt("periph.badge.async", badgeAsync);
  f.setInt("periph.badge.port", badgePort);
  f.setInt("periph.barcode.async", barcodeAsync);
  f.setInt("periph.barcode.codes", static_cast<int64_t>(barcodes.size()));
  for (size_t i = 0; i < barcodes.size(); ++i)
    f.set("periph.barcode.code." + std::to_string(i), barcodes[i]);
  f.setInt("periph.clock.offset", clockOffsetSeconds);
  f.setInt("periph.printer.subdevice", subDevice);
  f.setInt("periph.box.port", commPort);
  f.set("periph.box.settings", commSettings);
  for (int i = 0; i < 6; ++i) f.set("periph.topup." + std::to_string(i), topUpProperty[i]);
  for (int i = 0; i < 8; ++i) f.set("periph.chip." + std::to_string(i), chipProperty[i]);
  f.setInt("periph.card.present", card.present);
  f.set("periph.card.id", card.id);
  f.setInt("periph.card.balance", card.balance);
  f.setInt("periph.card.points", card.points);
  f.setInt("periph.card.formatted", card.formatted);
  // Written only when set, so that a pending outcome of 0 stays distinct from none.
  if (nextTopUpOutcome) f.setInt("periph.topup.next", *nextTopUpOutcome);
  if (nextChipOutcome) f.setInt("periph.chip.next", *nextChipOutcome);
}

void Peripherals::load(const StateFile& f) {
  *this = Peripherals{};
  // This key is written by every save, so its absence means no peripherals were stored and the
  // defaults set above stand.
  if (!f.has("periph.key")) return;
  loadDisplay(f, "periph.customer.", customer);
  loadDisplay(f, "periph.operator.", operatorDisplay);
  loadDisplay(f, "periph.piggy.", piggy);
  for (int d = 1; d <= kDrawers; ++d)
    drawerOpen[d] = f.getInt("periph.drawer." + std::to_string(d)) != 0;
  keyPosition = static_cast<int>(f.getInt("periph.key", 1));
  // The fallback repeats the member's initial value, so a file lacking this one key still gives
  // the usual state. The same holds for the other fallbacks below; a default changed in the struct
  // must be changed here too.
  keyboardAsync = f.getInt("periph.keyboard.async", 1) != 0;
  const int64_t nKeys = f.getInt("periph.keyboard.keys");
  // The bound keeps a damaged count from filling the queue without end: a stored count of 5000000
  // reads 1000 entries at most, and a negative one reads none.
  for (int64_t i = 0; i < nKeys && i < 1000; ++i)
    keys.push_back(f.get("periph.keyboard.key." + std::to_string(i)));
  for (int i = 0; i < 4; ++i)
    buzzer[i] = static_cast<int>(f.getInt("periph.buzzer." + std::to_string(i)));
  // The presence of the key decides, not its text, so a swipe with an empty first track is not
  // mistaken for no swipe.
  if (f.has("periph.badge.track1"))
    badge = Swipe{f.get("periph.badge.track1"), f.get("periph.badge.track2"),
                  f.get("periph.badge.track3")};
  badgeAsync = f.getInt("periph.badge.async", 1) != 0;
  badgePort = static_cast<int>(f.getInt("periph.badge.port"));
  barcodeAsync = f.getInt("periph.barcode.async", 1) != 0;
  const int64_t nCodes = f.getInt("periph.barcode.codes");
  for (int64_t i = 0; i < nCodes && i < 1000; ++i)
    barcodes.push_back(f.get("periph.barcode.code." + std::to_string(i)));
  clockOffsetSeconds = f.getInt("periph.clock.offset");
  subDevice = static_cast<int>(f.getInt("periph.printer.subdevice", 3));
  commPort = static_cast<int>(f.getInt("periph.box.port", 1));
  commSettings = f.get("periph.box.settings", "9600,n,8,1");
  for (int i = 0; i < 6; ++i) topUpProperty[i] = f.get("periph.topup." + std::to_string(i));
  for (int i = 0; i < 8; ++i) chipProperty[i] = f.get("periph.chip." + std::to_string(i));
  card.present = f.getInt("periph.card.present", 1) != 0;
  card.id = f.get("periph.card.id", "0001234567");
  card.balance = f.getInt("periph.card.balance", 5000);
  card.points = f.getInt("periph.card.points");
  card.formatted = f.getInt("periph.card.formatted", 1) != 0;
  if (f.has("periph.topup.next"))
    nextTopUpOutcome = static_cast<int32_t>(f.getInt("periph.topup.next"));
  if (f.has("periph.chip.next"))
    nextChipOutcome = static_cast<int32_t>(f.getInt("periph.chip.next"));
}

}  // namespace vok::sim
