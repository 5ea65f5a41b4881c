/*
 * Converts between stored field integers and readable quantities. FieldReadout turns a stored
 * value into text through the field's own text hook, a switch's choice names or the unit's step.
 * Shelf frequencies and gain slider steps read other fields of the same block to do so.
 * ParseQuantity turns typed text into a value in a canonical unit symbol. ResolveQuantity finds
 * the stored integer by reading every value in the field's range through FieldReadout and keeping
 * the nearest.
 */
#include "field_units.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace velmora {

namespace {

// Returned for unit strings not in kUnits; its empty symbol makes ResolveQuantity report kNoUnit.
constexpr FieldUnit kUnknown{"", "", 0, "", nullptr};

// Each step is readout units per stored step, 0 where it depends on another field or the field is
// a switch; e.g. "0.1 dB" with stored 35 reads 3.5.
constexpr std::array<FieldUnit, 28> kUnits = {{
    {"0.1 dB", "dB", 0.1, "dB, stored in 0.1 dB steps", nullptr},
    {"0.01 dB", "dB", 0.01, "dB, stored in 0.01 dB steps", nullptr},
    {"%", "%", 1, "percent", nullptr},
    {"Hz", "Hz", 1, "Hz", nullptr},
    {"0.01 Hz", "Hz", 0.01, "Hz, stored in 0.01 Hz steps", nullptr},
    {"0.1 octave", "octaves", 0.1, "octaves, stored in 0.1 octave steps", nullptr},
    {"ms", "ms", 1, "ms", nullptr},
    {"raw time", "ms", 0,
     "ms; 0.1 ms is 3 stored steps at range x1, 1.5 at x2, 1 at x3 (the Range field)", nullptr},
    {"slider step", "dB", 0,
     "dB; a stored step is 0.025, 0.05, 0.075 or 0.1 dB as the band's Range is 6, 12, 18 or "
     "24 dB",
     nullptr},
    {"attack", "ms", 0.01, "ms, stored in 0.01 ms steps; its fader is logarithmic", nullptr},
    {"release", "ms", 0.01, "ms, stored in 0.01 ms steps; its fader is logarithmic", nullptr},
    {"0.01 : 1", "", 0.01, "ratio to 1, stored in 0.01 steps (500 is 5:1)", nullptr},
    {"size", "", 1, "room size, no unit (1 small to 200 large)", nullptr},
    {"flag", "", 0, "switch: 0 off, 1 on", "off|on"},
    {"x1/x2/x3", "", 0, "the delay time's range: 0 x1, 1 x2, 2 x3", "x1|x2|x3"},
    {"6/12/18/24 dB", "", 0, "the gain fader's reach: 0 6 dB, 1 12 dB, 2 18 dB, 3 24 dB",
     "6 dB|12 dB|18 dB|24 dB"},
    {"mono/stereo", "", 0, "output of a mono input: 0 mono, 1 stereo", "mono|stereo"},
    {"0=32/1=64", "", 0, "arithmetic: 0 32-bit, 1 64-bit", "32|64"},
    {"0 hard, 1 soft", "", 0, "knee: 0 hard, 1 soft", "HARD|SOFT"},
    {"0 soft, 1 hard", "", 0, "knee: 0 soft, 1 hard", "SOFT|HARD"},
    {"0 yes, 1 no", "", 0, "dither: 0 yes, 1 no", "YES|NO"},
    {"0 peak, 1 RMS", "", 0, "detector: 0 peak, 1 RMS", "PEAK|RMS"},
    {"0 off 1 out 2 in 3 GR", "", 0, "meter: 0 off, 1 output, 2 input, 3 gain reduction",
     "OFF|OUT|IN|GR"},
    {"panel state", "", 0, "the panel's compare slot; no effect on the sound", nullptr},
    {"Hz, or 0.1 Hz with LowShelfFreqScale 0", "Hz", 0,
     "Hz; 0.1 Hz steps while LowShelfFreqScale is 0", nullptr},
    {"Hz, or 0.1 Hz with HighShelfFreqScale 1", "Hz", 0,
     "Hz; 0.1 Hz steps while HighShelfFreqScale is 1", nullptr},
    {"", "", 0, "unused", nullptr},
    {"dB", "dB", 1, "dB", nullptr},
}};

constexpr std::array<std::string_view, 6> kLegend = {{
    "dB       decibels (-6dB); the lowest level of a field may mean silence",
    "ms       milliseconds (250ms); also typed in seconds (0.25s)",
    "Hz       hertz (2500Hz); also typed in kilohertz (2.5kHz)",
    "%        percent (50%)",
    "octaves  bandwidth in octaves (1.5oct)",
    "values without a unit are the stored integers, as presets and hosts keep them",
}};

// The choice names of a switch, "off|on", one by one.
std::string Choice(const char* choices, std::int32_t index) {
  std::string_view rest(choices);
  // A negative index skips nothing and yields the first name; an index past the last name yields
  // empty text, which FieldReadout treats as no choice.
  for (std::int32_t i = 0; i < index; ++i) {
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos) return {};
    rest.remove_prefix(bar + 1);
  }
  return std::string(rest.substr(0, rest.find('|')));
}

