/*
 * Turns each effect field's stored integers into LV2 control values by rendering the read-out of
 * every stored value and parsing its leading number. The constructor probes for one small field
 * whose value changes this field's read-out. Build then renders one table per value of that
 * context field and picks the port kind. ValueOf indexes the table for the context, and StoredFor
 * binary-searches the table's value order for the nearest read-out. ScalesOf builds each effect's
 * scales once under a lock and keeps them for the life of the process, so the spans it returns
 * stay valid.
 */
#include "field_scale.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "shell/field_units.h"

namespace velmora::lv2 {

namespace {

// A selector has at most this many settings; a field with more is a number.
constexpr std::int64_t kMaxSelectorValues = 16;

// Accepts text only when, after leading spaces, it starts with a digit, or with a sign or point
// followed by a digit. So " -12.5 dB" gives -12.5, while "-Inf." or "Off" gives no number, even
// though strtod alone would read "inf".
std::optional<double> NumberIn(const std::string& text) {
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  if (!(std::isdigit(static_cast<unsigned char>(*begin)) ||
        ((*begin == '-' || *begin == '+' || *begin == '.') &&
         std::isdigit(static_cast<unsigned char>(begin[1]))))) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  // strtod stops at the first character that is not part of a number, so trailing units are
  // ignored; an overflowing or infinite result counts as no number.
  if (end == begin || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

// The block has at least one element, even for an effect with no fields.
std::vector<std::int32_t> DefaultBlock(const EffectDescriptor& effect) {
  std::vector<std::int32_t> block(std::max<std::size_t>(effect.FieldCount(), 1), 0);
  const std::span<const std::int32_t> program =
      effect.programs.empty() ? std::span<const std::int32_t>{} : effect.programs[0].values;
  for (std::size_t i = 0; i < effect.FieldCount(); ++i) {
    // Fields past the program's length take their defaults; for example, a 3-value program on 5
    // fields takes fields 3 and 4 from their defaults. Either value is clamped to the field's
    // range.
    block[i] = effect.Clamp(i, i < program.size() ? program[i] : effect.fields[i].defaultValue);
  }
  return block;
}

FieldScale::FieldScale(const EffectDescriptor& effect, std::size_t field)
    : field_(field), low_(effect.fields[field].minimum), high_(effect.fields[field].maximum) {
  // The probe below tries this field at its minimum, its maximum, its midpoint and its default. At
  // each of these it sweeps every value of every other field with at most 16 settings. The first
  // field that alters the read-out becomes context_, and every loop stops there, so at most one
  // context is kept.
  std::vector<std::int32_t> block = DefaultBlock(effect);
  {
    // A read-out that changes with a small field beside it depends on it.
    const std::int32_t samples[] = {low_, high_, (low_ + high_) / 2, block[field]};
    for (std::size_t j = 0; j < effect.FieldCount() && context_ < 0; ++j) {
      const FieldSpec& other = effect.fields[j];
      if (j == field || std::int64_t{other.maximum} - other.minimum >= kMaxSelectorValues) continue;
      for (const std::int32_t s : samples) {
        std::vector<std::int32_t> probe = block;
        probe[field] = s;
        const std::string base = FieldReadout(effect, field, probe.data());
        for (std::int32_t v = other.minimum; v <= other.maximum && context_ < 0; ++v) {
          probe[j] = v;
          if (FieldReadout(effect, field, probe.data()) != base) context_ = static_cast<int>(j);
        }
        if (context_ >= 0) break;
      }
    }
  }
  // Build receives the default block by value and overwrites the context and this field in it as
  // it sweeps.
  Build(effect, std::move(block));
}

void FieldScale::Build(const EffectDescriptor& effect, std::vector<std::int32_t> block) {
  const FieldSpec& spec = effect.fields[field_];
  // Computed in 64 bits so that a range spanning all of int32 cannot wrap before the cast.
  const std::size_t count = static_cast<std::size_t>(std::int64_t{high_} - low_ + 1);
  const bool small = static_cast<std::int64_t>(count) <= kMaxSelectorValues;
  // With no context, contextLow_ and contextHigh both stay 0, so the sweep below runs once, with
  // the block's own context.
  std::int32_t contextHigh = 0;
  if (context_ >= 0) {
    contextLow_ = effect.fields[static_cast<std::size_t>(context_)].minimum;
    contextHigh = effect.fields[static_cast<std::size_t>(context_)].maximum;
  }

  // The read-outs of every setting, in every context.
  std::vector<std::vector<std::optional<double>>> numbers;
  std::vector<std::vector<std::string>> texts;
  // For example, a 0..10 field that shows "5" at stored 5 keeps this true, while "50 %" at stored
  // 5 parses as 50 and makes it false.
  bool allStoredValues = true;  // each read-out is its own stored integer
  for (std::int32_t c = contextLow_; c <= contextHigh; ++c) {
    if (context_ >= 0) block[static_cast<std::size_t>(context_)] = c;
    auto& n = numbers.emplace_back(count);
    auto& t = texts.emplace_back(count);
    for (std::size_t k = 0; k < count; ++k) {
      const auto stored = static_cast<std::int32_t>(low_ + static_cast<std::int64_t>(k));
      block[field_] = stored;
      t[k] = FieldReadout(effect, field_, block.data());
      n[k] = NumberIn(t[k]);
      if (!n[k] || *n[k] != stored) allStoredValues = false;
    }
  }

  const std::string_view unit = spec.unit != nullptr ? spec.unit : "";
  // A 0..1 field with unit "flag" is a toggle. A field with at most 16 settings whose read-outs
  // are not all their own stored integers is a selector. Everything else is numeric, refined
  // below.
  if (unit == "flag" && low_ == 0 && high_ == 1) {
    kind_ = PortKind::kToggle;
  } else if (small && !allStoredValues) {
    kind_ = PortKind::kEnumeration;
  } else {
    kind_ = PortKind::kInteger;
  }

  // The value as the stored integer itself, in one table.
  const auto storedIntegers = [&] {
    Table table;
    for (std::size_t k = 0; k < count; ++k) {
      const auto stored = static_cast<std::int32_t>(low_ + static_cast<std::int64_t>(k));
      table.values.push_back(static_cast<float>(stored));
      table.ordered.push_back(stored);
    }
    tables_.assign(1, std::move(table));
    minimum_ = low_;
    maximum_ = high_;
    context_ = -1;
  };
  // Toggles, selectors, and numbers whose read-outs already equal their stored values need no
  // table of read-outs.
  if (kind_ != PortKind::kInteger || allStoredValues) {
    // A selector's values are named by the read-out of its first context.
    storedIntegers();
    if (kind_ == PortKind::kEnumeration) {
      for (std::size_t k = 0; k < count; ++k) points_.push_back({double(low_) + double(k), texts[0][k]});
    }
    return;
  }

  // A number with words at its ends (-Inf.) takes the value its neighbours
  // lead to; words anywhere else leave the field as its stored integers.
  bool integral = true;
  // Set to opposite extremes so that the first value of the first table sets both bounds.
  minimum_ = HUGE_VAL;
  maximum_ = -HUGE_VAL;
  for (std::size_t c = 0; c < numbers.size(); ++c) {
    auto& n = numbers[c];
    // first and last bracket the run of read-outs that parse as numbers; entries before first, or
    // from last onward, are words.
    std::size_t first = 0;
    while (first < count && !n[first]) ++first;
    std::size_t last = count;
    while (last > first && !n[last - 1]) --last;
    const bool wordsInside = std::any_of(n.begin() + static_cast<std::ptrdiff_t>(first),
                                         n.begin() + static_cast<std::ptrdiff_t>(last),
                                         [](const auto& v) { return !v.has_value(); });
    // Fewer than two numbers, or a word between numbers, in any context makes the whole field
    // plain stored integers. storedIntegers replaces any tables already built, and points_ is
    // emptied.
    if (last - first < 2 || wordsInside) {
      points_.clear();
      kind_ = PortKind::kInteger;
      storedIntegers();
      return;
    }
    // Words take the value one read-out step beyond the last number.
    const auto stepFrom = [&](std::size_t from, std::ptrdiff_t direction) {
      for (auto k = static_cast<std::ptrdiff_t>(from); k >= static_cast<std::ptrdiff_t>(first) &&
                                                       k < static_cast<std::ptrdiff_t>(last);
           k += direction) {
        if (*n[static_cast<std::size_t>(k)] != *n[from]) return *n[static_cast<std::size_t>(k)] - *n[from];
      }
      return 0.0;
    };
    const double lowWord = *n[first] - stepFrom(first, 1);
    const double highWord = *n[last - 1] - stepFrom(last - 1, -1);
    for (std::size_t k = 0; k < first; ++k) {
      n[k] = lowWord;
      // Only the word next to the numbers, and only in the first context, becomes a scale point;
      // the words beyond it share its value.
      if (c == 0 && k + 1 == first) points_.push_back({lowWord, texts[c][k]});
    }
    for (std::size_t k = last; k < count; ++k) {
      n[k] = highWord;
      if (c == 0 && k == last) points_.push_back({highWord, texts[c][k]});
    }
    Table table;
    table.values.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      const double v = *n[k];
      table.values[k] = static_cast<float>(v);
      // integral stays true only when every value in every context table is whole, and that
      // decides between kInteger and kReal at the end.
      integral = integral && v == std::floor(v);
      // The bounds are taken from the float-rounded values, so they match what the table returns.
      minimum_ = std::min(minimum_, static_cast<double>(table.values[k]));
      maximum_ = std::max(maximum_, static_cast<double>(table.values[k]));
      table.ordered.push_back(static_cast<std::int32_t>(low_ + static_cast<std::int64_t>(k)));
    }
    // Orders stored integers by value, and equal values by smaller magnitude. ordered starts
    // ascending and the sort is stable, so stored -3 and 3 with equal values keep -3 first.
    // StoredFor's second search relies on this order.
    std::stable_sort(table.ordered.begin(), table.ordered.end(),
                     [&](std::int32_t a, std::int32_t b) {
                       const float va = table.values[static_cast<std::size_t>(a - low_)];
                       const float vb = table.values[static_cast<std::size_t>(b - low_)];
                       if (va != vb) return va < vb;
                       return std::llabs(a) < std::llabs(b);
                     });
    tables_.push_back(std::move(table));
  }
  kind_ = integral ? PortKind::kInteger : PortKind::kReal;
}

// A single table means no context, or a scale that collapsed to stored integers. Otherwise the
// context's stored value indexes from contextLow_, clamped to the tables: with contextLow_ 0 and 3
// tables, context 5 uses table 2 and context -1 uses table 0.
const FieldScale::Table& FieldScale::TableFor(std::int32_t context) const {
  if (tables_.size() == 1) return tables_[0];
  const std::int64_t index = std::clamp<std::int64_t>(
      std::int64_t{context} - contextLow_, 0, static_cast<std::int64_t>(tables_.size()) - 1);
  return tables_[static_cast<std::size_t>(index)];
}

double FieldScale::ValueOf(std::int32_t stored, std::int32_t context) const {
  const Table& table = TableFor(context);
  // Out-of-range stored values read as the nearest end of the range.
  const std::int32_t s = std::clamp(stored, low_, high_);
  return table.values[static_cast<std::size_t>(s - low_)];
}

// lower_bound finds the first entry whose value is at least the request, and the nearer of it and
// its predecessor wins, with ties going below. For values 0, 0.5 and 1 at stored 0..2, a request
// of 0.7 is 0.2 from 0.5 and 0.3 from 1, so the result is stored 1. Only searches are done here,
// with no allocation.
std::int32_t FieldScale::StoredFor(double value, std::int32_t context,
                                   std::int32_t current) const {
  if (!std::isfinite(value)) {
    // A host that sends no number leaves the setting as it is.
    return std::clamp(current, low_, high_);
  }
  const Table& table = TableFor(context);
  const auto valueAt = [&](std::int32_t stored) {
    return static_cast<double>(table.values[static_cast<std::size_t>(stored - low_)]);
  };
  const auto it = std::lower_bound(table.ordered.begin(), table.ordered.end(), value,
                                   [&](std::int32_t s, double v) { return valueAt(s) < v; });
  double nearest;
  // A request above every value maps to the largest value, and one below every value maps to the
  // smallest.
  if (it == table.ordered.end()) {
    nearest = valueAt(table.ordered.back());
  } else if (it == table.ordered.begin()) {
    nearest = valueAt(*it);
  } else {
    const double above = valueAt(*it);
    const double below = valueAt(*(it - 1));
    nearest = (value - below) <= (above - value) ? below : above;
  }
  // Keeping current when it already shows the nearest value stops a steady host value from jumping
  // between stored integers with equal read-outs.
  if (current >= low_ && current <= high_ && valueAt(current) == nearest) return current;
  // Otherwise this picks the first entry with that value, which the ordering makes the one nearest
  // zero.
  const auto first = std::lower_bound(table.ordered.begin(), table.ordered.end(), nearest,
                                      [&](std::int32_t s, double v) { return valueAt(s) < v; });
  return *first;
}

// Puts a space before an uppercase letter that follows a non-uppercase one, and at each boundary
// between digits and non-digits. An uppercase letter is lowered only when neither neighbour is
// uppercase, so "InputGain" gives "Input gain" while "LFODepth" stays unchanged. An empty name
// gives an empty label.
std::string LabelOf(const char* fieldName) {
  std::string label;
  const std::string_view name = fieldName;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    const bool prevDigit = i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1])) != 0;
    const bool prevUpper = i > 0 && std::isupper(static_cast<unsigned char>(name[i - 1])) != 0;
    if (i > 0 && ((upper && !prevUpper) || (digit && !prevDigit) || (!digit && prevDigit))) {
      label += ' ';
    }
    label += i == 0 ? c
                    : (upper && !(i + 1 < name.size() &&
                                  std::isupper(static_cast<unsigned char>(name[i + 1]))) &&
                               !prevUpper
                           ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                           : c);
  }
  return label;
}

