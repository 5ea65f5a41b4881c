// Control values in the panels' units: what a stored integer reads as, and
// which stored integer a host's value becomes.
#include "lv2/field_scale.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "effects/registry.h"

namespace velmora::lv2 {
namespace {

// A small effect of the test's own: a level with a word at its floor, a
// read-out that truncates, a time that reads through its range, a switch, a
// selector and a field the panel shows no text for.
std::string Level(const std::int32_t* b) {
  if (b[0] <= -100) return "-Inf.";
  char t[16];
  std::snprintf(t, sizeof t, "%.1f", b[0] * 0.1);
  return t;
}
std::string Truncated(const std::int32_t* b) { return std::to_string(b[1] / 10); }
std::string Time(const std::int32_t* b) { return std::to_string(b[2] * (b[3] + 1)); }
std::string Range(const std::int32_t* b) {
  char t[16];
  std::snprintf(t, sizeof t, "x%d", b[3] + 1);
  return t;
}
std::string OnOff(const std::int32_t* b) { return b[4] ? "on" : "off"; }

constexpr std::array<FieldSpec, 6> kFields = {{
    {"OutputLevel", -100, 60, -20, "0.1 dB", Level},
    {"Amount", -500, 500, 0, "%", Truncated},
    {"DelayTime", 1, 1000, 100, "ms", Time},
    {"TimeRange", 0, 2, 0, "x1/x2/x3", Range},
    {"Bypass", 0, 1, 0, "flag", OnOff},
    {"Spare", 0, 100, 7, "", nullptr},
}};
constexpr std::array<std::int32_t, 6> kDefault = {-30, 0, 100, 0, 0, 7};
constexpr std::array<Program, 1> kPrograms = {{{"(Default)", kDefault}}};
constexpr std::array<std::int32_t, 1> kLengths = {44};
const EffectDescriptor kEffect = {"test", "Test", kFields, kPrograms, Guid{},
                                  ChannelRule::kSameAsInput, kLengths, nullptr};

TEST(FieldScale, ALevelReadsInDecibelsWithItsWordOneStepBelow) {
  const FieldScale level(kEffect, 0);
  EXPECT_EQ(level.Kind(), PortKind::kReal);
  EXPECT_EQ(level.ContextField(), -1);
  EXPECT_DOUBLE_EQ(level.ValueOf(-35, 0), -3.5);
  EXPECT_DOUBLE_EQ(level.ValueOf(-100, 0), -10.0);
  EXPECT_DOUBLE_EQ(level.Minimum(), -10.0);
  EXPECT_DOUBLE_EQ(level.Maximum(), 6.0);
  ASSERT_EQ(level.ScalePoints().size(), 1u);
  EXPECT_EQ(level.ScalePoints()[0].label, "-Inf.");
  EXPECT_FLOAT_EQ(static_cast<float>(level.ScalePoints()[0].value), -10.0f);

  EXPECT_EQ(level.StoredFor(-3.5, 0, 0), -35);
  EXPECT_EQ(level.StoredFor(-3.54, 0, 0), -35);   // the nearest read-out
  EXPECT_EQ(level.StoredFor(-3.56, 0, 0), -36);
  EXPECT_EQ(level.StoredFor(-99.0, 0, 0), -100);  // beyond the ends: the ends
  EXPECT_EQ(level.StoredFor(99.0, 0, 0), 60);
  EXPECT_EQ(level.StoredFor(-10.0, 0, 0), -100);
}

TEST(FieldScale, AValueThatIsNoNumberLeavesTheSettingAsItIs) {
  const FieldScale level(kEffect, 0);
  EXPECT_EQ(level.StoredFor(std::numeric_limits<double>::quiet_NaN(), 0, -12), -12);
  EXPECT_EQ(level.StoredFor(std::numeric_limits<double>::infinity(), 0, 40), 40);
}

TEST(FieldScale, AmongEqualReadOutsTheCurrentOneStaysElseTheOneNearestZero) {
  const FieldScale amount(kEffect, 1);
  EXPECT_EQ(amount.Kind(), PortKind::kInteger);
  EXPECT_DOUBLE_EQ(amount.ValueOf(129, 0), 12.0);
  EXPECT_EQ(amount.StoredFor(12.0, 0, 0), 120);
  EXPECT_EQ(amount.StoredFor(-12.0, 0, 0), -120);
  EXPECT_EQ(amount.StoredFor(12.0, 0, 125), 125);  // already reads 12
  EXPECT_EQ(amount.StoredFor(12.4, 0, 125), 125);
  EXPECT_EQ(amount.StoredFor(13.0, 0, 125), 130);
  // 0 reads for -9..9: the stored zero.
  EXPECT_EQ(amount.StoredFor(0.3, 0, 50), 0);
}

TEST(FieldScale, AReadOutThatDependsOnAnotherFieldKeepsATablePerSetting) {
  const FieldScale time(kEffect, 2);
  ASSERT_EQ(time.ContextField(), 3);
  EXPECT_DOUBLE_EQ(time.ValueOf(100, 0), 100.0);
  EXPECT_DOUBLE_EQ(time.ValueOf(100, 2), 300.0);
  EXPECT_DOUBLE_EQ(time.Minimum(), 1.0);
  EXPECT_DOUBLE_EQ(time.Maximum(), 3000.0);
  EXPECT_EQ(time.StoredFor(300.0, 0, 1), 300);
  EXPECT_EQ(time.StoredFor(300.0, 2, 1), 100);
  EXPECT_EQ(time.StoredFor(301.0, 2, 1), 100);  // 300 is nearer than 303
  EXPECT_EQ(time.StoredFor(2500.0, 0, 1), 1000);
}

TEST(FieldScale, SwitchesSelectorsAndFieldsWithoutTextHoldTheStoredInteger) {
  const FieldScale range(kEffect, 3);
  EXPECT_EQ(range.Kind(), PortKind::kEnumeration);
  ASSERT_EQ(range.ScalePoints().size(), 3u);
  EXPECT_EQ(range.ScalePoints()[2].label, "x3");
  EXPECT_DOUBLE_EQ(range.ScalePoints()[2].value, 2.0);
  EXPECT_EQ(range.StoredFor(1.4, 0, 0), 1);
  EXPECT_EQ(range.StoredFor(7.0, 0, 0), 2);

  const FieldScale bypass(kEffect, 4);
  EXPECT_EQ(bypass.Kind(), PortKind::kToggle);
  EXPECT_EQ(bypass.StoredFor(1.0, 0, 0), 1);
  EXPECT_EQ(bypass.StoredFor(0.0, 0, 1), 0);

  const FieldScale spare(kEffect, 5);
  EXPECT_EQ(spare.Kind(), PortKind::kInteger);
  EXPECT_DOUBLE_EQ(spare.ValueOf(42, 0), 42.0);
  EXPECT_EQ(spare.StoredFor(41.6, 0, 0), 42);
}

TEST(FieldScale, LabelsAndUnitsReadAsAPersonReadsThem) {
  EXPECT_EQ(LabelOf("LeftTime"), "Left time");
  EXPECT_EQ(LabelOf("Band1Gain"), "Band 1 gain");
  EXPECT_EQ(LabelOf("Mix"), "Mix");
  EXPECT_EQ(UnitOf(kFields[0]), "units:db");
  EXPECT_EQ(UnitOf(kFields[1]), "units:pc");
  EXPECT_EQ(UnitOf(kFields[2]), "units:ms");
  EXPECT_EQ(UnitOf(kFields[3]), "");
}

TEST(FieldScale, DefaultsComeFromTheFirstProgramClamped) {
  const std::vector<std::int32_t> block = DefaultBlock(kEffect);
  EXPECT_EQ(block[0], -30);
  EXPECT_EQ(block[5], 7);
}

// Every setting of every field of every effect, in every context: its
// read-out maps back to a setting that reads the same, and to the setting
// itself while it is the current one. A host showing a value and sending it
// back never moves a setting.
TEST(FieldScale, EveryReadOutOfEveryEffectMapsBackToItself) {
  for (const PluginRecord* plugin : AllEffects()) {
    const EffectDescriptor& effect = plugin->descriptor;
    const auto scales = ScalesOf(effect);
    ASSERT_EQ(scales.size(), effect.FieldCount());
    for (std::size_t f = 0; f < scales.size(); ++f) {
      const FieldScale& scale = scales[f];
      SCOPED_TRACE(std::string(effect.name) + " " + effect.fields[f].name);
      std::int32_t cLow = 0;
      std::int32_t cHigh = 0;
      if (scale.ContextField() >= 0) {
        cLow = effect.fields[static_cast<std::size_t>(scale.ContextField())].minimum;
        cHigh = effect.fields[static_cast<std::size_t>(scale.ContextField())].maximum;
      }
      for (std::int32_t c = cLow; c <= cHigh; ++c) {
        for (std::int32_t s = effect.fields[f].minimum; s <= effect.fields[f].maximum; ++s) {
          const double v = scale.ValueOf(s, c);
          ASSERT_GE(v, scale.Minimum());
          ASSERT_LE(v, scale.Maximum());
          ASSERT_EQ(scale.StoredFor(v, c, s), s);
          const std::int32_t fresh = scale.StoredFor(v, c, effect.fields[f].minimum - 1);
          ASSERT_EQ(scale.ValueOf(fresh, c), v) << s;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora::lv2
