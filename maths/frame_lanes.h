// Four consecutive frames of one channel in one vector, for the compressors'
// loops whose frames do not depend on each other: detection, gains applied,
// the ceiling and the meters. The vectors are there where the build has four
// lanes (maths/pairs.h), in functions compiled for them. Generic vectors
// round every lane exactly as the lone operation would, so a loop over them
// gives the bits of the loop over frames.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "maths/pairs.h"

#if VELMORA_FOUR_LANES
#include <immintrin.h>
#endif

namespace velmora::maths::frames {

constexpr int kWidth = 4;

// The frames to a multiple of the width.
constexpr std::int32_t Padded(std::int32_t n) { return (n + kWidth - 1) / kWidth * kWidth; }

// A span of one or two channels: frame i of a channel at [i * stride].
struct Channels {
  float* left;
  float* right;
  std::ptrdiff_t stride;
  std::int32_t frames;
};

// How a span's channels lie in memory: interleaved stereo (stride 2, the
// right channel one sample after the left) or any other way. A loop that
// takes it as a template argument tests it once instead of every frame.
enum class Layout { kAny, kInterleaved };

template <bool kStereo>
inline Layout LayoutOf(const Channels& io) {
  return kStereo && io.stride == 2 && io.right == io.left + 1 ? Layout::kInterleaved
                                                               : Layout::kAny;
}

// f(layout) with the span's layout as a std::integral_constant.
template <bool kStereo, typename F>
inline void WithLayout(const Channels& io, F&& f) {
  if (LayoutOf<kStereo>(io) == Layout::kInterleaved) {
    f(std::integral_constant<Layout, Layout::kInterleaved>{});
  } else {
    f(std::integral_constant<Layout, Layout::kAny>{});
  }
}

// A peak envelope, its value in both lanes of a vector: the way the next
// value is taken is chosen by a mask instead of a branch, for the choice
// follows the signal and defeats a branch predictor.
typedef double Envelope __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Envelope EnvelopeOf(double e) { return Envelope{e, e}; }

// The envelope after a level p: e + (p - e) rise where p is above it, else
// e keep.
[[gnu::always_inline]] inline Envelope Followed(Envelope e, double p, double rise, double keep) {
  const Envelope level = {p, p};
  const Envelope rising = e + (level - e) * rise;
  const Envelope falling = e * keep;
  return level > e ? rising : falling;
}

// A peak envelope that follows levels[i] frame by frame, for the drivers
// that take a follower (FollowAndRaise); it carries its envelope by value.
struct PeakFollower {
  Envelope e;
  const double* levels;
  double rise;
  double keep;

  [[gnu::always_inline]] double operator()(std::int32_t i) {
    e = Followed(e, levels[i], rise, keep);
    return e[0];
  }
};

}  // namespace velmora::maths::frames

#if VELMORA_FOUR_LANES

// Every helper is compiled for the four lanes' instruction set and inlined
// into the functions that are.
#define VELMORA_FRAME_LANE VELMORA_FOUR_LANES_TARGET [[gnu::always_inline]] inline

