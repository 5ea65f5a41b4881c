// How the engines take an input sample: a NaN or an infinity is silence, so
// nothing an effect keeps from one sample to the next can be poisoned by it.
// The test works on the bits (an exponent of all ones is what makes a float
// NaN or infinite) and masks with the answer, so there is no branch and it
// costs next to nothing per sample; a finite sample passes through bit for
// bit, -0 included.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora {

inline float FiniteOrZero(float sample) {
  constexpr std::uint32_t kExponent = 0x7F800000u;
  const auto bits = std::bit_cast<std::uint32_t>(sample);
  const std::uint32_t keep = 0u - static_cast<std::uint32_t>((bits & kExponent) != kExponent);
  return std::bit_cast<float>(bits & keep);
}

namespace finite {
typedef std::uint32_t Bits __attribute__((vector_size(16)));
typedef std::int32_t Counts __attribute__((vector_size(16)));
typedef float Floats __attribute__((vector_size(16)));
constexpr std::uint32_t kExponent = 0x7F800000u;
}  // namespace finite

// FiniteOrZero() of each lane of a vector of floats; Words is a vector of
// as many 32-bit unsigned integers.
template <typename Words, typename Floats>
[[gnu::always_inline]] inline Floats FiniteLanesOf(Floats samples) {
  const auto bits = __builtin_bit_cast(Words, samples);
  const auto notFinite = (bits & finite::kExponent) == finite::kExponent;
  return __builtin_bit_cast(Floats, bits & ~__builtin_bit_cast(Words, notFinite));
}

// FiniteOrZero() of four samples at once.
inline finite::Floats FiniteLanes(finite::Floats samples) {
  return FiniteLanesOf<finite::Bits>(samples);
}

// The samples of a block made finite on the way from in to out (which may be
// the same buffer), four at a time.
inline void CopyFinite(const float* in, float* out, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    finite::Floats v;
    std::memcpy(&v, in + i, sizeof v);
    v = FiniteLanes(v);
    std::memcpy(out + i, &v, sizeof v);
  }
  for (; i < count; ++i) out[i] = FiniteOrZero(in[i]);
}

// How many of the samples are NaN or infinite.
inline std::uint64_t CountNonFinite(const float* samples, std::size_t count) {
  std::uint64_t found = 0;
  std::size_t i = 0;
  while (i + 4 <= count) {
    // Lanes count down by one per sample found; a stretch stays far from
    // their limit.
    finite::Counts lanes{};
    const std::size_t end = std::min(count, i + (std::size_t{1} << 20)) / 4 * 4;
    for (; i < end; i += 4) {
      finite::Bits bits;
      std::memcpy(&bits, samples + i, sizeof bits);
      lanes += (bits & finite::kExponent) == finite::kExponent;
    }
    found += static_cast<std::uint64_t>(-(lanes[0] + lanes[1] + lanes[2] + lanes[3]));
  }
  for (; i < count; ++i) {
    found += (std::bit_cast<std::uint32_t>(samples[i]) & finite::kExponent) == finite::kExponent;
  }
  return found;
}

}  // namespace velmora
