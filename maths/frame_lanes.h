// Four or eight consecutive frames of one channel in one vector, for the
// compressors' loops whose frames do not depend on each other: detection,
// gains applied, the ceiling and the meters. The vectors are there where the
// build has four lanes (maths/pairs.h), in functions compiled for them.
// Generic vectors round every lane exactly as the lone operation would, so a
// loop over them gives the bits of the loop over frames.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "maths/pairs.h"

namespace velmora::maths::frames {

// The most lanes any stage takes.
constexpr int kMostLanes = 8;

// The frames to a multiple of every width: a stage's buffers hold this
// many, padded past the span's end.
constexpr std::int32_t Padded(std::int32_t n) {
  return (n + kMostLanes - 1) / kMostLanes * kMostLanes;
}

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

// A follower with a limiter's peak envelope beside it, a span behind: each
// step also follows the limiter's level i, which it replaces in `levels`
// with the envelope.
template <typename Pre>
struct LimiterBeside {
  Pre pre;
  PeakFollower limiter;
  double* levels;

  [[gnu::always_inline]] double operator()(std::int32_t i) {
    levels[i] = limiter(i);
    return pre(i);
  }
};

}  // namespace velmora::maths::frames

#if VELMORA_FOUR_LANES

namespace velmora::maths::frames {

// The doubles' vectors are maths/pairs.h's; beside them, as many floats.
template <int W>
struct FrameVectors : lanes::VectorsOf<W> {
  typedef float Floats __attribute__((vector_size(4 * W)));
  typedef std::int32_t FloatMasks __attribute__((vector_size(4 * W)));
};

// The helpers for W lanes (four or eight). Like the lanes of maths/pairs.h,
// they are members compiled for no instruction set of their own, always
// inlined into the functions that are (InFourLanes, InEightLanes); the few
// instructions GCC would not choose by itself are inline assembly, for the
// wide builtins are refused outside such functions.
template <int W>
struct FrameLanes {
  static_assert(W == 4 || W == 8);
  static constexpr int kWidth = W;
  // maths/pairs.h's lanes of the same width, for the stages that raise
  // powers.
  using Lanes = std::conditional_t<W == 8, lanes::Octets, lanes::Quads>;
  using Doubles = typename FrameVectors<W>::Doubles;
  using Masks = typename FrameVectors<W>::Integers;
  using Floats = typename FrameVectors<W>::Floats;
  using FloatMasks = typename FrameVectors<W>::FloatMasks;

  // W frames of each channel.
  struct FramePair {
    Floats left;
    Floats right;
  };

  template <typename V, typename T>
  [[gnu::always_inline]] static V EveryOf(T v) {
    V r;
#pragma GCC unroll 8
    for (int k = 0; k < W; ++k) r[k] = v;
    return r;
  }
  [[gnu::always_inline]] static Doubles Every(double v) {
    return EveryOf<Doubles>(v);
  }
  [[gnu::always_inline]] static Floats Every(float v) {
    return EveryOf<Floats>(v);
  }

