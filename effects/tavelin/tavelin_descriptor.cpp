#include "tavelin_descriptor.h"

#include <array>

#include "tavelin_fields.h"

namespace velmora::tavelin {

namespace {

constexpr ParameterMapping kLin = ParameterMapping::kLinear;
constexpr ParameterMapping kLog = ParameterMapping::kLogarithmic;

constexpr std::array<ParameterSpec, kParameterCount> kSpecs = {{
    {kRatio, "Ratio", 100, 3000, 500, 2, 4, kLog, 30, nullptr, nullptr},
    {kThreshold, "Threshold", -6000, 0, 0, 2, 4, kLin, 0, nullptr, nullptr},
    {kAttack, "Attack", 10, 50000, 5000, 2, 4, kLog, 500, nullptr, nullptr},
    {kRelease, "Release", 500, 500000, 10000, 2, 4, kLog, 500, nullptr, nullptr},
    {kInputGain, "InputGain", -3000, 3000, 0, 2, 4, kLin, 0, nullptr, nullptr},
    {kOutputGain, "OutputGain", -3000, 3000, 0, 2, 4, kLin, 0, nullptr, nullptr},
    {kCeiling, "Ceiling", -6000, 0, 0, 2, 4, kLin, 0, nullptr, nullptr},
    {kKnee, "Knee", 0, 1, 0, 0, 0, kLin, 0, nullptr, nullptr},
    {kAutoRelease, "AutoRelease", 0, 1, 0, 0, 0, kLin, 0, nullptr, nullptr},
    {kWall, "Wall", 0, 1, 0, 0, 0, kLin, 0, nullptr, nullptr},
    {kDetector, "Detector", 0, 1, 1, 0, 0, kLin, 0, nullptr, nullptr},
    {kMeterMode, "MeterMode", 0, 3, 1, 0, 0, kLin, 0, nullptr, nullptr},
}};

template <std::int32_t Id>
std::string Readout(const std::int32_t* values) {
  return ParameterObject::TextOf(kSpecs[Id], values[Id], TextForm::kReadout);
}

std::string KneeText(const std::int32_t* values) {
  return values[kKnee] == kKneeHard ? "HARD" : "SOFT";
}
std::string DetectorText(const std::int32_t* values) {
  return values[kDetector] == kDetectorRms ? "RMS" : "PEAK";
}
std::string OnOffText(std::int32_t value) { return value != 0 ? "on" : "off"; }
std::string AutoText(const std::int32_t* values) { return OnOffText(values[kAutoRelease]); }
std::string WallText(const std::int32_t* values) { return OnOffText(values[kWall]); }
std::string MeterText(const std::int32_t* values) {
  constexpr const char* kModes[] = {"OFF", "OUT", "IN", "GR"};
  const std::int32_t m = values[kMeterMode];
  return m >= 0 && m <= 3 ? kModes[m] : "";
}

constexpr std::array<FieldSpec, kParameterCount> kFields = {{
    {"Ratio", 100, 3000, 500, "0.01 : 1", Readout<kRatio>},
    {"Threshold", -6000, 0, 0, "0.01 dB", Readout<kThreshold>},
    {"Attack", 10, 50000, 5000, "attack", Readout<kAttack>},
    {"Release", 500, 500000, 10000, "release", Readout<kRelease>},
    {"InputGain", -3000, 3000, 0, "0.01 dB", Readout<kInputGain>},
    {"OutputGain", -3000, 3000, 0, "0.01 dB", Readout<kOutputGain>},
    {"Ceiling", -6000, 0, 0, "0.01 dB", Readout<kCeiling>},
    {"Knee", 0, 1, 0, "0 soft, 1 hard", KneeText},
    {"AutoRelease", 0, 1, 0, "flag", AutoText},
    {"Wall", 0, 1, 0, "flag", WallText},
    {"Detector", 0, 1, 1, "0 peak, 1 RMS", DetectorText},
    {"MeterMode", 0, 3, 1, "0 off 1 out 2 in 3 GR", MeterText},
}};

// The one program selects nothing: it carries no values.
constexpr std::array<Program, 1> kPrograms = {{{"(Default)", {}}}};

constexpr std::array<std::int32_t, 1> kRecordLengths = {kRecordSize};

// {1DF2AC5A-F3E4-4AEA-8EA2-52A38F9F3423}
constexpr Guid kRecordIdentifier = {
    0x1DF2AC5A, 0xF3E4, 0x4AEA, {0x8E, 0xA2, 0x52, 0xA3, 0x8F, 0x9F, 0x34, 0x23}};

const EffectDescriptor kDescriptor = {
    "tavelin",         "Velmora Tavelin", kFields,        kPrograms,
    kRecordIdentifier, ChannelRule::kSameAsInput,        kRecordLengths,
    nullptr,
};

}  // namespace

std::span<const ParameterSpec> ParameterSpecs() { return kSpecs; }
const EffectDescriptor& Descriptor() { return kDescriptor; }
const Guid& RecordIdentifier() { return kRecordIdentifier; }

}  // namespace velmora::tavelin
