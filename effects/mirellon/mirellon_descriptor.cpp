/*
 * Describes Mirellon to the host shell: one FieldSpec per parameter in Field order, a single
 * default program, and the functions that turn levels, band gains and widths into read-out text.
 * The per-field text functions receive the whole parameter block and index it by Field, so the
 * field table and kDefault must keep the enum's order. The descriptor gathers these tables and is
 * handed out by reference.
 */
#include "mirellon_descriptor.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "mirellon_fields.h"
#include "mirellon_plugin.h"

namespace velmora::mirellon {

namespace {

// This sits one below the lowest stored level, so -240 still reads "-24.0" and only values under
// it read "-Inf.".
constexpr std::int32_t kGainReadoutFloor = -241;

std::string InputGainText(const std::int32_t* b) { return GainText(b[kInputGain]); }
std::string OutputGainText(const std::int32_t* b) { return GainText(b[kOutputGain]); }

// One instantiation per band gives each table entry a plain function of the block alone; a band's
// gain text needs both its slider value and its range field.
template <int kBand>
std::string BandGain(const std::int32_t* b) {
  return BandGainText(b[kBand1Gain + kBand], b[kBand1Range + kBand]);
}
template <int kBand>
std::string BandFreq(const std::int32_t* b) {
  return std::to_string(b[kBand1Freq + kBand]);
}
template <int kBand>
std::string BandWidth(const std::int32_t* b) {
  return WidthText(b[kBand1Width + kBand]);
}

constexpr const char* kLevel = "0.1 dB";
constexpr const char* kStep = "slider step";
constexpr const char* kWidth = "0.1 octave";
constexpr const char* kRange = "6/12/18/24 dB";
constexpr const char* kFlag = "flag";

// Entries must stay in Field order: the read-out functions and kDefault are indexed by Field
// value, and kFieldCount sizes the table.
constexpr std::array<FieldSpec, kFieldCount> kFields = {{
    {"InputGain", -240, 60, 0, kLevel, InputGainText},
    {"OutputGain", -240, 60, 0, kLevel, OutputGainText},
    {"Band1Gain", -240, 240, 0, kStep, BandGain<0>},
    {"Band2Gain", -240, 240, 0, kStep, BandGain<1>},
    {"Band3Gain", -240, 240, 0, kStep, BandGain<2>},
    {"Band4Gain", -240, 240, 0, kStep, BandGain<3>},
    {"Band5Gain", -240, 240, 0, kStep, BandGain<4>},
    {"Band6Gain", -240, 240, 0, kStep, BandGain<5>},
    {"Band1Freq", 20, 20000, 50, "Hz", BandFreq<0>},
    {"Band2Freq", 20, 20000, 120, "Hz", BandFreq<1>},
    {"Band3Freq", 20, 20000, 400, "Hz", BandFreq<2>},
    {"Band4Freq", 20, 20000, 1000, "Hz", BandFreq<3>},
    {"Band5Freq", 20, 20000, 5000, "Hz", BandFreq<4>},
    {"Band6Freq", 20, 20000, 8000, "Hz", BandFreq<5>},
    {"Band1Width", 1, 50, 10, kWidth, BandWidth<0>},
    {"Band2Width", 1, 50, 10, kWidth, BandWidth<1>},
    {"Band3Width", 1, 50, 10, kWidth, BandWidth<2>},
    {"Band4Width", 1, 50, 10, kWidth, BandWidth<3>},
    {"Band5Width", 1, 50, 10, kWidth, BandWidth<4>},
    {"Band6Width", 1, 50, 10, kWidth, BandWidth<5>},
    {"Band1Range", 0, 3, 0, kRange, nullptr},
    {"Band2Range", 0, 3, 0, kRange, nullptr},
    {"Band3Range", 0, 3, 0, kRange, nullptr},
    {"Band4Range", 0, 3, 0, kRange, nullptr},
    {"Band5Range", 0, 3, 0, kRange, nullptr},
    {"Band6Range", 0, 3, 0, kRange, nullptr},
    {"LowShelfGain", -240, 240, 0, kStep, nullptr},
    {"LowShelfFreq", 200, 2000, 300, "Hz, or 0.1 Hz with LowShelfFreqScale 0", nullptr},
    {"LowShelfRange", 0, 3, 0, kRange, nullptr},
    {"HighShelfGain", -240, 240, 0, kStep, nullptr},
    {"HighShelfFreq", 2000, 20000, 2000, "Hz, or 0.1 Hz with HighShelfFreqScale 1", nullptr},
    {"HighShelfRange", 0, 3, 0, kRange, nullptr},
    {"Bypass", 0, 1, 0, kFlag, nullptr},
    {"HighShelfFreqScale", 0, 1, 1, kFlag, nullptr},
    {"LowShelfFreqScale", 0, 1, 1, kFlag, nullptr},
    {"Band1On", 0, 1, 1, kFlag, nullptr},
    {"Band2On", 0, 1, 1, kFlag, nullptr},
    {"Band3On", 0, 1, 1, kFlag, nullptr},
    {"Band4On", 0, 1, 1, kFlag, nullptr},
    {"Band5On", 0, 1, 1, kFlag, nullptr},
    {"Band6On", 0, 1, 1, kFlag, nullptr},
    {"LowShelfOn", 0, 1, 1, kFlag, nullptr},
    {"HighShelfOn", 0, 1, 1, kFlag, nullptr},
}};

// The program as stored; applying it clamps HighShelfFreq from 500 to 2000.
constexpr std::array<std::int32_t, kFieldCount> kDefault = {
    0,   0,                                // input, output gain
    0,   0,   0,    0,    0,    0,         // band gains
    50,  120, 400,  1000, 5000, 8000,      // band frequencies
    10,  10,  10,   10,   10,   10,        // band widths
    0,   0,   0,    0,    0,    0,         // band ranges
    0,   300, 0,                           // low shelf gain, frequency, range
    0,   500, 0,                           // high shelf gain, frequency, range
    0,   1,   1,                           // bypass, high and low shelf scales
    1,   1,   1,    1,    1,    1,    1, 1  // band, low and high shelf switches
};

constexpr std::array<Program, 1> kPrograms = {{{"(Default)", kDefault}}};

constexpr std::array<std::int32_t, 1> kRecordLengths = {192};

const EffectDescriptor kDescriptor = {
    "mirellon",     "Velmora Mirellon", kFields,        kPrograms,
    kParametersInterface, ChannelRule::kAny,  kRecordLengths, nullptr,
};

}  // namespace

// Returns a reference to the one namespace-scope descriptor, which lives for the whole program.
const EffectDescriptor& Descriptor() { return kDescriptor; }

std::string GainText(std::int32_t tenthsDb) {
  if (tenthsDb <= kGainReadoutFloor) return "-Inf.";
  // The sign is printed separately from the digits so that values from -9 to -1 keep it: -5 gives
  // "-0.5", not "0.5".
  const unsigned magnitude = static_cast<unsigned>(std::abs(tenthsDb));
  char text[32];
  std::snprintf(text, sizeof text, "%s%u.%u", tenthsDb < 0 ? "-" : "", magnitude / 10,
                magnitude % 10);
  return text;
}

std::string BandGainText(std::int32_t value, std::int32_t range) {
  switch (range) {
    // Integer division truncates toward zero: slider 240 at range 0 reads 60 tenths, "6.0", and -7
    // reads -1, "-0.1".
    case 0: return GainText(value / 4);
    case 1: return GainText(value / 2);
    // Multiplying before dividing keeps precision: 240 gives 180, "18.0".
    case 2: return GainText(value * 3 / 4);
    // Range 3, and any value outside 0..3, shows the slider value itself.
    default: return GainText(value);
  }
}

std::string WidthText(std::int32_t tenthsOctave) {
  char text[32];
  // 10 tenths print as "1.0" and 5 as "0.5".
  std::snprintf(text, sizeof text, "%d.%d", tenthsOctave / 10, tenthsOctave % 10);
  return text;
}

}  // namespace velmora::mirellon