  [[gnu::always_inline]] static Doubles LoadDoubles(const double* p) {
    Doubles v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  [[gnu::always_inline]] static Floats LoadFloats(const float* p) {
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  [[gnu::always_inline]] static void Store(double* p, Doubles v) {
    std::memcpy(p, &v, sizeof v);
  }
  [[gnu::always_inline]] static void Store(float* p, Floats v) {
    std::memcpy(p, &v, sizeof v);
  }

  // A comparison's lanes kept whole (maths/pairs.h's Lanes::Mask): GCC 12
  // takes combinations of eight lanes' comparisons a lane at a time here.
  template <typename M>
  [[gnu::always_inline]] static M Mask(M m) {
#if !defined(__clang__)
    if constexpr (W == 8) asm("" : "+v"(m));
#endif
    return m;
  }

  // m ? a : b lane by lane, for a mask m held in a variable: bit operations,
  // which GCC 12 keeps whole where it would take the choice of eight lanes
  // one at a time. (A comparison written in the choice itself it keeps
  // whole.)
  template <typename M, typename V>
  [[gnu::always_inline]] static V Select(M m, V a, V b) {
    return __builtin_bit_cast(V, (__builtin_bit_cast(M, a) & m) | (__builtin_bit_cast(M, b) & ~m));
  }

  // Each float as a double, exactly; each double rounded to a float, in one
  // instruction each (the generic conversion goes through two halves and
  // memory).
  [[gnu::always_inline]] static Doubles Widen(Floats v) {
#if !defined(__clang__)
    Doubles d;
    asm("vcvtps2pd %1, %0" : "=v"(d) : "v"(v));
    return d;
#else
    return __builtin_convertvector(v, Doubles);
#endif
  }
  [[gnu::always_inline]] static Floats Narrow(Doubles v) {
#if !defined(__clang__)
    Floats f;
    asm("vcvtpd2ps %1, %0" : "=v"(f) : "v"(v));
    return f;
#else
    return __builtin_convertvector(v, Floats);
#endif
  }

  // Each lane with its sign bit cleared.
  [[gnu::always_inline]] static Doubles Abs(Doubles v) {
    const Masks magnitude = Masks{} + INT64_MAX;
    return __builtin_bit_cast(Doubles, __builtin_bit_cast(Masks, v) & magnitude);
  }
  [[gnu::always_inline]] static Floats Abs(Floats v) {
    const FloatMasks magnitude = FloatMasks{} + INT32_MAX;
    return __builtin_bit_cast(Floats, __builtin_bit_cast(FloatMasks, v) & magnitude);
  }

  // A held peak raised to each lane's magnitude; values that are not finite
  // are not levels.
  [[gnu::always_inline]] static Floats RaisedPeak(Floats peak, Floats v) {
    const Floats a = Abs(v);
    return Select(Mask(a > peak) & Mask(a <= Every(FLT_MAX)), a, peak);
  }

  // An interleaved pair of vectors taken apart into their channels, and put
  // together again.
  [[gnu::always_inline]] static FramePair Apart(Floats a, Floats b) {
    if constexpr (W == 4) {
      return {__builtin_shufflevector(a, b, 0, 2, 4, 6), __builtin_shufflevector(a, b, 1, 3, 5, 7)};
    } else {
      return {__builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14),
              __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15)};
    }
  }
  [[gnu::always_inline]] static FramePair Together(Floats l, Floats r) {
    if constexpr (W == 4) {
      return {__builtin_shufflevector(l, r, 0, 4, 1, 5), __builtin_shufflevector(l, r, 2, 6, 3, 7)};
    } else {
      return {__builtin_shufflevector(l, r, 0, 8, 1, 9, 2, 10, 3, 11),
              __builtin_shufflevector(l, r, 4, 12, 5, 13, 6, 14, 7, 15)};
    }
  }

  // The first two of every four floats from p on, 4 W of them: the first
  // of each in one vector and the second in another.
  [[gnu::always_inline]] static FramePair FirstPairs(const float* p) {
    const Floats a = LoadFloats(p);
    const Floats b = LoadFloats(p + W);
    const Floats c = LoadFloats(p + 2 * W);
    const Floats d = LoadFloats(p + 3 * W);
    if constexpr (W == 4) {
      const Floats ab = __builtin_shufflevector(a, b, 0, 4, 1, 5);
      const Floats cd = __builtin_shufflevector(c, d, 0, 4, 1, 5);
      return {__builtin_shufflevector(ab, cd, 0, 1, 4, 5),
              __builtin_shufflevector(ab, cd, 2, 3, 6, 7)};
    } else {
      const Floats ab = __builtin_shufflevector(a, b, 0, 4, 8, 12, 1, 5, 9, 13);
      const Floats cd = __builtin_shufflevector(c, d, 0, 4, 8, 12, 1, 5, 9, 13);
      return {__builtin_shufflevector(ab, cd, 0, 1, 2, 3, 8, 9, 10, 11),
              __builtin_shufflevector(ab, cd, 4, 5, 6, 7, 12, 13, 14, 15)};
    }
  }