// Maps the field's unit symbol to an LV2 unit name. A field whose unit text is "0.01 : 1" gets the
// velmora ratio unit, and anything else gets none.
std::string UnitOf(const FieldSpec& field) {
  const FieldUnit& unit = UnitOfField(field);
  const std::string_view symbol = unit.symbol;
  if (symbol == "dB") return "units:db";
  if (symbol == "%") return "units:pc";
  if (symbol == "ms") return "units:ms";
  if (symbol == "Hz") return "units:hz";
  if (symbol == "octaves") return "units:oct";
  if (unit.unit == "0.01 : 1") return "velmora:ratio";
  return "";
}

// Keyed by the descriptor's address, so each descriptor object has its scales built once, on first
// use. Nothing is ever erased, which keeps the returned spans valid. The lock covers the build, so
// two first calls for the same effect do not both build.
std::span<const FieldScale> ScalesOf(const EffectDescriptor& effect) {
  static std::mutex lock;
  static std::map<const EffectDescriptor*, std::unique_ptr<std::vector<FieldScale>>> made;
  std::lock_guard guard(lock);
  auto& scales = made[&effect];
  if (!scales) {
    scales = std::make_unique<std::vector<FieldScale>>();
    for (std::size_t i = 0; i < effect.FieldCount(); ++i) scales->emplace_back(effect, i);
  }
  return *scales;
}

}  // namespace velmora::lv2
