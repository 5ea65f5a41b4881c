/*
 * Describes Echorin to the shell: each field's name, range, default, unit and text form, two
 * programs, the record lengths it accepts and how its oldest record is upgraded, all gathered in
 * kDescriptor. The text forms read the whole parameter block by field index, and the two time
 * forms pass both a raw time and its range to EffectiveTime. SplitOldTime turns an absolute time
 * into a raw time and a range, using the factors 3, 1.5 and 1 that EnterTime also uses.
 */
#include "echorin_descriptor.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "delay_engine.h"
#include "echorin_fields.h"
#include "echorin_plugin.h"

namespace velmora::echorin {

namespace {

// Levels at or below this many tenths of a dB read as -Inf. It is also the bottom of Mix and of
// both delay levels.
constexpr std::int32_t kLevelFloor = -600;
// This lies below Gain's minimum of -200, so a gain inside its range never reads -Inf.
constexpr std::int32_t kGainFloor = -960;

std::string Decimal(std::int32_t v) { return std::to_string(v); }

std::string MixText(const std::int32_t* b) { return LevelText(b[kMix], kLevelFloor); }
std::string LeftLevelText(const std::int32_t* b) {
  return LevelText(b[kLeftDelayLevel], kLevelFloor);
}
std::string RightLevelText(const std::int32_t* b) {
  return LevelText(b[kRightDelayLevel], kLevelFloor);
}
std::string LeftTimeText(const std::int32_t* b) { return TimeText(b[kLeftTime], b[kLeftRange]); }
std::string RightTimeText(const std::int32_t* b) {
  return TimeText(b[kRightTime], b[kRightRange]);
}
std::string LeftSpinText(const std::int32_t* b) { return Decimal(b[kLeftSpin]); }
std::string RightSpinText(const std::int32_t* b) { return Decimal(b[kRightSpin]); }
std::string GainText(const std::int32_t* b) { return LevelText(b[kGain], kGainFloor); }
// Any value outside 0 to 2 reads as x3.
std::string RangeText(std::int32_t range) {
  constexpr const char* kRanges[] = {"x1", "x2", "x3"};
  return range >= 0 && range <= 2 ? kRanges[range] : "x3";
}
std::string LeftRangeText(const std::int32_t* b) { return RangeText(b[kLeftRange]); }
std::string RightRangeText(const std::int32_t* b) { return RangeText(b[kRightRange]); }
std::string BypassText(const std::int32_t* b) { return b[kBypass] ? "on" : "off"; }

// Each row holds a name, minimum, maximum, default, unit and text form, and fields without a text
// form pass nullptr. The rows follow the Field enum's order, and their defaults equal kDefault.
constexpr std::array<FieldSpec, kFieldCount> kFields = {{
    {"Mix", -600, 0, 0, "0.1 dB", MixText},
    {"LeftDelayLevel", -600, 0, -136, "0.1 dB", LeftLevelText},
    {"RightDelayLevel", -600, 0, -136, "0.1 dB", RightLevelText},
    {"LeftTime", 1, 15000, 14520, "raw time", LeftTimeText},
    {"RightTime", 1, 15000, 14520, "raw time", RightTimeText},
    {"LeftSpin", 0, 100, 30, "%", LeftSpinText},
    {"RightSpin", 0, 100, 30, "%", RightSpinText},
    {"LeftTone", 1, 100, 100, "%", nullptr},
    {"RightTone", 1, 100, 100, "%", nullptr},
    {"Gain", -200, 200, -15, "0.1 dB", GainText},
    {"LeftRange", 0, 2, 0, "x1/x2/x3", LeftRangeText},
    {"RightRange", 0, 2, 0, "x1/x2/x3", RightRangeText},
    {"Spare", 0, 100, 0, "", nullptr},
    {"Bypass", 0, 1, 0, "flag", BypassText},
}};

constexpr std::array<std::int32_t, kFieldCount> kDefault = {
    0, -136, -136, 14520, 14520, 30, 30, 100, 100, -15, 0, 0, 0, 0};
// Range 1 with raw time 15000 is what EnterTime gives for 1000 ms typed at range 1: 1000 × 1.5 ×
// 10 = 15000.
constexpr std::array<std::int32_t, kFieldCount> kOneSecond = {
    0, -136, -136, 15000, 15000, 30, 30, 100, 100, -15, 1, 1, 0, 0};

constexpr std::array<Program, 2> kPrograms = {{
    {"(Default)", kDefault},
    {"1 second delay", kOneSecond},
}};

constexpr std::array<std::int32_t, 4> kRecordLengths = {60, 68, 72, 76};

// Records of 60 bytes kept the two times as absolute times and had no
// ranges; the other short versions only lack trailing fields, which stay 0.
void UpgradeRecord(std::int32_t length, std::int32_t* block) {
  if (length != 60) return;
  SplitOldTime(block[kLeftTime], &block[kLeftTime], &block[kLeftRange]);
  SplitOldTime(block[kRightTime], &block[kRightTime], &block[kRightRange]);
}

const EffectDescriptor kDescriptor = {
    "echorin",           "Velmora Echorin", kFields,        kPrograms,
    kParametersInterface,      ChannelRule::kAlwaysStereo,        kRecordLengths,
    UpgradeRecord,
};

}  // namespace

const EffectDescriptor& Descriptor() { return kDescriptor; }

std::string LevelText(std::int32_t tenthsDb, std::int32_t threshold) {
  // The sign is printed apart from the magnitude so that values between -10 and 0 keep it: -5
  // gives -0.5 and -136 gives -13.6.
  if (tenthsDb <= threshold) return "-Inf.";
  const unsigned magnitude = static_cast<unsigned>(std::abs(tenthsDb));
  char text[32];
  std::snprintf(text, sizeof text, "%s%u.%u", tenthsDb < 0 ? "-" : "", magnitude / 10,
                magnitude % 10);
  return text;
}

std::string TimeText(std::int32_t rawTime, std::int32_t range) {
  const std::int32_t e = EffectiveTime(rawTime, range);
  char text[32];
  // Values above 9999 print as the whole number e / 10, so 14520 gives 1452. Smaller values keep
  // one decimal, so 500 gives 50.0.
  if (e > 9999) {
    std::snprintf(text, sizeof text, "%d", e / 10);
  } else {
    std::snprintf(text, sizeof text, "%.1f", e * 0.1);
  }
  return text;
}

void SplitOldTime(std::int32_t effective, std::int32_t* rawTime, std::int32_t* range) {
  // Each product stays within the time field's maximum of 15000, because 5000 × 3 and 10000 × 1.5
  // both give 15000. For example, 7000 gives raw 10500 at range 1, and anything above 10000 keeps
  // its value at range 2.
  if (effective <= 5000) {
    // A damaged record may hold any value; keep the product in range, the
    // field's clamp decides the rest.
    *rawTime = effective > 0 ? effective * 3 : effective;
    *range = 0;
  } else if (effective <= 10000) {
    *rawTime = (effective * 3) / 2;
    *range = 1;
  } else {
    *rawTime = effective;
    *range = 2;
  }
}

}  // namespace velmora::echorin
