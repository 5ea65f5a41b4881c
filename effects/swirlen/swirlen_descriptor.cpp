/*
 * Describes Swirlen's fourteen parameter fields to the shell: each field's name, range, default,
 * unit and text formatter, one default program, the stored record length and the identifiers. Each
 * formatter takes a whole parameter block and reads only its own field by its Field index. The
 * text helpers at the end are shared, so the panel's readouts and typed entries use the same forms
 * and the same frequency split as these fields.
 */
#include "swirlen_descriptor.h"

#include <array>
#include <cstdio>

#include "swirlen_fields.h"
#include "swirlen_plugin.h"

namespace velmora::swirlen {

namespace {

// Dry and Wet show "-Inf." at their minimum of -600 (-60.0 dB).
constexpr std::int32_t kLevelFloor = -600;
// Below Gain's minimum of -200, so every Gain in range is shown as a number.
constexpr std::int32_t kGainFloor = -960;

// Feedback and frequency are never negative within their ranges, so they are printed unsigned.
std::string Unsigned(std::int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(v));
  return text;
}

std::string OnOff(std::int32_t v) { return v != 0 ? "on" : "off"; }

std::string DryText(const std::int32_t* b) { return SignedTenthsText(b[kDry], kLevelFloor); }
std::string WetText(const std::int32_t* b) { return SignedTenthsText(b[kWet], kLevelFloor); }
std::string GainText(const std::int32_t* b) { return SignedTenthsText(b[kGain], kGainFloor); }
std::string FeedbackText(const std::int32_t* b) { return Unsigned(b[kFeedback]); }
std::string RateFieldText(const std::int32_t* b) { return RateText(b[kRate]); }
std::string DepthFieldText(const std::int32_t* b) { return DepthText(b[kDepth]); }
// Shows the frequency the effect uses: a stored 200 with x10 on shows "2000".
std::string FrequencyText(const std::int32_t* b) {
  return Unsigned(EffectiveFrequency(b[kFrequency], b[kFrequencyX10]));
}
std::string DryInvertText(const std::int32_t* b) { return OnOff(b[kDryInvert]); }
std::string WetInvertText(const std::int32_t* b) { return OnOff(b[kWetInvert]); }
std::string FeedbackInvertText(const std::int32_t* b) { return OnOff(b[kFeedbackInvert]); }
std::string EnhanceText(const std::int32_t* b) { return OnOff(b[kEnhance]); }
std::string Times10Text(const std::int32_t* b) { return OnOff(b[kFrequencyX10]); }
std::string StereoText(const std::int32_t* b) { return b[kStereo] != 0 ? "stereo" : "mono"; }
std::string BypassText(const std::int32_t* b) { return OnOff(b[kBypass]); }

// Entries must follow the Field enum's order, since kFieldCount sizes the array and the formatters
// index the block by Field. The fourth column holds the same values as kDefault.
constexpr std::array<FieldSpec, kFieldCount> kFields = {{
    {"Dry", -600, 0, -10, "0.1 dB", DryText},
    {"Wet", -600, 0, -60, "0.1 dB", WetText},
    {"Gain", -200, 200, 0, "0.1 dB", GainText},
    {"Feedback", 0, 99, 60, "%", FeedbackText},
    {"Rate", 1, 1000, 10, "0.01 Hz", RateFieldText},
    {"Depth", 0, 60, 40, "0.1 octave", DepthFieldText},
    {"Frequency", 50, 500, 100, "Hz", FrequencyText},
    {"DryInvert", 0, 1, 0, "flag", DryInvertText},
    {"WetInvert", 0, 1, 1, "flag", WetInvertText},
    {"FeedbackInvert", 0, 1, 1, "flag", FeedbackInvertText},
    {"Enhance", 0, 1, 0, "flag", EnhanceText},
    {"FrequencyX10", 0, 1, 0, "flag", Times10Text},
    {"Stereo", 0, 1, 1, "mono/stereo", StereoText},
    {"Bypass", 0, 1, 0, "flag", BypassText},
}};

constexpr std::array<std::int32_t, kFieldCount> kDefault = {-10, -60, 0, 60, 10, 40, 100,
                                                            0,   1,   1, 0,  0,  1,  0};

constexpr std::array<Program, 1> kPrograms = {{
    {"(Default)", kDefault},
}};

constexpr std::array<std::int32_t, 1> kRecordLengths = {76};

const EffectDescriptor kDescriptor = {
    "swirlen",      "velmora Swirlen",            kFields,        kPrograms,
    kParametersInterface, ChannelRule::kMonoSelectable, kRecordLengths, nullptr,
    kStereo,
};

}  // namespace

const EffectDescriptor& Descriptor() { return kDescriptor; }

std::string SignedTenthsText(std::int32_t tenths, std::int32_t threshold) {
  // The sign is printed apart from the digits, because -5 gives a magnitude of 5 and "0.5" on its
  // own would lose the minus: -5 gives "-0.5", -15 gives "-1.5".
  if (tenths <= threshold) return "-Inf.";
  // The magnitude in unsigned arithmetic, so even the lowest int32 is safe.
  const unsigned magnitude =
      tenths < 0 ? 0u - static_cast<unsigned>(tenths) : static_cast<unsigned>(tenths);
  char text[32];
  std::snprintf(text, sizeof text, "%s%u.%u", tenths < 0 ? "-" : "", magnitude / 10,
                magnitude % 10);
  return text;
}

// Each digit is printed separately so that two decimals always show: 10 gives "0.10", 1000 gives
// "10.00".
std::string RateText(std::int32_t rate) {
  const auto v = static_cast<unsigned>(rate);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u%u", v / 100, (v % 100) / 10, v % 10);
  return text;
}

// 40 gives "4.0", 60 gives "6.0".
std::string DepthText(std::int32_t depth) {
  const auto v = static_cast<unsigned>(depth);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u", v / 10, v % 10);
  return text;
}

// With x10 on, the stored range 50..500 becomes 50..5000... as 500..5000 Hz.
std::int32_t EffectiveFrequency(std::int32_t frequency, std::int32_t times10) {
  return times10 != 0 ? frequency * 10 : frequency;
}

// 500 stays 500 with x10 off. 501 becomes 50 with x10 on (500 Hz). 2345 becomes 234 with x10 on,
// which the effect uses as 2340 Hz, so the last digit is dropped.
void SplitTypedFrequency(std::int32_t typed, std::int32_t* frequency, std::int32_t* times10) {
  if (typed < 501) {
    *frequency = typed;
    *times10 = 0;
  } else {
    *frequency = typed / 10;
    *times10 = 1;
  }
}

}  // namespace velmora::swirlen