  // W frames of each channel from frame `at` on (the right one silent for
  // mono), and back. Interleaved stereo is taken apart and put together
  // with shuffles; frames past the span's end read as silence and are not
  // written.
  template <bool kStereo, Layout kLayout = Layout::kAny>
  [[gnu::always_inline]] static FramePair LoadFrames(const Channels& io, std::int32_t at) {
    constexpr bool kPaired = kStereo && kLayout == Layout::kInterleaved;
    if (at + W <= io.frames) {
      const float* const x = io.left + at * (kPaired ? 2 : io.stride);
      if (kPaired || (kStereo && io.stride == 2 && io.right == io.left + 1)) {
        return Apart(LoadFloats(x), LoadFloats(x + W));
      }
      if (io.stride == 1) return {LoadFloats(x), kStereo ? LoadFloats(io.right + at) : Floats{}};
    }
    alignas(32) float l[W] = {};
    alignas(32) float r[W] = {};
    for (std::int32_t k = 0; k < W && at + k < io.frames; ++k) {
      l[k] = io.left[(at + k) * io.stride];
      if (kStereo) r[k] = io.right[(at + k) * io.stride];
    }
    return {LoadFloats(l), LoadFloats(r)};
  }

  template <bool kStereo, Layout kLayout = Layout::kAny>
  [[gnu::always_inline]] static void StoreFrames(const Channels& io, std::int32_t at, FramePair v) {
    constexpr bool kPaired = kStereo && kLayout == Layout::kInterleaved;
    if (at + W <= io.frames) {
      float* const x = io.left + at * (kPaired ? 2 : io.stride);
      if (kPaired || (kStereo && io.stride == 2 && io.right == io.left + 1)) {
        const FramePair p = Together(v.left, v.right);
        Store(x, p.left);
        Store(x + W, p.right);
        return;
      }
      if (io.stride == 1) {
        Store(x, v.left);
        if (kStereo) Store(io.right + at, v.right);
        return;
      }
    }
    alignas(32) float l[W];
    alignas(32) float r[W];
    Store(l, v.left);
    Store(r, v.right);
    for (std::int32_t k = 0; k < W && at + k < io.frames; ++k) {
      io.left[(at + k) * io.stride] = l[k];
      if (kStereo) io.right[(at + k) * io.stride] = r[k];
    }
  }

  // Whether any lane of the mask is set, from the lanes' sign bits.
  [[gnu::always_inline]] static bool Any(FloatMasks m) {
#if !defined(__clang__)
    int bits;
    asm("vmovmskps %1, %0" : "=r"(bits) : "x"(m));
    return bits != 0;
#else
    bool any = false;
    for (int k = 0; k < W; ++k) any = any || m[k] != 0;
    return any;
#endif
  }

  // The largest and the smallest lane (no lane holds a NaN).
  template <typename V>
  [[gnu::always_inline]] static auto Largest(V v) {
    auto m = v[0];
    for (int k = 1; k < W; ++k) m = v[k] > m ? v[k] : m;
    return m;
  }
  template <typename V>
  [[gnu::always_inline]] static auto Smallest(V v) {
    auto m = v[0];
    for (int k = 1; k < W; ++k) m = v[k] < m ? v[k] : m;
    return m;
  }
};

// Stage::Run<FrameLanes<W>>(a...) in a function compiled for W lanes.
template <typename Stage, typename... A>
VELMORA_FOUR_LANES_TARGET void InFourLanes(A&&... a) {
  Stage::template Run<FrameLanes<4>>(std::forward<A>(a)...);
}
template <typename Stage, typename... A>
VELMORA_EIGHT_LANES_TARGET void InEightLanes(A&&... a) {
  Stage::template Run<FrameLanes<8>>(std::forward<A>(a)...);
}

// Stage<kStereo, the span's layout> over the span io in the most lanes the
// processor has, or false where it has none.
template <template <bool, Layout> class Stage, bool kStereo, typename... A>
inline bool InMostLanes(const Channels& io, A&&... a) {
  if (!lanes::FourLanes()) return false;
  WithLayout<kStereo>(io, [&](auto layout) {
    using S = Stage<kStereo, decltype(layout)::value>;
    if (lanes::EightLanes()) {
      InEightLanes<S>(io, std::forward<A>(a)...);
    } else {
      InFourLanes<S>(io, std::forward<A>(a)...);
    }
  });
  return true;
}

}  // namespace velmora::maths::frames

#endif