std::string Number(double value) {
  char text[40];
  // %.10g drops trailing zeros and rounding noise, so 35 * 0.1 prints as 3.5 rather than
  // 3.5000000000000004.
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The step of a shelf frequency, which its scale switch chooses.
double ShelfStep(const EffectDescriptor& effect, const FieldUnit& unit, const std::int32_t* block) {
  // Which shelf this is comes from the wording of the unit string itself.
  const bool low = unit.unit.find("LowShelfFreqScale") != std::string_view::npos;
  const int flag = effect.FindField(low ? "LowShelfFreqScale" : "HighShelfFreqScale");
  // Without the switch field the step falls back to 1 Hz.
  if (flag < 0) return 1.0;
  const bool set = block[flag] != 0;
  // The two switches work in opposite senses: 1 is the low shelf's higher
  // range and the high shelf's lower one.
  return low ? (set ? 1.0 : 0.1) : (set ? 0.1 : 1.0);
}

bool IsShelf(const FieldUnit& unit) { return unit.unit.starts_with("Hz, or "); }

// A gain in fader steps reads in tenths of a dB as its range (the field of
// the same name with Range for Gain) scales it: a quarter of a step at 6 dB,
// a half at 12, three quarters at 18, all of it at 24.
std::optional<std::string> SliderStepReadout(const EffectDescriptor& effect, std::size_t field,
                                             const std::int32_t* block) {
  std::string rangeName = effect.fields[field].name;
  const auto gain = rangeName.rfind("Gain");
  if (gain == std::string::npos) return std::nullopt;
  rangeName.replace(gain, 4, "Range");
  const int range = effect.FindField(rangeName);
  if (range < 0) return std::nullopt;
  // Range 0 to 3 scales the step from a quarter to all of it, truncating toward zero; e.g. stored
  // 30 at range 1 gives 30 * 2 / 4 = 15 tenths, read as 1.5.
  const std::int32_t tenths = block[field] * (std::clamp(block[range], 0, 3) + 1) / 4;
  char text[32];
  // Sign and digits are printed apart so values between -0.9 and -0.1 keep their minus, e.g. -5
  // tenths reads -0.5.
  std::snprintf(text, sizeof text, "%s%d.%d", tenths < 0 ? "-" : "", std::abs(tenths) / 10,
                std::abs(tenths) % 10);
  return text;
}

// The number a readout starts with; "-Inf." is minus infinity. Nothing for
// a readout that is a word.
std::optional<double> ReadoutNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.starts_with("-Inf") || text.starts_with("-inf")) {
    return -std::numeric_limits<double>::infinity();
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A readout that is a word, such as a switch choice, gives nothing.
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

struct UnitName {
  std::string_view typed;
  const char* symbol;
  double factor;
};

// Lowercased suffixes with the factor into their symbol's unit; e.g. "khz" multiplies by 1000 into
// Hz, "us" by 0.001 into ms.
constexpr std::array<UnitName, 14> kTyped = {{
    {"db", "dB", 1},       {"dbfs", "dB", 1},    {"ms", "ms", 1},
    {"s", "ms", 1000},     {"sec", "ms", 1000},  {"hz", "Hz", 1},
    {"khz", "Hz", 1000},   {"%", "%", 1},        {"oct", "octaves", 1},
    {"octave", "octaves", 1}, {"octaves", "octaves", 1}, {"pct", "%", 1},
    {"percent", "%", 1},   {"us", "ms", 0.001},
}};

}  // namespace

const FieldUnit& UnitOfField(const FieldSpec& field) {
  const std::string_view unit = field.unit != nullptr ? field.unit : "";
  for (const FieldUnit& u : kUnits) {
    // A null unit is compared as empty text, so it matches the table's entry with an empty unit
    // string before kUnknown is reached.
    if (u.unit == unit) return u;
  }
  return kUnknown;
}

std::span<const std::string_view> UnitLegend() { return kLegend; }

std::string FieldReadout(const EffectDescriptor& effect, std::size_t field,
                         const std::int32_t* block) {
  const FieldSpec& spec = effect.fields[field];
  // A field's own text hook overrides every unit-based readout.
  if (spec.text != nullptr) return spec.text(block);
  const FieldUnit& unit = UnitOfField(spec);
  const std::int32_t value = block[field];
  if (unit.choices != nullptr) {
    // Choices count from the field's minimum, so a field running 1 to 3 shows its first name at 1.
    const std::string choice = Choice(unit.choices, value - spec.minimum);
    if (!choice.empty()) return choice;
  }
  if (IsShelf(unit)) return Number(value * ShelfStep(effect, unit, block));
  if (unit.unit == "slider step") {
    // Without a matching Range field this falls through to the plain integer, since the unit's
    // step is 0.
    if (const auto text = SliderStepReadout(effect, field, block)) return *text;
  }
  if (unit.step > 0) return Number(value * unit.step);
  return std::to_string(value);
}