namespace velmora::maths::frames {

typedef double Doubles __attribute__((vector_size(8 * kWidth)));
typedef std::int64_t Masks __attribute__((vector_size(8 * kWidth)));
typedef float Floats __attribute__((vector_size(4 * kWidth)));
typedef std::int32_t FloatMasks __attribute__((vector_size(4 * kWidth)));

VELMORA_FRAME_LANE Doubles Every(double v) { return Doubles{v, v, v, v}; }
VELMORA_FRAME_LANE Floats Every(float v) { return Floats{v, v, v, v}; }

VELMORA_FRAME_LANE Doubles LoadDoubles(const double* p) {
  Doubles v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
VELMORA_FRAME_LANE Floats LoadFloats(const float* p) {
  Floats v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
VELMORA_FRAME_LANE void Store(double* p, Doubles v) { std::memcpy(p, &v, sizeof v); }
VELMORA_FRAME_LANE void Store(float* p, Floats v) { std::memcpy(p, &v, sizeof v); }

// Each float as a double, exactly; each double rounded to a float. (The
// generic conversion would go through two halves and memory.)
VELMORA_FRAME_LANE Doubles Widen(Floats v) {
  return _mm256_cvtps_pd(v);
}
VELMORA_FRAME_LANE Floats Narrow(Doubles v) {
  return _mm256_cvtpd_ps(v);
}

// Each lane with its sign bit cleared.
VELMORA_FRAME_LANE Doubles Abs(Doubles v) {
  const Masks magnitude = Masks{} + INT64_MAX;
  return __builtin_bit_cast(Doubles, __builtin_bit_cast(Masks, v) & magnitude);
}
VELMORA_FRAME_LANE Floats Abs(Floats v) {
  const FloatMasks magnitude = FloatMasks{} + INT32_MAX;
  return __builtin_bit_cast(Floats, __builtin_bit_cast(FloatMasks, v) & magnitude);
}

// A held peak raised to each lane's magnitude; values that are not finite
// are not levels.
VELMORA_FRAME_LANE Floats RaisedPeak(Floats peak, Floats v) {
  const Floats a = Abs(v);
  const FloatMasks raise = (a > peak) & (a <= Every(FLT_MAX));
  return raise ? a : peak;
}


// Four frames of each channel.
struct FramePair {
  Floats left;
  Floats right;
};

// Four frames of each channel from frame `at` on (the right one silent for
// mono), and back. Interleaved stereo is taken apart and put together with
// shuffles; frames past the span's end read as silence and are not written.
template <bool kStereo, Layout kLayout = Layout::kAny>
VELMORA_FRAME_LANE FramePair LoadFrames(const Channels& io, std::int32_t at) {
  constexpr bool kPaired = kStereo && kLayout == Layout::kInterleaved;
  if (at + kWidth <= io.frames) {
    const float* const x = io.left + at * (kPaired ? 2 : io.stride);
    if (kPaired || (kStereo && io.stride == 2 && io.right == io.left + 1)) {
      const Floats a = LoadFloats(x);
      const Floats b = LoadFloats(x + 4);
      return {__builtin_shufflevector(a, b, 0, 2, 4, 6), __builtin_shufflevector(a, b, 1, 3, 5, 7)};
    }
    if (io.stride == 1) return {LoadFloats(x), kStereo ? LoadFloats(io.right + at) : Floats{}};
  }
  alignas(16) float l[kWidth] = {};
  alignas(16) float r[kWidth] = {};
  for (std::int32_t k = 0; k < kWidth && at + k < io.frames; ++k) {
    l[k] = io.left[(at + k) * io.stride];
    if (kStereo) r[k] = io.right[(at + k) * io.stride];
  }
  return {LoadFloats(l), LoadFloats(r)};
}

template <bool kStereo, Layout kLayout = Layout::kAny>
VELMORA_FRAME_LANE void StoreFrames(const Channels& io, std::int32_t at, FramePair v) {
  constexpr bool kPaired = kStereo && kLayout == Layout::kInterleaved;
  if (at + kWidth <= io.frames) {
    float* const x = io.left + at * (kPaired ? 2 : io.stride);
    if (kPaired || (kStereo && io.stride == 2 && io.right == io.left + 1)) {
      Store(x, __builtin_shufflevector(v.left, v.right, 0, 4, 1, 5));
      Store(x + 4, __builtin_shufflevector(v.left, v.right, 2, 6, 3, 7));
      return;
    }
    if (io.stride == 1) {
      Store(x, v.left);
      if (kStereo) Store(io.right + at, v.right);
      return;
    }
  }
  alignas(16) float l[kWidth];
  alignas(16) float r[kWidth];
  Store(l, v.left);
  Store(r, v.right);
  for (std::int32_t k = 0; k < kWidth && at + k < io.frames; ++k) {
    io.left[(at + k) * io.stride] = l[k];
    if (kStereo) io.right[(at + k) * io.stride] = r[k];
  }
}

// Whether any lane of the mask is set.
VELMORA_FRAME_LANE bool Any(FloatMasks m) {
  return _mm_movemask_ps(__builtin_bit_cast(__m128, m)) != 0;
}

// The largest and the smallest lane (no lane holds a NaN).
VELMORA_FRAME_LANE float Largest(Floats v) {
  float m = v[0];
  for (int k = 1; k < kWidth; ++k) m = v[k] > m ? v[k] : m;
  return m;
}
VELMORA_FRAME_LANE float Smallest(Floats v) {
  float m = v[0];
  for (int k = 1; k < kWidth; ++k) m = v[k] < m ? v[k] : m;
  return m;
}

}  // namespace velmora::maths::frames

#endif
