// Mirellon's fields, programs, identifiers and record, and the messages its
// filter posts to the panel.
#pragma once

#include <cstdint>
#include <string>

#include "shell/effect_descriptor.h"

namespace velmora::mirellon {

// Posted at the first sample of a block above +1.0 after the output gain.
inline constexpr std::uint32_t kClipNotification = 0x8014;
// Posted when streaming starts; the panel's clip lamp goes out.
inline constexpr std::uint32_t kStreamStartNotification = 0x8015;

const EffectDescriptor& Descriptor();

// The panel's read-outs: a level in tenths of a decibel ("-12.5", "0.0", and
// "-Inf." at -241 and below), and a band gain slider value shown through its
// range (0..3: a quarter, a half, three quarters, all of it).
std::string GainText(std::int32_t tenthsDb);
std::string BandGainText(std::int32_t value, std::int32_t range);
std::string WidthText(std::int32_t tenthsOctave);

}  // namespace velmora::mirellon
