// Fields in the units a person reads them in: what each stored unit means
// in words, how the panel's readout reads (with a plain readout for fields
// the panel shows none of), and the way back from a value with a unit, such
// as "250ms" or "-6dB", to the stored integer the panel would read so.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "effect_descriptor.h"

namespace velmora {

// What a field's unit string means.
struct FieldUnit {
  std::string_view unit;  // as the field table names it: "0.1 dB", "raw time", ...
  const char* symbol;     // what its readout is in: "dB", "ms", "Hz", "%", "octaves"; "" for none
  double step;            // readout units per stored step where that is fixed, else 0
  const char* words;      // for a person: "dB, stored in 0.1 dB steps"
  const char* choices;    // for a switch: its positions' names, "off|on"; else null
};

// The description of a field's unit; an empty one (no symbol, no words)
// for a unit string the table does not know.
const FieldUnit& UnitOfField(const FieldSpec& field);

// The short explanation of every unit symbol, one line each, for a legend.
std::span<const std::string_view> UnitLegend();

// The panel's readout of field in block, or where the panel shows none,
// the value in its unit ("100", "off", "12 dB").
std::string FieldReadout(const EffectDescriptor& effect, std::size_t field,
                         const std::int32_t* block);

// A number with a unit as typed: "2.5kHz" is 2500 "Hz", "250ms" 250 "ms",
// "0.5s" 500 "ms", "-6 dB" -6 "dB", "-inf dB" minus infinity "dB". Units
// are matched in any letter case. Nothing when the text is not a number
// followed by a known unit.
struct Quantity {
  double value = 0;
  std::string symbol;  // as FieldUnit::symbol names it

  friend bool operator==(const Quantity&, const Quantity&) = default;
};
std::optional<Quantity> ParseQuantity(std::string_view text);

struct ResolvedValue {
  std::int32_t stored = 0;
  // The value lies beyond what the field reads (silence aside); stored is
  // the nearest end.
  bool outOfRange = false;
  // The stored values that read lowest and highest (silence aside).
  std::int32_t lowestStored = 0;
  std::int32_t highestStored = 0;
};

enum class ResolveError { kNone, kWrongUnit, kNoUnit };

// The stored integer for a quantity: among the stored values whose readout
// (with the rest of block as it is) comes nearest the quantity, the one
// nearest the quantity divided by the unit's step, or the one nearest zero where the
// step is not fixed. kWrongUnit when the field is not in that unit, kNoUnit
// when it has none.
ResolveError ResolveQuantity(const EffectDescriptor& effect, std::size_t field,
                             const std::int32_t* block, const Quantity& quantity,
                             ResolvedValue& out);

}  // namespace velmora
