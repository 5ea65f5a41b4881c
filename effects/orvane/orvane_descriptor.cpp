#include "orvane_descriptor.h"

#include <array>

#include "orvane_fields.h"

namespace velmora::orvane {

namespace {

constexpr ParameterMapping kLin = ParameterMapping::kLinear;
constexpr ParameterMapping kLog = ParameterMapping::kLogarithmic;

constexpr std::array<ParameterSpec, kParameterCount> kSpecs = {{
    {kThreshold, "Threshold", -3000, 0, -200, 2, 4, kLin, 0, nullptr, nullptr},
    {kThresholdRight, "ThresholdRight", -3000, 0, -200, 2, 4, kLin, 0, nullptr, nullptr},
    {kRelease, "Release", 1, 100000, 100, 2, 4, kLog, 1000, nullptr, nullptr},
    {kLeftInput, "LeftInput", -3000, 0, 0, 2, 4, kLin, 0, "0.0", nullptr},
    {kRightInput, "RightInput", -3000, 0, 0, 2, 4, kLin, 0, "0.0", nullptr},
    {kGang, "Gang", 0, 1, 1, 0, 0, kLin, 0, nullptr, nullptr},
    {kCeiling, "Ceiling", -3000, 0, 0, 2, 4, kLin, 0, nullptr, nullptr},
    {kKnee, "Knee", 0, 1, 0, 0, 0, kLin, 0, nullptr, nullptr},
    {kDither, "Dither", 0, 1, 1, 0, 0, kLin, 0, nullptr, nullptr},
    {kCompare, "Compare", 0, 11, 0, 0, 0, kLin, 0, nullptr, nullptr},
}};

// The read-out of a parameter, given all values in id order.
template <std::int32_t Id>
std::string Readout(const std::int32_t* values) {
  return ParameterObject::TextOf(kSpecs[Id], values[Id], TextForm::kReadout);
}

std::string KneeText(const std::int32_t* values) {
  return values[kKnee] == kKneeSoft ? "SOFT" : "HARD";
}
std::string DitherText(const std::int32_t* values) {
  return values[kDither] == kDitherOn ? "YES" : "NO";
}

constexpr std::array<FieldSpec, kParameterCount> kFields = {{
    {"Threshold", -3000, 0, -200, "0.01 dB", Readout<kThreshold>},
    {"ThresholdRight", -3000, 0, -200, "0.01 dB", Readout<kThresholdRight>},
    {"Release", 1, 100000, 100, "release", Readout<kRelease>},
    {"LeftInput", -3000, 0, 0, "0.01 dB", Readout<kLeftInput>},
    {"RightInput", -3000, 0, 0, "0.01 dB", Readout<kRightInput>},
    {"Gang", 0, 1, 1, "flag", Readout<kGang>},
    {"Ceiling", -3000, 0, 0, "0.01 dB", Readout<kCeiling>},
    {"Knee", 0, 1, 0, "0 hard, 1 soft", KneeText},
    {"Dither", 0, 1, 1, "0 yes, 1 no", DitherText},
    {"Compare", 0, 11, 0, "panel state", Readout<kCompare>},
}};

// The one program selects nothing: it carries no values.
constexpr std::array<Program, 1> kPrograms = {{{"(Default)", {}}}};

constexpr std::array<std::int32_t, 1> kRecordLengths = {kRecordSize};

// {49691A34-C713-46FB-8F3A-9B61EF6C9400}
constexpr Guid kRecordIdentifier = {
    0x49691A34, 0xC713, 0x46FB, {0x8F, 0x3A, 0x9B, 0x61, 0xEF, 0x6C, 0x94, 0x00}};

const EffectDescriptor kDescriptor = {
    "orvane",          "Velmora Orvane", kFields,        kPrograms,
    kRecordIdentifier, ChannelRule::kSameAsInput,       kRecordLengths,
    nullptr,
};

static_assert(kSpecs[kCompare].id == kCompare);

}  // namespace

std::span<const ParameterSpec> ParameterSpecs() { return kSpecs; }
const EffectDescriptor& Descriptor() { return kDescriptor; }
const Guid& RecordIdentifier() { return kRecordIdentifier; }

}  // namespace velmora::orvane
