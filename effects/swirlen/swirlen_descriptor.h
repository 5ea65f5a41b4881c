// Swirlen's fields, its program, its identifiers and its stream record.
#pragma once

#include <cstdint>
#include <string>

#include "shell/effect_descriptor.h"

namespace velmora::swirlen {

const EffectDescriptor& Descriptor();

// The panel's text forms.
// Tenths of a decibel: "-Inf." at or below the threshold, else "-6.0", "20.0".
std::string SignedTenthsText(std::int32_t tenths, std::int32_t threshold);
// Rate in hundredths of a cycle per second: "0.01" .. "10.00".
std::string RateText(std::int32_t rate);
// Depth in tenths of an octave: "0.0" .. "6.0".
std::string DepthText(std::int32_t depth);
// The base frequency in Hz as the effect uses it.
std::int32_t EffectiveFrequency(std::int32_t frequency, std::int32_t times10);

// A frequency typed into the panel's entry popup, split into the two fields
// that store it (before their clamps): below 501 as it is, else a tenth of it
// with the x10 switch on.
void SplitTypedFrequency(std::int32_t typed, std::int32_t* frequency, std::int32_t* times10);

}  // namespace velmora::swirlen
