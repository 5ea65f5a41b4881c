/*
 * Assembles Orvane's static description into one descriptor that three accessors expose: the
 * parameter specs, the fields derived from them, a single empty program and the record length.
 */
#include "orvane_descriptor.h"

#include <array>

#include "orvane_fields.h"
#include "orvane_plugin.h"
#include "shell/parameter_fields.h"

namespace velmora::orvane {

namespace {

constexpr ParameterMapping kLin = ParameterMapping::kLinear;
constexpr ParameterMapping kLog = ParameterMapping::kLogarithmic;

constexpr const char* kKneeNames[] = {"HARD", "SOFT"};
constexpr const char* kDitherNames[] = {"YES", "NO"};

// Entries follow the Parameter enum, so an id indexes its own spec; the dB parameters count in
// hundredths, so -3000 stands for -30 dB.
constexpr std::array<ParameterSpec, kParameterCount> kSpecs = {{
    {kThreshold, "Threshold", -3000, 0, -200, 2, 4, kLin, 0, nullptr, nullptr, "0.01 dB"},
    {kThresholdRight, "ThresholdRight", -3000, 0, -200, 2, 4, kLin, 0, nullptr, nullptr,
     "0.01 dB"},
    {kRelease, "Release", 1, 100000, 100, 2, 4, kLog, 1000, nullptr, nullptr, "release"},
    {kLeftInput, "LeftInput", -3000, 0, 0, 2, 4, kLin, 0, "0.0", nullptr, "0.01 dB"},
    {kRightInput, "RightInput", -3000, 0, 0, 2, 4, kLin, 0, "0.0", nullptr, "0.01 dB"},
    {kGang, "Gang", 0, 1, 1, 0, 0, kLin, 0, nullptr, nullptr, "flag"},
    {kCeiling, "Ceiling", -3000, 0, 0, 2, 4, kLin, 0, nullptr, nullptr, "0.01 dB"},
    {kKnee, "Knee", 0, 1, 0, 0, 0, kLin, 0, nullptr, nullptr, "0 hard, 1 soft", kKneeNames},
    {kDither, "Dither", 0, 1, 1, 0, 0, kLin, 0, nullptr, nullptr, "0 yes, 1 no", kDitherNames},
    {kCompare, "Compare", 0, 11, 0, 0, 0, kLin, 0, nullptr, nullptr, "panel state"},
}};

// Derived at compile time from kSpecs, so changing a spec changes the fields with it.
constexpr auto kFields = FieldsOfParameters<kSpecs>();

// The one program selects nothing: it carries no values.
constexpr std::array<Program, 1> kPrograms = {{{"(Default)", {}}}};

constexpr std::array<std::int32_t, 1> kRecordLengths = {kRecordSize};

const EffectDescriptor kDescriptor = {
    "orvane",          "Velmora Orvane", kFields,        kPrograms,
    kParametersInterface, ChannelRule::kSameAsInput,    kRecordLengths,
    nullptr,
};

// Guards the enum order: if an entry were dropped or moved, Compare's id would no longer match its
// index.
static_assert(kSpecs[kCompare].id == kCompare);

}  // namespace

std::span<const ParameterSpec> ParameterSpecs() { return kSpecs; }
const EffectDescriptor& Descriptor() { return kDescriptor; }
// Stored records are identified by the same Guid that the descriptor carries for its parameter
// interface.
const Guid& RecordIdentifier() { return kDescriptor.parametersIid; }

}  // namespace velmora::orvane
