// Swirlen's parameter fields in their stored order, and the messages its
// filter posts to the panel besides the shell's own.
#pragma once

#include <cstdint>

namespace velmora::swirlen {

enum Field : int {
  kDry = 0,
  kWet,
  kGain,
  kFeedback,
  kRate,
  kDepth,
  kFrequency,
  kDryInvert,
  kWetInvert,
  kFeedbackInvert,
  kEnhance,
  kFrequencyX10,
  kStereo,
  kBypass,
  kFieldCount
};

// The output went above full scale in the block just processed.
inline constexpr std::uint32_t kClipNotification = 0x800A;
// Turns the clip lamp off; the filter posts it when streaming starts (the
// panel's own lamp timer posts it too).
inline constexpr std::uint32_t kClipOffNotification = 0x800B;

}  // namespace velmora::swirlen
