// Presettings: line tables, codes, texts, font, flags, special totalizers, logos, promotions.
#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"

namespace vok::sim {

namespace {
// Checks and stores the settings that later shape printed documents, all held in presets_. Setters
// check or cut their input where a limit applies, write the field and end with save(), so a
// refused value changes nothing. The header and footer routines read the line tables and codes
// back, while promotional texts wait until a receipt closes. Totalizers are defined here too;
// sale() feeds their counts and amounts, which can be listed or zeroed while the register is
// Ready.
constexpr size_t kMaxLineText = Roll::kWidth;
constexpr size_t kMaxShortText = 24;
}  // namespace

int Register::presetLine(LineTable table, int line, const std::string& text, int attributes,
                         int size, int16_t& logo) {
  if (line < 1 || line > kLinesPerTable) return rc::kBadValues;
  if (text.size() > kMaxLineText || logo < 0 || logo > kLogos) return rc::kBadValues;
  PresetLine& l = presets_.line(table, line);
  // A logo takes the place of the text, so a line never carries both; printHeader looks at the
  // logo first.
  l.text = logo > 0 ? std::string() : text;
  l.attributes = attributes;
  l.size = size;
  l.logo = logo;
  save();
  return rc::kOk;
}

void Register::setCode(int which, const std::string& text) {
  // Codes are cut to 24 characters without an error, whereas presetLine refuses a text that is too
  // long.
  std::string value = text.substr(0, kMaxShortText);
  if (which == 1)
    presets_.tillCode = value;
  else if (which == 2)
    presets_.cashierCode = value;
  else
    presets_.waiterCode = value;
  save();
}

void Register::setCouponText(const std::string& t) {
  presets_.couponText = t.substr(0, kMaxShortText);
  save();
}

void Register::setVoidText(const std::string& t) {
  presets_.voidText = t.substr(0, kMaxShortText);
  save();
}

int Register::setFont(int font) {
  if (font < 0 || font > 3) return rc::kBadValues;
  presets_.font = font;
  save();
  return rc::kOk;
}

void Register::setFlag(int id, bool on) {
  presets_.flags[id] = on ? 1 : 0;
  save();
}

int Register::setTotalizer(const std::string& number, int32_t type,
                           const std::string& description) {
  std::optional<int64_t> n = parseAmount(number);
  if (!n || *n < 1 || *n > kTotalizers || description.size() > kMaxShortText || type < 0)
    return rc::kBadValues;
  Totalizer& t = presets_.totalizers[*n];
  t.type = type;
  // A blank description keeps the one already stored. Count and amount are left alone, so renaming
  // a totalizer does not restart it.
  if (!isBlank(description)) t.description = description;
  save();
  return rc::kOk;
}

int Register::totalizerInfo(int32_t n, std::string& answer) const {
  if (n < 1 || n > kTotalizers) return rc::kBadValues;
  const Totalizer& t = presets_.totalizers[n];
  answer = t.description + ";" + std::to_string(t.count) + ";" + std::to_string(t.amount);
  return rc::kOk;
}

int Register::resetTotalizers() {
  if (status_ != Status::Ready) return rc::kWrongState;
  for (int t = 1; t <= kTotalizers; ++t) {
    presets_.totalizers[t].count = 0;
    presets_.totalizers[t].amount = 0;
  }
  save();
  return rc::kOk;
}

int Register::printTotalizers() {
  if (status_ != Status::Ready) return rc::kWrongState;
  roll_.centered("TOTALIZZATORI", {true});
  for (int t = 1; t <= kTotalizers; ++t) {
    const Totalizer& tot = presets_.totalizers[t];
    roll_.columns(tot.description + " (" + std::to_string(tot.count) + ")",
                  formatAmount(tot.amount));
  }
  roll_.rule('=');
  return afterPrinting(rc::kOk);
}

int Register::presetLogo(int logo, int position, int kind, const std::vector<Logo::Group>& groups) {
  if (logo < 1 || logo > kLogos || position < 0 || kind < 0) return rc::kBadValues;
  Logo& l = presets_.logos[logo];
  l.set = true;
  l.position = position;
  l.kind = kind;
  // The whole logo is replaced: with three groups given, slots 0 to 2 are copied and 3 to 7
  // emptied. Groups past the eighth are ignored.
  for (size_t i = 0; i < 8; ++i) l.groups[i] = i < groups.size() ? groups[i] : Logo::Group{};
  save();
  return rc::kOk;
}

int Register::promotion(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& l : lines)
    if (!isBlank(l)) kept.push_back(l.substr(0, Roll::kWidth));
  if (kept.empty()) return rc::kBadValues;
  // With a receipt open the lines go straight onto it; otherwise they join the queue that
  // printPromotions prints and empties at the next receipt closed without annulment.
  if (status_ == Status::FiscalOpen) {
    for (const std::string& l : kept) roll_.centered(l);
    return afterPrinting(rc::kOk);
  }
  presets_.promotions.insert(presets_.promotions.end(), kept.begin(), kept.end());
  save();
  return rc::kOk;
}

int Register::setOperatorIdPrint(int v) {
  if (v < 0 || v > 1) return rc::kBadValues;
  presets_.operatorIdPrint = v;
  save();
  return rc::kOk;
}

}  // namespace vok::sim
