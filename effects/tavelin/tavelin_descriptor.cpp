/*
 * Declares Tavelin's twelve parameters in one compile-time table and derives the host's field list
 * from it. It bundles those fields with a single empty program and the engine record's one length
 * into the effect descriptor. The three accessors at the end hand out these file-local tables, and
 * the record identifier is read from the descriptor rather than kept apart.
 */
#include "tavelin_descriptor.h"

#include <array>

#include "shell/parameter_fields.h"
#include "tavelin_fields.h"
#include "tavelin_plugin.h"

namespace velmora::tavelin {

namespace {

constexpr ParameterMapping kLin = ParameterMapping::kLinear;
constexpr ParameterMapping kLog = ParameterMapping::kLogarithmic;

// Each name list is indexed by its parameter's value, so MeterMode's range of 0 to 3 picks OFF,
// OUT, IN and GR in turn.
constexpr const char* kKneeNames[] = {"SOFT", "HARD"};
constexpr const char* kOnOffNames[] = {"off", "on"};
constexpr const char* kDetectorNames[] = {"PEAK", "RMS"};
constexpr const char* kMeterNames[] = {"OFF", "OUT", "IN", "GR"};

// Entries run in Parameter order, since each id is also its place in the list.
constexpr std::array<ParameterSpec, kParameterCount> kSpecs = {{
    {kRatio, "Ratio", 100, 3000, 500, 2, 4, kLog, 30, nullptr, nullptr, "0.01 : 1"},
    {kThreshold, "Threshold", -6000, 0, 0, 2, 4, kLin, 0, nullptr, nullptr, "0.01 dB"},
    {kAttack, "Attack", 10, 50000, 5000, 2, 4, kLog, 500, nullptr, nullptr, "attack"},
    {kRelease, "Release", 500, 500000, 10000, 2, 4, kLog, 500, nullptr, nullptr, "release"},
    {kInputGain, "InputGain", -3000, 3000, 0, 2, 4, kLin, 0, nullptr, nullptr, "0.01 dB"},
    {kOutputGain, "OutputGain", -3000, 3000, 0, 2, 4, kLin, 0, nullptr, nullptr, "0.01 dB"},
    {kCeiling, "Ceiling", -6000, 0, 0, 2, 4, kLin, 0, nullptr, nullptr, "0.01 dB"},
    {kKnee, "Knee", 0, 1, 0, 0, 0, kLin, 0, nullptr, nullptr, "0 soft, 1 hard", kKneeNames},
    {kAutoRelease, "AutoRelease", 0, 1, 0, 0, 0, kLin, 0, nullptr, nullptr, "flag", kOnOffNames},
    {kWall, "Wall", 0, 1, 0, 0, 0, kLin, 0, nullptr, nullptr, "flag", kOnOffNames},
    {kDetector, "Detector", 0, 1, 1, 0, 0, kLin, 0, nullptr, nullptr, "0 peak, 1 RMS",
     kDetectorNames},
    {kMeterMode, "MeterMode", 0, 3, 1, 0, 0, kLin, 0, nullptr, nullptr, "0 off 1 out 2 in 3 GR",
     kMeterNames},
}};

constexpr auto kFields = FieldsOfParameters<kSpecs>();

// The one program selects nothing: it carries no values.
constexpr std::array<Program, 1> kPrograms = {{{"(Default)", {}}}};

// The record's only length, 68, which also holds the 16-byte identifier at offset 4.
constexpr std::array<std::int32_t, 1> kRecordLengths = {kRecordSize};

const EffectDescriptor kDescriptor = {
    "tavelin",         "Velmora Tavelin", kFields,        kPrograms,
    kParametersInterface, ChannelRule::kSameAsInput,     kRecordLengths,
    nullptr,
};

}  // namespace

std::span<const ParameterSpec> ParameterSpecs() { return kSpecs; }
const EffectDescriptor& Descriptor() { return kDescriptor; }
const Guid& RecordIdentifier() { return kDescriptor.parametersIid; }

}  // namespace velmora::tavelin
