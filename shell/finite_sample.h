// How the engines take an input sample: a NaN or an infinity is silence, so
// nothing an effect keeps from one sample to the next can be poisoned by it.
// The test works on the bits (an exponent of all ones is what makes a float
// NaN or infinite) and masks with the answer, so there is no branch and it
// costs next to nothing per sample; a finite sample passes through bit for
// bit, -0 included.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace velmora {

inline float FiniteOrZero(float sample) {
  constexpr std::uint32_t kExponent = 0x7F800000u;
  const auto bits = std::bit_cast<std::uint32_t>(sample);
  const std::uint32_t keep = 0u - static_cast<std::uint32_t>((bits & kExponent) != kExponent);
  return std::bit_cast<float>(bits & keep);
}

// The samples of a block made finite on the way from in to out (which may be
// the same buffer).
inline void CopyFinite(const float* in, float* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = FiniteOrZero(in[i]);
}

}  // namespace velmora
