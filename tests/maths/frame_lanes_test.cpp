// The frame helpers put every frame's sample in its own lane and back, in
// four and eight lanes: interleaved, planar and strided spans, spans that
// end inside a lane set (silence read past the end, nothing written past
// it), the gain trace's pairs, and the lanes' conversions and meters.
#include "maths/frame_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velmora::maths_test {
namespace {

#if VELMORA_FOUR_LANES

using maths::frames::Channels;
using maths::frames::Layout;

// What one lane set of a span gave: each channel's lanes as loaded, and
// the trace's pairs.
struct Seen {
  float left[8];
  float right[8];
  float firstOfFour[8];
  float secondOfFour[8];
};

// Loads the frames from `at` on, stores them back negated, and takes the
// pairs of the trace at 4 at.
template <bool kStereo, Layout kLayout>
struct Moves {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, std::int32_t at, const float* trace,
                                         Seen& seen) {
    typename F::FramePair v = F::template LoadFrames<kStereo, kLayout>(io, at);
    F::Store(seen.left, v.left);
    F::Store(seen.right, v.right);
    v.left = -v.left;
    v.right = -v.right;
    F::template StoreFrames<kStereo, kLayout>(io, at, v);
    const typename F::FramePair p = F::FirstPairs(trace + 4 * at);
    F::Store(seen.firstOfFour, p.left);
    F::Store(seen.secondOfFour, p.right);
  }
};

// The lanes' arithmetic on one lane set of x: widened and narrowed again,
// doubles rounded to floats, the peak a meter holds and its largest and
// smallest lane, whether any lane is negative, and a choice by that mask.
struct Results {
  float narrowed[8];
  float rounded[8];
  float peak[8];
  float largest;
  float smallest;
  bool anyNegative;
  float chosen[8];
};

template <bool, Layout>
struct Arithmetic {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, const double* d, Results& r) {
    const typename F::Floats x = F::LoadFloats(io.left);
    F::Store(r.narrowed, F::Narrow(F::Widen(x)));
    F::Store(r.rounded, F::Narrow(F::LoadDoubles(d)));
    const typename F::Floats peak = F::RaisedPeak(F::Every(0.5f), x);
    F::Store(r.peak, peak);
    r.largest = F::Largest(peak);
    r.smallest = F::Smallest(peak);
    const typename F::FloatMasks negative = F::Mask(x < typename F::Floats{});
    r.anyNegative = F::Any(negative);
    F::Store(r.chosen, F::Select(negative, F::Every(-1.0f), F::Every(1.0f)));
  }
};

template <template <bool, Layout> class Stage, bool kStereo, Layout kLayout, typename... A>
void InWidth(int width, A&&... a) {
  using S = Stage<kStereo, kLayout>;
  if (width == 8) {
    maths::frames::InEightLanes<S>(std::forward<A>(a)...);
  } else {
    maths::frames::InFourLanes<S>(std::forward<A>(a)...);
  }
}

std::vector<int> Widths() {
  std::vector<int> w;
  if (maths::lanes::FourLanes()) w.push_back(4);
  if (maths::lanes::EightLanes()) w.push_back(8);
  return w;
}

// Sample c of frame i, distinct for every frame and channel.
float Sample(std::int32_t i, int c) {
  return static_cast<float>(1 + i * 2 + c) * 0.25f;
}

