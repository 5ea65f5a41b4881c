// Values with units against the effects' own field tables: each maps to the
// stored integer whose readout reads it, with the rest of the block as it
// is, and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "shell/field_units.h"

namespace velmora {
namespace {

const EffectDescriptor& Effect(std::string_view name) {
  const PluginRecord* plugin = FindEffect(name);
  EXPECT_NE(plugin, nullptr) << name;
  return plugin->descriptor;
}

std::vector<std::int32_t> Defaults(const EffectDescriptor& effect) {
  std::vector<std::int32_t> block;
  for (const FieldSpec& f : effect.fields) block.push_back(f.defaultValue);
  return block;
}

std::size_t Field(const EffectDescriptor& effect, std::string_view name) {
  const int index = effect.FindField(name);
  EXPECT_GE(index, 0) << name;
  return static_cast<std::size_t>(index);
}

// The stored value for text on field, or the error.
struct Outcome {
  ResolveError error = ResolveError::kNone;
  std::int32_t stored = 0;
  bool outOfRange = false;
};

Outcome Resolve(const EffectDescriptor& effect, std::vector<std::int32_t> block,
                std::string_view fieldName, std::string_view text) {
  const std::optional<Quantity> quantity = ParseQuantity(text);
  EXPECT_TRUE(quantity.has_value()) << text;
  ResolvedValue resolved;
  Outcome outcome;
  outcome.error = ResolveQuantity(effect, Field(effect, fieldName), block.data(), *quantity,
                                  resolved);
  outcome.stored = resolved.stored;
  outcome.outOfRange = resolved.outOfRange;
  return outcome;
}

TEST(FieldUnits, QuantitiesReadInEveryUnitSpelling) {
  const auto q = [](std::string_view text) { return ParseQuantity(text); };
  EXPECT_EQ(q("250ms"), (Quantity{250, "ms"}));
  EXPECT_EQ(q("0.25s"), (Quantity{250, "ms"}));
  EXPECT_EQ(q("2.5kHz"), (Quantity{2500, "Hz"}));
  EXPECT_EQ(q("2.5 KHZ"), (Quantity{2500, "Hz"}));
  EXPECT_EQ(q("-6dB"), (Quantity{-6, "dB"}));
  EXPECT_EQ(q("+3 db"), (Quantity{3, "dB"}));
  EXPECT_EQ(q("50%"), (Quantity{50, "%"}));
  EXPECT_EQ(q("1.5oct"), (Quantity{1.5, "octaves"}));
  EXPECT_EQ(q("-inf dB"), (Quantity{-std::numeric_limits<double>::infinity(), "dB"}));
  for (const char* bad : {"", "ms", "12", "12 parsecs", "1e3Hz", "--6dB", "6 d B", "nan dB"}) {
    EXPECT_FALSE(q(bad).has_value()) << bad;
  }
}

TEST(FieldUnits, LevelsAndTimesMapToTheValueTheReadoutShows) {
  const EffectDescriptor& echorin = Effect("echorin");
  std::vector<std::int32_t> block = Defaults(echorin);
  EXPECT_EQ(Resolve(echorin, block, "Mix", "-6dB").stored, -60);
  EXPECT_EQ(Resolve(echorin, block, "Gain", "1.56dB").stored, 16);  // nearest 0.1 dB
  // The floor reads -Inf.: silence is typed as such; a level below every
  // other readout is brought to the lowest one, and says so.
  EXPECT_EQ(Resolve(echorin, block, "Mix", "-inf dB").stored, -600);
  EXPECT_FALSE(Resolve(echorin, block, "Mix", "-inf dB").outOfRange);
  const Outcome low = Resolve(echorin, block, "Mix", "-80dB");
  EXPECT_EQ(low.stored, -599);
  EXPECT_TRUE(low.outOfRange);

  // 250 ms at x1 is raw 7500..7502 (raw / 3 tenths): the lowest of them.
  // At x2 (raw * 2 / 3) and x3 (raw) the same time is another raw value.
  EXPECT_EQ(Resolve(echorin, block, "LeftTime", "250ms").stored, 7500);
  block[Field(echorin, "LeftRange")] = 1;
  EXPECT_EQ(Resolve(echorin, block, "LeftTime", "250ms").stored, 3750);
  block[Field(echorin, "LeftRange")] = 2;
  EXPECT_EQ(Resolve(echorin, block, "LeftTime", "0.25s").stored, 2500);
  EXPECT_EQ(Resolve(echorin, block, "RightTime", "250ms").stored, 7500);  // its own range
  const Outcome longest = Resolve(echorin, Defaults(echorin), "LeftTime", "900ms");
  EXPECT_EQ(longest.stored, 15000);
  EXPECT_TRUE(longest.outOfRange);

  // Every value maps to one whose readout is the same text.
  for (const char* name : {"LeftTime", "LeftDelayLevel", "Gain"}) {
    std::vector<std::int32_t> b = Defaults(echorin);
    const std::size_t f = Field(echorin, name);
    for (std::int32_t v = echorin.fields[f].minimum + 1; v <= echorin.fields[f].maximum; v += 37) {
      b[f] = v;
      const std::string shown = FieldReadout(echorin, f, b.data());
      const std::string typed = shown + (std::string_view(name) == "LeftTime" ? "ms" : "dB");
      const Outcome o = Resolve(echorin, b, name, typed);
      ASSERT_EQ(o.error, ResolveError::kNone);
      b[f] = o.stored;
      EXPECT_EQ(FieldReadout(echorin, f, b.data()), shown) << name << ' ' << v;
      EXPECT_FALSE(o.outOfRange);
    }
  }
}

TEST(FieldUnits, FrequenciesGainsAndCompressorFields) {
  const EffectDescriptor& mirellon = Effect("mirellon");
  std::vector<std::int32_t> block = Defaults(mirellon);
  EXPECT_EQ(Resolve(mirellon, block, "Band3Freq", "2.5kHz").stored, 2500);
  EXPECT_EQ(Resolve(mirellon, block, "Band2Width", "1.5oct").stored, 15);
  // A band's gain in dB depends on its range: -6 dB is the whole travel at
  // 6 dB, a quarter of it at 24 dB.
  EXPECT_EQ(Resolve(mirellon, block, "Band3Gain", "-6dB").stored, -240);
  // -120 to -123 all read -3.0 (a quarter step, truncated): the exact one.
  EXPECT_EQ(Resolve(mirellon, block, "Band3Gain", "-3dB").stored, -120);
  EXPECT_EQ(Resolve(mirellon, block, "Band3Gain", "3dB").stored, 120);
  block[Field(mirellon, "Band3Range")] = 3;
  EXPECT_EQ(Resolve(mirellon, block, "Band3Gain", "-6dB").stored, -60);
  block[Field(mirellon, "LowShelfRange")] = 1;
  EXPECT_EQ(Resolve(mirellon, block, "LowShelfGain", "3dB").stored, 60);
  EXPECT_EQ(FieldReadout(mirellon, Field(mirellon, "LowShelfGain"), block.data()), "0.0");
  // A shelf's frequency steps follow its scale switch, the high shelf's in
  // the opposite sense to the low shelf's.
  EXPECT_EQ(Resolve(mirellon, block, "HighShelfFreq", "1.2kHz").stored, 12000);
  EXPECT_EQ(FieldReadout(mirellon, Field(mirellon, "HighShelfFreq"), block.data()), "200");
  block[Field(mirellon, "HighShelfFreqScale")] = 0;
  EXPECT_EQ(Resolve(mirellon, block, "HighShelfFreq", "12kHz").stored, 12000);
  block[Field(mirellon, "LowShelfFreqScale")] = 0;
  EXPECT_EQ(Resolve(mirellon, block, "LowShelfFreq", "25Hz").stored, 250);

  const EffectDescriptor& swirlen = Effect("swirlen");
  EXPECT_EQ(Resolve(swirlen, Defaults(swirlen), "Rate", "0.5Hz").stored, 50);
  const EffectDescriptor& orvane = Effect("orvane");
  EXPECT_EQ(Resolve(orvane, Defaults(orvane), "Threshold", "-6dB").stored, -600);
  EXPECT_EQ(Resolve(orvane, Defaults(orvane), "Threshold", "-6.25dB").stored, -625);
  const EffectDescriptor& tavelin = Effect("tavelin");
  EXPECT_EQ(Resolve(tavelin, Defaults(tavelin), "Release", "250ms").stored, 25000);
  EXPECT_EQ(Resolve(tavelin, Defaults(tavelin), "Attack", "3ms").stored, 300);
}

TEST(FieldUnits, AUnitThatDoesNotFitIsRefusedAndEveryFieldReadsSomething) {
  const EffectDescriptor& echorin = Effect("echorin");
  EXPECT_EQ(Resolve(echorin, Defaults(echorin), "LeftTime", "2kHz").error,
            ResolveError::kWrongUnit);
  EXPECT_EQ(Resolve(echorin, Defaults(echorin), "Mix", "50%").error, ResolveError::kWrongUnit);
  EXPECT_EQ(Resolve(echorin, Defaults(echorin), "Bypass", "1dB").error, ResolveError::kNoUnit);
  const EffectDescriptor& hallmere = Effect("hallmere");
  EXPECT_EQ(Resolve(hallmere, Defaults(hallmere), "Colour", "40%").stored, 40);
  EXPECT_EQ(FieldReadout(hallmere, Field(hallmere, "Colour"), Defaults(hallmere).data()), "80");
  for (const PluginRecord* plugin : AllEffects()) {
    const EffectDescriptor& effect = plugin->descriptor;
    const std::vector<std::int32_t> block = Defaults(effect);
    for (std::size_t f = 0; f < effect.fields.size(); ++f) {
      EXPECT_FALSE(FieldReadout(effect, f, block.data()).empty()) << effect.fields[f].name;
      EXPECT_NE(std::string_view(UnitOfField(effect.fields[f]).words), "")
          << effect.name << ' ' << effect.fields[f].name << " has a unit nobody explains";
    }
  }
}

}  // namespace
}  // namespace velmora
