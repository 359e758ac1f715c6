/*
 * Holds a register's programmed settings and moves them to and from a state file under keys that
 * start with "preset.". The constructor fills in the defaults, save rewrites the whole key group,
 * and load replaces the object with what save wrote, so a key changed in one must change in the
 * other. The numbered tables start at 1 and leave element 0 unused, while promotions and the
 * groups inside a logo count from 0. The small readers lineCount, flagOn and numericValue give an
 * answer for empty or missing entries too.
 */
#include "devices/sim/model/presets.h"

#include <charconv>

namespace vok::sim {

namespace {
// Indexed by the numeric value of LineTable, so the order must follow the enum and a table added
// before kCount needs a name here, or save and load would read past the end. The names are part of
// the stored keys: renaming one cuts off the lines already saved under it.
constexpr const char* kTableNames[] = {"header", "courtesy", "raee", "invoice", "lucky"};
}

// Also runs inside load, which resets the object by assigning a fresh one.
Presets::Presets() {
  line(LineTable::Header, 1).text = "VOK SIMULATORE SRL";
  line(LineTable::Header, 2).text = "VIA DELLE PROVE 1";
  line(LineTable::Header, 3).text = "20100 MILANO";
  line(LineTable::Header, 4).text = "P.IVA 01234567897";
  line(LineTable::Courtesy, 1).text = "GRAZIE E ARRIVEDERCI";
  // The empty first entry lets the department number index the array directly.
  static constexpr const char* kDepartments[] = {"",          "REPARTO 1", "REPARTO 2", "REPARTO 3",
                                                 "REPARTO 4", "REPARTO 5", "REPARTO 6", "REPARTO 7",
                                                 "REPARTO 8", "REPARTO 9", "REPARTO 10"};
  for (int d = 1; d <= 10; ++d) descriptors[d] = kDepartments[d];
  descriptors[11] = "CONTANTI";
  descriptors[12] = "ASSEGNI";
  descriptors[13] = "CARTA DI CREDITO";
  descriptors[14] = "BUONI PASTO";
  descriptors[15] = "NON PAGATO";
  descriptors[20] = "RESO MERCE";
  // Entry 1 is the date Register::fiscalisationDate reads, entry 2 the one for Register::euroDate;
  // both parse this text on every call.
  dates[1] = "15/01/2024";
  dates[2] = "01/01/2002";
  flags[flag::kAutoCut] = 1;
  flags[flag::kPrintPostponed] = 0;
  flags[flag::kKeepNonFiscal] = 1;
  flags[flag::kSectionPrintId] = 0;
  flags[flag::kDrawerMustBeClosed] = 0;
  flags[flag::kImmediateResponse] = 0;
  numerics[numeric::kMaxChange] = 100000;
  numerics[numeric::kMaxMultipleTickets] = 5;
  numerics[numeric::kWorkingMode] = 0;
  for (int t = 1; t <= kTotalizers; ++t)
    totalizers[t].description = "TOTALIZZATORE " + std::to_string(t);
  operatorPassword[1] = "";
}

int Presets::lineCount(LineTable t) const {
  int n = 0;
  for (int i = 1; i <= kLinesPerTable; ++i)
    if (!line(t, i).text.empty() || line(t, i).logo > 0) n = i;
  return n;
}

// Uses find because operator[] would add the missing id to the map, and is not allowed on a const
// one. An id that was never set reads as off.
bool Presets::flagOn(int id) const {
  auto it = flags.find(id);
  return it != flags.end() && it->second != 0;
}

// The fallback is for a missing id; a stored 0 is returned as 0.
int64_t Presets::numericValue(int id, int64_t def) const {
  auto it = numerics.find(id);
  return it == numerics.end() ? def : it->second;
}

void Presets::save(StateFile& f) const {
  // Clears the old keys first, because empty passwords, unset logos and removed promotions or map
  // entries are not written below and their earlier values would otherwise be loaded again.
  f.erasePrefix("preset.");
  for (int t = 0; t < static_cast<int>(LineTable::kCount); ++t) {
    for (int i = 1; i <= kLinesPerTable; ++i) {
      const PresetLine& l = lines[t][i];
      const std::string p = std::string("preset.") + kTableNames[t] + "." + std::to_string(i) + ".";
      f.set(p + "text", l.text);
      f.setInt(p + "attr", l.attributes);
      f.setInt(p + "size", l.size);
      f.setInt(p + "logo", l.logo);
    }
  }
  // Written unconditionally: load takes the presence of this key as the sign that presettings were
  // saved at all.
  f.set("preset.code.till", tillCode);
  f.set("preset.code.cashier", cashierCode);
  f.set("preset.code.waiter", waiterCode);
  f.set("preset.text.coupon", couponText);
  f.set("preset.text.void", voidText);
  f.setInt("preset.font", font);
  f.setInt("preset.operator_id", operatorIdPrint);
  f.setInt("preset.operator", currentOperator);
  for (int o = 1; o < 10; ++o)
    if (!operatorPassword[o].empty())
      f.set("preset.password." + std::to_string(o), operatorPassword[o]);
  for (int g = 1; g <= kLogos; ++g) {
    const Logo& l = logos[g];
    // A logo that is not set leaves no keys, and load recognises a set one by its "position" key.
    if (!l.set) continue;
    const std::string p = "preset.logo." + std::to_string(g) + ".";
    f.setInt(p + "position", l.position);
    f.setInt(p + "kind", l.kind);
    f.setInt(p + "align", l.align);
    for (int k = 0; k < 8; ++k) {
      f.set(p + std::to_string(k) + ".text", l.groups[k].text);
      f.setInt(p + std::to_string(k) + ".a", l.groups[k].a);
      f.setInt(p + std::to_string(k) + ".b", l.groups[k].b);
    }
  }
  // The count tells load how many numbered entries to read back; it reads at most 100 of them.
  f.setInt("preset.promotions", static_cast<int64_t>(promotions.size()));
  for (size_t i = 0; i < promotions.size(); ++i)
    f.set("preset.promotion." + std::to_string(i), promotions[i]);
  // The map id becomes the tail of the key, as in "preset.descriptor.11" for descriptors[11], and
  // load parses it back from there.
  for (const auto& [id, v] : descriptors) f.set("preset.descriptor." + std::to_string(id), v);
  for (const auto& [id, v] : dates) f.set("preset.date." + std::to_string(id), v);
  for (const auto& [id, v] : flags) f.setInt("preset.flag." + std::to_string(id), v);
  for (const auto& [id, v] : numerics) f.setInt("preset.numeric." + std::to_string(id), v);
  // Besides the programmed text and type, the running count and amount are kept here, so a restart
  // does not lose them.
  for (int t = 1; t <= kTotalizers; ++t) {
    const std::string p = "preset.totalizer." + std::to_string(t) + ".";
    f.set(p + "text", totalizers[t].description);
    f.setInt(p + "type", totalizers[t].type);
    f.setInt(p + "count", totalizers[t].count);
    f.setInt(p + "amount", totalizers[t].amount);
  }
  f.set("preset.slip.type", slipPrinterType);
  f.setInt("preset.slip.invoice", invoiceNumber);
  f.setInt("preset.slip.receipt", slipReceiptNumber);
  f.setInt("preset.slip.top", slipTopLines);
  for (int i = 1; i <= 8; ++i) f.set("preset.slip.info." + std::to_string(i), slipInfo[i]);
}

void Presets::load(const StateFile& f) {
  // This return leaves the object as it stands, so the defaults are there because the caller has
  // just constructed it.
  if (!f.has("preset.code.till")) return;  // never programmed: keep the defaults
  *this = Presets{};
  // The assignment above must come before the reading: promotions are appended further down and
  // would pile up on a second load.
  for (int t = 0; t < static_cast<int>(LineTable::kCount); ++t) {
    for (int i = 1; i <= kLinesPerTable; ++i) {
      PresetLine& l = lines[t][i];
      const std::string p = std::string("preset.") + kTableNames[t] + "." + std::to_string(i) + ".";
      l.text = f.get(p + "text");
      l.attributes = static_cast<int>(f.getInt(p + "attr"));
      l.size = static_cast<int>(f.getInt(p + "size", 1));
      l.logo = static_cast<int>(f.getInt(p + "logo"));
    }
  }
  tillCode = f.get("preset.code.till");
  cashierCode = f.get("preset.code.cashier");
  waiterCode = f.get("preset.code.waiter");
  // The fallbacks here and for the operator and slip type repeat the member defaults in the
  // header; keep the two in step.
  couponText = f.get("preset.text.coupon", "RESO");
  voidText = f.get("preset.text.void", "STORNO");
  font = static_cast<int>(f.getInt("preset.font"));
  operatorIdPrint = static_cast<int>(f.getInt("preset.operator_id"));
  currentOperator = static_cast<int>(f.getInt("preset.operator", 1));
  for (int o = 1; o < 10; ++o) operatorPassword[o] = f.get("preset.password." + std::to_string(o));
  for (int g = 1; g <= kLogos; ++g) {
    const std::string p = "preset.logo." + std::to_string(g) + ".";
    Logo& l = logos[g];
    l.set = f.has(p + "position");
    if (!l.set) continue;
    l.position = static_cast<int>(f.getInt(p + "position"));
    l.kind = static_cast<int>(f.getInt(p + "kind"));
    l.align = static_cast<int>(f.getInt(p + "align"));
    for (int k = 0; k < 8; ++k) {
      l.groups[k].text = f.get(p + std::to_string(k) + ".text");
      l.groups[k].a = static_cast<int>(f.getInt(p + std::to_string(k) + ".a"));
      l.groups[k].b = static_cast<int>(f.getInt(p + std::to_string(k) + ".b"));
    }
  }
  const int64_t n = f.getInt("preset.promotions");
  // The limit bounds the work when the stored count is damaged: a count of 250 reads entries 0 to
  // 99, a negative one reads none.
  for (int64_t i = 0; i < n && i < 100; ++i)
    promotions.push_back(f.get("preset.promotion." + std::to_string(i)));
  // The item number after the prefix; -1 for a damaged key.
  auto number = [](const std::string& key, std::string_view prefix) {
    int item = -1;
    // Skips the prefix without comparing it, so the key must start with it, as those from
    // withPrefix do.
    const char* b = key.data() + prefix.size();
    auto [p, ec] = std::from_chars(b, key.data() + key.size(), item);
    // The whole tail has to be a number: "12" gives 12, while "12x" and an empty tail give -1. A
    // tail of "-3" does parse, and the callers' test for id >= 0 drops it.
    return ec == std::errc() && p == key.data() + key.size() ? item : -1;
  };
  // Empties the maps the constructor filled. Without this, an entry removed before the last save
  // would come back with its default value.
  descriptors.clear();
  dates.clear();
  flags.clear();
  numerics.clear();
  for (const auto& [k, v] : f.withPrefix("preset.descriptor."))
    if (int id = number(k, "preset.descriptor."); id >= 0) descriptors[id] = v;
  for (const auto& [k, v] : f.withPrefix("preset.date."))
    if (int id = number(k, "preset.date."); id >= 0) dates[id] = v;
  // The value is read again through getInt to get it as a number, so v stays unused here and in
  // the next loop.
  for (const auto& [k, v] : f.withPrefix("preset.flag."))
    if (int id = number(k, "preset.flag."); id >= 0) flags[id] = static_cast<int>(f.getInt(k));
  for (const auto& [k, v] : f.withPrefix("preset.numeric."))
    if (int id = number(k, "preset.numeric."); id >= 0) numerics[id] = f.getInt(k);
  for (int t = 1; t <= kTotalizers; ++t) {
    const std::string p = "preset.totalizer." + std::to_string(t) + ".";
    // Overwrites the constructor's description even when the key is missing.
    totalizers[t].description = f.get(p + "text");
    totalizers[t].type = static_cast<int32_t>(f.getInt(p + "type"));
    totalizers[t].count = f.getInt(p + "count");
    totalizers[t].amount = f.getInt(p + "amount");
  }
  slipPrinterType = f.get("preset.slip.type", "1");
  invoiceNumber = static_cast<int>(f.getInt("preset.slip.invoice"));
  slipReceiptNumber = static_cast<int>(f.getInt("preset.slip.receipt"));
  slipTopLines = static_cast<int>(f.getInt("preset.slip.top"));
  for (int i = 1; i <= 8; ++i) slipInfo[i] = f.get("preset.slip.info." + std::to_string(i));
}

}  // namespace vok::sim
