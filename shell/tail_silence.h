// Where the sound in a drained tail ends. An effect's tail dies away into
// samples too small to hear before its engine can tell that it has, so a
// renderer drops what follows the last sound; both renderers (the native
// one and the module host) use this one rule so their files end alike.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace velmora {

// A float sample this close to zero is silence: the level at which the
// engines themselves call a tail dead (-100 dBFS). In 16 bits only 0 is.
inline constexpr double kTailSilence = 0.00001;

// One past the last sample that is not silence; 0 when all are.
inline std::size_t SoundedSamples(const std::int16_t* samples, std::size_t count) {
  for (std::size_t i = count; i > 0; --i) {
    if (samples[i - 1] != 0) return i;
  }
  return 0;
}

inline std::size_t SoundedSamples(const float* samples, std::size_t count) {
  for (std::size_t i = count; i > 0; --i) {
    // NaN counts as sound: it is never dropped unseen.
    if (!(std::fabs(static_cast<double>(samples[i - 1])) <= kTailSilence)) return i;
  }
  return 0;
}

// The frames holding those samples.
inline std::uint64_t SoundedFrames(std::size_t samples, std::size_t channels) {
  return channels == 0 ? 0 : (samples + channels - 1) / channels;
}

}  // namespace velmora