std::optional<Quantity> ParseQuantity(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  std::size_t used = 0;
  const bool negative = text.starts_with('-');
  // The sign is split off so from_chars, in fixed format, sees only digits, and so "-inf" can be
  // recognised.
  const std::string_view unsignedText = text.substr(negative || text.starts_with('+') ? 1 : 0);
  if (unsignedText.empty()) return std::nullopt;
  std::string lowered;
  for (const char c : unsignedText) {
    lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // Only three letters are consumed, so "infinity" leaves "inity" as the unit and fails, while
  // "-inf dB" parses.
  if (lowered.starts_with("inf")) {
    value = std::numeric_limits<double>::infinity();
    used = 3;
  } else {
    if (!std::isdigit(static_cast<unsigned char>(unsignedText[0])) && unsignedText[0] != '.') {
      return std::nullopt;
    }
    const auto [end, error] =
        std::from_chars(unsignedText.data(), unsignedText.data() + unsignedText.size(), value,
                        std::chars_format::fixed);
    if (error != std::errc() || end == unsignedText.data()) return std::nullopt;
    // used counts characters of unsignedText, which lowered mirrors one for one, so it marks where
    // the unit begins in lowered.
    used = static_cast<std::size_t>(end - unsignedText.data());
  }
  std::string_view unit = std::string_view(lowered).substr(used);
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  for (const UnitName& name : kTyped) {
    if (unit == name.typed) {
      // E.g. "-2.5 kHz" gives 2.5 with unit "khz", hence -2500 in Hz.
      return Quantity{(negative ? -value : value) * name.factor, name.symbol};
    }
  }
  // An empty suffix matches no entry either, so a bare number never parses.
  return std::nullopt;
}

ResolveError ResolveQuantity(const EffectDescriptor& effect, std::size_t field,
                             const std::int32_t* block, const Quantity& quantity,
                             ResolvedValue& out) {
  const FieldSpec& spec = effect.fields[field];
  const FieldUnit& unit = UnitOfField(spec);
  // Switches and unknown units have an empty symbol and resolve to kNoUnit.
  if (unit.symbol[0] == '\0') return ResolveError::kNoUnit;
  if (quantity.symbol != unit.symbol) return ResolveError::kWrongUnit;

  // A copy of the block lets each candidate be read with the other fields as they are, without
  // touching the caller's block.
  std::vector<std::int32_t> values(block, block + effect.fields.size());
  const double step = IsShelf(unit) ? ShelfStep(effect, unit, block) : unit.step;
  const double target = quantity.value;
  // The stored value the quantity names where the step is fixed.
  const double estimate = step > 0 && std::isfinite(target) ? target / step : 0.0;

  bool found = false;
  double bestDistance = 0;
  double bestTie = 0;
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
  // Every stored value in the range is read, so the cost grows with the range; v is 64-bit, so the
  // loop still ends when maximum is the int32 limit.
  for (std::int64_t v = spec.minimum; v <= spec.maximum; ++v) {
    values[field] = static_cast<std::int32_t>(v);
    const std::optional<double> readout =
        ReadoutNumber(FieldReadout(effect, field, values.data()));
    if (!readout) continue;
    // Infinite readouts, such as -Inf for silence, are kept out of the range ends but can still
    // match an infinite target exactly.
    if (std::isfinite(*readout)) {
      if (*readout < lowest) out.lowestStored = static_cast<std::int32_t>(v);
      if (*readout > highest) out.highestStored = static_cast<std::int32_t>(v);
      lowest = std::min(lowest, *readout);
      highest = std::max(highest, *readout);
    }
    // Equal infinities would subtract to NaN, so an exact match is taken as distance 0 first.
    const double distance = *readout == target ? 0.0 : std::fabs(*readout - target);
    // Readouts truncate toward zero, so where the step is not fixed the
    // value nearest zero is the one that reads exactly so.
    const double tie = std::fabs(static_cast<double>(v) - estimate);
    if (!found || distance < bestDistance || (distance == bestDistance && tie < bestTie)) {
      found = true;
      bestDistance = distance;
      bestTie = tie;
      out.stored = static_cast<std::int32_t>(v);
    }
  }
  // No value in the range had a numeric readout.
  if (!found) return ResolveError::kNoUnit;
  // Set only when nothing read exactly and the target lies beyond every finite readout; e.g. +30
  // dB on a field reading -20 to +20 picks the +20 value and sets it.
  out.outOfRange = bestDistance != 0 && (target < lowest || target > highest);
  return ResolveError::kNone;
}

}  // namespace velmora
