// Hallmere's fields, programs, identifiers and record.
#pragma once

#include <cstdint>
#include <string>

#include "shell/effect_descriptor.h"

namespace velmora::hallmere {

const EffectDescriptor& Descriptor();

// The panel's text form of a level in tenths of a decibel: "-inf." at the
// floor, tenths shown below 10 dB of magnitude and dropped from there on.
std::string LevelText(std::int32_t tenthsDb);

}  // namespace velmora::hallmere
