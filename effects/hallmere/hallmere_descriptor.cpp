/*
 * Holds Hallmere's descriptor as constant tables: ten fields with range, default, unit and an
 * optional text function, eight named programs, a single record length, the interface identifier
 * and the always-stereo rule. Each text function formats one field of a whole parameter block. The
 * three levels share LevelText, which prints tenths of a dB in the panel's form.
 */
#include "hallmere_descriptor.h"

#include <array>
#include <cstdio>

#include "hallmere_fields.h"
#include "hallmere_plugin.h"

namespace velmora::hallmere {

namespace {

// Levels at or below -60.0 dB show as "-inf."; this is also the lowest value the Input, Dry and
// Verb fields allow.
constexpr std::int32_t kLevelFloor = -600;

std::string Decimal(std::int32_t v) {
  return std::to_string(v);
}

// Each text function reads its field from the parameter block b, indexed by the Field enum. Colour
// alone has none: its entry holds nullptr.
std::string InputText(const std::int32_t* b) {
  return LevelText(b[kInput]);
}
std::string DryText(const std::int32_t* b) {
  return LevelText(b[kDry]);
}
std::string VerbText(const std::int32_t* b) {
  return LevelText(b[kVerb]);
}
std::string DecayText(const std::int32_t* b) {
  return Decimal(b[kDecay]);
}
std::string DampingText(const std::int32_t* b) {
  return Decimal(b[kDamping]);
}
std::string RoomSizeText(const std::int32_t* b) {
  return Decimal(b[kRoomSize]);
}
// Any nonzero Bits value reads as 64, in line with the field's 0=32/1=64 unit.
std::string BitsText(const std::int32_t* b) {
  return b[kBits] != 0 ? "64" : "32";
}
std::string PredelayText(const std::int32_t* b) {
  return Decimal(b[kPredelay]);
}
std::string BypassText(const std::int32_t* b) {
  return b[kBypass] != 0 ? "on" : "off";
}

constexpr std::array<FieldSpec, kFieldCount> kFields = {{
    {"Input", -600, 60, 0, "0.1 dB", InputText},
    {"Dry", -600, 60, 0, "0.1 dB", DryText},
    {"Verb", -600, 60, -220, "0.1 dB", VerbText},
    {"Decay", 0, 100, 35, "%", DecayText},
    {"Damping", 0, 99, 29, "%", DampingText},
    {"Colour", 1, 100, 80, "%", nullptr},
    {"RoomSize", 1, 200, 55, "size", RoomSizeText},
    {"Bits", 0, 1, 0, "0=32/1=64", BitsText},
    {"Predelay", 0, 100, 31, "ms", PredelayText},
    {"Bypass", 0, 1, 0, "flag", BypassText},
}};

using Values = std::array<std::int32_t, kFieldCount>;

// Input, Dry, Verb, Decay, Damping, Colour, RoomSize, Bits, Predelay, Bypass.
constexpr Values kDefault = {0, 0, -220, 35, 29, 80, 55, 0, 31, 0};
// Same as kDefault except Bits, which is 1 here.
constexpr Values kDefault64 = {0, 0, -220, 35, 29, 80, 55, 1, 31, 0};
constexpr Values kMetal = {0, 0, 0, 90, 0, 40, 4, 0, 0, 0};
constexpr Values kMetal2 = {0, 0, -70, 100, 60, 100, 10, 0, 0, 0};
constexpr Values kPlate = {0, 0, -70, 60, 80, 90, 44, 0, 8, 0};
constexpr Values kChurch = {0, 0, -10, 74, 0, 40, 89, 0, 20, 0};
constexpr Values kDrumRoom = {0, 0, -100, 30, 69, 70, 16, 0, 4, 0};
constexpr Values kHallBright = {0, 0, 0, 64, 40, 80, 56, 0, 10, 0};

constexpr std::array<Program, 8> kPrograms = {{
    {"(Default)", kDefault},
    {"(Default (64 bit))", kDefault64},
    {"Metal", kMetal},
    {"Metal 2", kMetal2},
    {"Plate", kPlate},
    {"Church", kChurch},
    {"Drum Room", kDrumRoom},
    {"Hall - Bright", kHallBright},
}};

constexpr std::array<std::int32_t, 1> kRecordLengths = {60};

// kParametersInterface also serves as the identifier of Hallmere's stored record, as
// hallmere_plugin.h states.
const EffectDescriptor kDescriptor = {
    "hallmere",     "Velmora Hallmere",         kFields,        kPrograms,
    kParametersInterface, ChannelRule::kAlwaysStereo, kRecordLengths, nullptr,
};

}  // namespace

const EffectDescriptor& Descriptor() {
  return kDescriptor;
}

// The magnitude is printed with a separate sign so that levels between 0 and -1 dB keep theirs: -5
// gives "-0.5".
std::string LevelText(std::int32_t tenthsDb) {
  if (tenthsDb <= kLevelFloor) return "-inf.";
  // The magnitude of any 32-bit value fits an unsigned, the lowest included.
  const std::uint32_t magnitude = tenthsDb < 0 ? 0u - static_cast<std::uint32_t>(tenthsDb)
                                               : static_cast<std::uint32_t>(tenthsDb);
  const char* sign = tenthsDb < 0 ? "-" : "";
  char text[32];
  // Below 100 tenths a tenths digit is printed: -35 gives "-3.5" and 60 gives "6.0". From 100 up
  // the tenths are cut by integer division: -220 gives "-22" and -105 gives "-10".
  if (magnitude < 100) {
    std::snprintf(text, sizeof text, "%s%u.%u", sign, magnitude / 10, magnitude % 10);
  } else {
    std::snprintf(text, sizeof text, "%s%u", sign, magnitude / 10);
  }
  return text;
}

}  // namespace velmora::hallmere