TEST(FrameLanes, EveryFrameHasItsOwnLaneInEveryLayout) {
  constexpr std::int32_t kFrames = 21;  // the last lane set cut short in both widths
  std::vector<float> trace(4 * 32);
  for (std::size_t k = 0; k < trace.size(); ++k) trace[k] = static_cast<float>(k);
  for (const int width : Widths()) {
    for (const std::ptrdiff_t stride : {1, 2, 3}) {
      SCOPED_TRACE(::testing::Message() << width << " lanes, stride " << stride);
      // Planar for stride 1, interleaved for 2, and a third channel the
      // helpers must leave alone for 3.
      std::vector<float> a(kFrames * stride + 8, 99.0f);
      std::vector<float> b(kFrames + 8, 99.0f);
      float* right = stride == 1 ? b.data() : a.data() + 1;
      for (std::int32_t i = 0; i < kFrames; ++i) {
        a[i * stride] = Sample(i, 0);
        right[i * stride] = Sample(i, 1);
      }
      const Channels io{a.data(), right, stride, kFrames};
      for (std::int32_t at = 0; at < kFrames; at += width) {
        Seen seen{};
        if (stride == 2) {
          InWidth<Moves, true, Layout::kInterleaved>(width, io, at, trace.data(), seen);
        } else {
          InWidth<Moves, true, Layout::kAny>(width, io, at, trace.data(), seen);
        }
        for (int k = 0; k < width; ++k) {
          const bool inside = at + k < kFrames;
          EXPECT_EQ(seen.left[k], inside ? Sample(at + k, 0) : 0.0f) << "frame " << at + k;
          EXPECT_EQ(seen.right[k], inside ? Sample(at + k, 1) : 0.0f) << "frame " << at + k;
          EXPECT_EQ(seen.firstOfFour[k], static_cast<float>(4 * (at + k)));
          EXPECT_EQ(seen.secondOfFour[k], static_cast<float>(4 * (at + k) + 1));
        }
      }
      for (std::int32_t i = 0; i < kFrames; ++i) {
        EXPECT_EQ(a[i * stride], -Sample(i, 0)) << "frame " << i;
        EXPECT_EQ(right[i * stride], -Sample(i, 1)) << "frame " << i;
        if (stride == 3) {
          EXPECT_EQ(a[i * stride + 2], 99.0f) << "frame " << i;
        }
      }
      // Nothing past the span's end.
      for (std::size_t k = kFrames * stride; k < a.size(); ++k) {
        EXPECT_EQ(a[k], 99.0f) << "past the end, " << k;
      }
      if (stride == 1) {
        for (std::size_t k = kFrames; k < b.size(); ++k) {
          EXPECT_EQ(b[k], 99.0f) << k;
        }
      }
    }
  }
}

TEST(FrameLanes, ConversionsAndMetersAreEachLanesOwn) {
  const float x[8] = {0.75f, -2.5f, NAN, INFINITY, 1e-40f, -0.0f, 3.0f, 0.25f};
  const double d[8] = {0.1,   -1e300, 1.0 + 0x1p-24, 1.0 + 0x1p-23 + 0x1p-24,
                       5e-46, -3e-39, NAN,           1e40};
  for (const int width : Widths()) {
    SCOPED_TRACE(::testing::Message() << width << " lanes");
    // Each lane set taken from the start and, for four, from the middle.
    for (int from = 0; from + width <= 8; from += 4) {
      const Channels io{const_cast<float*>(x + from), nullptr, 1, width};
      Results r{};
      InWidth<Arithmetic, false, Layout::kAny>(width, io, d + from, r);
      float largest = 0.0f;
      float smallest = FLT_MAX;
      bool anyNegative = false;
      for (int k = 0; k < width; ++k) {
        const float v = x[from + k];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.narrowed[k]), std::bit_cast<std::uint32_t>(v));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.rounded[k]),
                  std::bit_cast<std::uint32_t>(static_cast<float>(d[from + k])))
            << "lane " << k;
        const float a = std::fabs(v);
        const float peak = a > 0.5f && a <= FLT_MAX ? a : 0.5f;
        EXPECT_EQ(r.peak[k], peak) << "lane " << k;
        EXPECT_EQ(r.chosen[k], v < 0.0f ? -1.0f : 1.0f) << "lane " << k;
        largest = peak > largest ? peak : largest;
        smallest = peak < smallest ? peak : smallest;
        anyNegative = anyNegative || v < 0.0f;
      }
      EXPECT_EQ(r.largest, largest);
      EXPECT_EQ(r.smallest, smallest);
      EXPECT_EQ(r.anyNegative, anyNegative);
    }
  }
}

#endif

}  // namespace
}  // namespace velmora::maths_test
