// Orvane's blocks: the HARD path in one pass, the SOFT path's two stages at
// twice the rate between the resamplers, clip, dither and meters.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "dsp/nsp_rand_uni.h"
#include "mastering_engine.h"
#include "maths/frame_lanes.h"
#include "maths/maths.h"
#include "maths/pairs.h"
#include "maths/power_table.h"

namespace velmora::orvane {

namespace {

constexpr double kNoiseScale = 1.5490794;
constexpr double kHalfStep = 1.52587890625e-05;       // 2^-16
constexpr double kDitherHeadroom = 0.9999847412109375;  // 1 - 2^-16

enum Resampler { kUpLeft = 0, kUpRight, kDownLeft, kDownRight };

// The most a detector takes: 60 dB above full scale. A larger level (a
// damaged stream, an infinity) counts as this much and a value that is no
// number at all as silence, so one bad sample can neither leave an envelope
// at infinity or NaN nor hold the gain down for seconds.
constexpr double kDetectorLimit = 1000.0;

inline double Detected(double a, double b) {
  const double p = a > b ? a : b;
  if (p <= kDetectorLimit) return p;
  return p > kDetectorLimit ? kDetectorLimit : 0.0;
}

// Largest magnitude of a channel, ignoring values that are not finite.
float PeakOf(const float* x, std::int32_t n, std::ptrdiff_t stride) {
  float m = 0.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    const float a = std::fabs(x[i * stride]);
    if (a > m) m = a;
  }
  if (m <= FLT_MAX) return m;
  m = 0.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    const float a = std::fabs(x[i * stride]);
    if (a > m && a <= FLT_MAX) m = a;
  }
  return m;
}

// Raises a held peak to |v|; values that are not finite are not levels.
inline void RaisePeak(float& peak, float v) {
  const float a = std::fabs(v);
  if (a > peak && a <= FLT_MAX) peak = a;
}

// The ceiling: beyond it a sample becomes the ceiling and its gain member
// records the cut; a sample that is no number at all becomes silence.
inline void Clip(float& y, float& member, float c, float nc) {
  const float a = std::fabs(y);
  if (a <= c) return;
  if (a > c) {
    member = member * (c / a);
    y = y >= 0.0f ? c : nc;
  } else {
    y = 0.0f;
  }
}

// The dither filter's working copy for one block.
struct Shaper {
  float b0, b1, b2, a1, a2, x1, x2, y1, y2;

  explicit Shaper(const DitherGenerator& d)
      : b0(d.b0), b1(d.b1), b2(d.b2), a1(d.a1), a2(d.a2), x1(d.x1), x2(d.x2), y1(d.y1),
        y2(d.y2) {}
  void SaveTo(DitherGenerator& d) const {
    d.x1 = x1;
    d.x2 = x2;
    d.y1 = y1;
    d.y2 = y2;
  }
  // The shaped noise of one frame from one uniform value; Scaled() gives
  // what it adds to the frame's samples, apart from the filter's loop.
  float Filtered(float v) {
    const float y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    return y;
  }
  static double Scaled(float y) {
    const double shaped = std::max(-1.0, std::min(1.0, y * kNoiseScale));
    return shaped * kHalfStep;
  }
};

// The frames a block works through at a time, envelopes first, then gains.
constexpr std::int32_t kSpanFrames = 1024;

// The soft knee's settings for a block.
struct Knee {
  double low;
  double high;
  double centre;
  double ratio;
  double exponent;  // 1 / ratio - 1
  double constant;
  double below;  // the double under high: above it is past the knee
};

// The first step of the knee's gain for envelopes that all lie within it,
// a lane at a time: 10 raised to how far into the knee each one is.
template <typename L>
[[gnu::always_inline]] inline typename L::Doubles KneeRise(typename L::Doubles e, const Knee& k,
                                                          const typename L::PowersOf& ofTen) {
  return ofTen.Raise((e - L::Both(k.low)) / (L::Both(k.high) - L::Both(k.low)));
}

// The knee's gain of envelopes that all lie within it, from their rises q
// (KneeRise of e).
template <typename L>
[[gnu::always_inline]] inline typename L::Doubles WithinKnee(
    typename L::Doubles e, typename L::Doubles q, const Knee& k,
    const typename L::PowersOf& fromCentre) {
  using D = typename L::Doubles;
  const D d = q * (L::Both(k.ratio) - L::Both(1.0)) / L::Both(9.0) +
              (L::Both(10.0) - L::Both(k.ratio)) / L::Both(9.0);
  return fromCentre.Raise((d - L::Both(1.0)) / d) * L::Pow(e, L::Both(1.0) / d - L::Both(1.0));
}

// The soft knee's gain for each envelope: 1 up to the knee's start, within
// it a ratio that rises from 1 to the full ratio, the full ratio from its
// end on. Lanes whose envelopes lie in the knee, or past it, are worked out
// together; a lane that has no part in a form works it out on a stand-in
// value and keeps its own result.
// With kTable, the gains past the knee come from `table`, prepared for the
// knee's exponent and for envelopes from its end on.
struct NoTable {
  NoTable(const maths::PowerTable&, double, double) {}
};

// Whether each lane's envelope lies within the knee.
template <typename L>
[[gnu::always_inline]] inline auto WithinOf(typename L::Doubles e, const Knee& k) {
  return L::Mask(e > L::Both(k.low)) & ~L::Mask(e >= L::Both(k.high));
}

// KneeRise of one lane set, where any of its envelopes lies within the
// knee, the others standing in its end.
template <typename L>
[[gnu::always_inline]] inline void StoreKneeRise(const double* envelopes, double* rises,
                                                 const Knee& k,
                                                 const typename L::PowersOf& ofTen) {
  const typename L::Doubles e = L::Load(envelopes);
  const auto within = WithinOf<L>(e, k);
  if (L::Any(within)) L::Store(rises, KneeRise<L>(within ? e : L::Both(k.high), k, ofTen));
}

// The envelopes that follow(i) works out frame by frame and returns, stored
// in envelopes[i], and beside them (FollowBeside) KneeRise of each lane set
// with an envelope within the knee, the others standing in its end. rises
// covers the whole lane sets only.
template <typename L>
struct KneeRisesBeside {
  const double* envelopes;
  double* rises;
  const Knee& k;
  const typename L::PowersOf& ofTen;

  [[gnu::always_inline]] void Set(std::int32_t at) const {
    StoreKneeRise<L>(envelopes + at, rises + at, k, ofTen);
  }
  [[gnu::always_inline]] void Frame(std::int32_t) const {}
};

template <typename L, typename Follow>
[[gnu::always_inline]] inline void FollowKneeRisesIn(double* envelopes, double* rises,
                                                     std::int32_t n, const Knee& k,
                                                     Follow& follow) {
  const typename L::PowersOf ofTen(10.0);
  maths::lanes::FollowBeside<L::kCount>(envelopes, n, follow,
                                        KneeRisesBeside<L>{envelopes, rises, k, ofTen});
}

template <typename L, bool kTable>
[[gnu::always_inline]] inline void KneeGainsIn(const double* envelopes, const double* rises,
                                               double* gains, std::int32_t n, const Knee& k,
                                               const maths::PowerTable& table) {
  using D = typename L::Doubles;
  const typename L::PowersOf fromCentre(k.centre);
  using Past = std::conditional_t<kTable, maths::lanes::TableGains<L>, NoTable>;
  const Past fromTable(table, k.below, k.constant);
  std::int32_t i = 0;
  for (; i + L::kCount <= n; i += L::kCount) {
    const D e = L::Load(envelopes + i);
    const auto past = L::Mask(e > L::Both(k.low)) & L::Mask(e >= L::Both(k.high));
    const auto within = WithinOf<L>(e, k);
    D g = L::Both(1.0);
    if (L::Any(within)) {
      const D w = WithinKnee<L>(within ? e : L::Both(k.high), L::Load(rises + i), k, fromCentre);
      g = within ? w : g;
    }
    if (L::Any(past)) {
      if constexpr (kTable) {
        g = past ? fromTable.Of(e, envelopes + i) : g;
      } else {
        const D raised = L::Pow(past ? e : L::Both(1.0), L::Both(k.exponent));
        g = past ? raised * L::Both(k.constant) : g;
      }
    }
    L::Store(gains + i, g);
  }
  for (; i < n; ++i) {
    const double e = envelopes[i];
    double g = 1.0;
    if (e > k.low) {
      if (e >= k.high) {
        g = maths::pow(e, k.exponent) * k.constant;
      } else {
        const double q = maths::pow(10.0, (e - k.low) / (k.high - k.low));
        const double d = q * (k.ratio - 1.0) / 9.0 + (10.0 - k.ratio) / 9.0;
        g = maths::pow(k.centre, (d - 1.0) / d) * maths::pow(e, 1.0 / d - 1.0);
      }
    }
    gains[i] = g;
  }
}

// FollowKneeRisesIn for a follower that also carries the limiter's
// envelope (LimiterBeside), with the limiter's gains from `table` beside
// the rises: pow(levels[i], y) * factor above the threshold, else 1, into
// limits, y and the threshold being those the table was prepared for.
template <typename L, typename Follow>
[[gnu::always_inline]] inline void FollowKneeRisesRaisingIn(double* envelopes, double* rises,
                                                            std::int32_t n, const Knee& k,
                                                            Follow& follow,
                                                            const maths::PowerTable& table,
                                                            const double* levels, double* limits,
                                                            double threshold, double factor) {
  const typename L::PowersOf ofTen(10.0);
  const maths::lanes::TableGains<L> gains(table, threshold, factor);
  using Both = maths::lanes::BothBeside<KneeRisesBeside<L>, maths::lanes::RaisedBeside<L>>;
  maths::lanes::FollowBeside<L::kCount>(
      envelopes, n, follow, Both{{envelopes, rises, k, ofTen}, {gains, levels, limits, threshold}});
}

#if VELMORA_FOUR_LANES
// These as stages for maths::frames::InFourLanes and InEightLanes, in the
// lanes of maths/pairs.h of the width they are compiled for.
struct KneeRisesStage {
  template <typename F, typename Follow>
  [[gnu::always_inline]] static void Run(double* envelopes, double* rises, std::int32_t n,
                                         const Knee& k, Follow& follow) {
    FollowKneeRisesIn<typename F::Lanes>(envelopes, rises, n, k, follow);
  }
};

struct KneeRisesRaisingStage {
  template <typename F, typename Follow>
  [[gnu::always_inline]] static void Run(double* envelopes, double* rises, std::int32_t n,
                                         const Knee& k, Follow& follow,
                                         const maths::PowerTable& table, const double* levels,
                                         double* limits, double threshold, double factor) {
    FollowKneeRisesRaisingIn<typename F::Lanes>(envelopes, rises, n, k, follow, table, levels,
                                                limits, threshold, factor);
  }
};

template <bool kTable>
struct KneeGainsStage {
  template <typename F>
  [[gnu::always_inline]] static void Run(const double* envelopes, const double* rises,
                                         double* gains, std::int32_t n, const Knee& k,
                                         const maths::PowerTable& table) {
    KneeGainsIn<typename F::Lanes, kTable>(envelopes, rises, gains, n, k, table);
  }
};

// Stage in the most lanes the processor has, or false where it has none.
template <typename Stage, typename... A>
bool InWidestLanes(A&&... a) {
  if (maths::lanes::EightLanes()) {
    maths::frames::InEightLanes<Stage>(std::forward<A>(a)...);
  } else if (maths::lanes::FourLanes()) {
    maths::frames::InFourLanes<Stage>(std::forward<A>(a)...);
  } else {
    return false;
  }
  return true;
}
#endif

// FollowKneeRisesIn, eight or four lanes at a time where the processor can.
template <typename Follow>
void FollowKneeRises(double* envelopes, double* rises, std::int32_t n, const Knee& k,
                     Follow& follow) {
#if VELMORA_FOUR_LANES
  if (InWidestLanes<KneeRisesStage>(envelopes, rises, n, k, follow)) return;
#endif
  FollowKneeRisesIn<maths::lanes::Pairs>(envelopes, rises, n, k, follow);
}

// FollowKneeRisesRaisingIn, in as many lanes.
template <typename Follow>
void FollowKneeRisesRaising(double* envelopes, double* rises, std::int32_t n, const Knee& k,
                            Follow& follow, const maths::PowerTable& table, const double* levels,
                            double* limits, double threshold, double factor) {
#if VELMORA_FOUR_LANES
  if (InWidestLanes<KneeRisesRaisingStage>(envelopes, rises, n, k, follow, table, levels, limits,
                                           threshold, factor)) {
    return;
  }
#endif
  FollowKneeRisesRaisingIn<maths::lanes::Pairs>(envelopes, rises, n, k, follow, table, levels,
                                                limits, threshold, factor);
}

// The knee's gains from the envelopes and the rises FollowKneeRises gave;
// past it from `table` where that serves the knee.
void KneeGains(const double* envelopes, const double* rises, double* gains, std::int32_t n,
               const Knee& k, maths::PowerTable& table) {
  const bool fromTable = table.Prepare(k.exponent, k.below);
#if VELMORA_FOUR_LANES
  if (fromTable ? InWidestLanes<KneeGainsStage<true>>(envelopes, rises, gains, n, k, table)
                : InWidestLanes<KneeGainsStage<false>>(envelopes, rises, gains, n, k, table)) {
    return;
  }
#endif
  using maths::lanes::Pairs;
  fromTable ? KneeGainsIn<Pairs, true>(envelopes, rises, gains, n, k, table)
            : KneeGainsIn<Pairs, false>(envelopes, rises, gains, n, k, table);
}

using maths::frames::Channels;
using maths::frames::Envelope;
using maths::frames::EnvelopeOf;
using maths::frames::Followed;
using maths::frames::LimiterBeside;
using maths::frames::PeakFollower;

// HARD mode's input levels, make-up gain and ceiling.
struct HardOutput {
  double gl;
  double gr;
  double m;
  float c;
  float nc;
};

// The meters a block gathers over its spans.
struct BlockMeters {
  float inLeft = 0.0f;
  float inRight = 0.0f;
  float outLeft = 0.0f;
  float outRight = 0.0f;
  float gainLeft = 1.0f;
  float gainRight = 1.0f;
};

// The input meters and each frame's detected level.
template <bool kStereo>
void DetectPlain(const Channels& io, const HardOutput& s, double* levels, BlockMeters& meters) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    const float l = io.left[i * io.stride];
    const float r = kStereo ? io.right[i * io.stride] : 0.0f;
    RaisePeak(meters.inLeft, l);
    if (kStereo) RaisePeak(meters.inRight, r);
    const double xl = l * s.gl;
    const double xr = r * s.gr;
    levels[i] = kStereo ? Detected(std::fabs(xl), std::fabs(xr)) : Detected(std::fabs(xl), 0.0);
  }
}

// The limiter at the input levels; the make-up gain applies to what it
// writes and then once more. Then the ceiling, the dither and the meters.
template <bool kStereo, bool kDither>
void OutputPlain(const Channels& io, const HardOutput& s, const double* gains,
                 const float* values, BlockMeters& meters) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    float* const l = io.left + i * io.stride;
    float* const r = io.right + i * io.stride;
    const double xl = *l * s.gl;
    const double xr = kStereo ? *r * s.gr : 0.0;
    const double g = gains[i];
    const auto member = static_cast<float>(1.0f * g);

    float yl = static_cast<float>(static_cast<float>(xl * g * s.m) * s.m);
    float ml = member;
    Clip(yl, ml, s.c, s.nc);
    float yr = 0.0f;
    float mr = member;
    if (kStereo) {
      yr = static_cast<float>(static_cast<float>(xr * g * s.m) * s.m);
      Clip(yr, mr, s.c, s.nc);
    }
    if (kDither) {
      const double d = Shaper::Scaled(values[i]);
      yl = static_cast<float>(yl * kDitherHeadroom + d);
      if (kStereo) yr = static_cast<float>(yr * kDitherHeadroom + d);
    }

    *l = yl;
    meters.outLeft = std::fabs(yl) > meters.outLeft ? std::fabs(yl) : meters.outLeft;
    meters.gainLeft = ml < meters.gainLeft ? ml : meters.gainLeft;
    if (kStereo) {
      *r = yr;
      meters.outRight = std::fabs(yr) > meters.outRight ? std::fabs(yr) : meters.outRight;
      meters.gainRight = mr < meters.gainRight ? mr : meters.gainRight;
    }
  }
}

#if VELMORA_FOUR_LANES
// The same, four or eight frames at a time (F's lanes): each stage's Run
// (maths::frames::InMostLanes). The lanes past the span's end hold silence,
// unit gain and no noise, which change no meter. The stages take their
// settings by value: held behind a reference, they would be loaded again
// after every store the loop makes, as any store might be to them.

// The output and gain meters, a lane each.
template <typename F>
struct MeterLanes {
  typename F::Floats outLeft;
  typename F::Floats outRight;
  typename F::Floats gainLeft;
  typename F::Floats gainRight;

  [[gnu::always_inline]] static MeterLanes Of(const BlockMeters& m) {
    return {F::Every(m.outLeft), F::Every(m.outRight), F::Every(m.gainLeft), F::Every(m.gainRight)};
  }
  template <bool kStereo>
  [[gnu::always_inline]] void To(BlockMeters& m) const {
    m.outLeft = F::Largest(outLeft);
    m.gainLeft = F::Smallest(gainLeft);
    if (kStereo) {
      m.outRight = F::Largest(outRight);
      m.gainRight = F::Smallest(gainRight);
    }
  }
};

// Detected() of each lane.
template <typename F>
[[gnu::always_inline]] inline typename F::Doubles DetectedLanes(typename F::Doubles a,
                                                                typename F::Doubles b) {
  using Doubles = typename F::Doubles;
  const Doubles limit = F::Every(kDetectorLimit);
  const Doubles p = a > b ? a : b;
  return p <= limit ? p : (p > limit ? limit : Doubles{});
}

// Shaper::Scaled() of each lane.
template <typename F>
[[gnu::always_inline]] inline typename F::Doubles ScaledLanes(typename F::Floats y) {
  using Doubles = typename F::Doubles;
  const Doubles v = F::Widen(y) * kNoiseScale;
  const Doubles low = v < F::Every(1.0) ? v : F::Every(1.0);
  return (F::Every(-1.0) < low ? low : F::Every(-1.0)) * kHalfStep;
}

// Clip() of each lane, then the dither's shaped noise (values) where it is
// on, and the output and gain meters.
template <typename F, bool kDither>
[[gnu::always_inline]] inline typename F::Floats CeilingLanes(
    typename F::Floats y, typename F::Floats member, float ceiling, float negativeCeiling,
    const float* values, typename F::Floats& peak, typename F::Floats& least) {
  using Floats = typename F::Floats;
  const Floats c = F::Every(ceiling);
  const Floats a = F::Abs(y);
  const typename F::FloatMasks over = F::Mask(a > c);
  // The division only where a lane clips, which is seldom.
  const Floats kept = F::Any(over) ? F::Select(over, member * (c / a), member) : member;
  y = a <= c ? y : F::Select(over, y >= Floats{} ? c : F::Every(negativeCeiling), Floats{});
  if (kDither) y = F::Narrow(F::Widen(y) * kDitherHeadroom + ScaledLanes<F>(F::LoadFloats(values)));
  peak = F::Abs(y) > peak ? F::Abs(y) : peak;
  least = kept < least ? kept : least;
  return y;
}

// The input meters alone, for SOFT mode.
template <bool kStereo, maths::frames::Layout kLayout>
struct InputPeakLanes {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, BlockMeters& meters) {
    typename F::Floats inLeft = F::Every(meters.inLeft);
    typename F::Floats inRight = F::Every(meters.inRight);
    for (std::int32_t i = 0; i < io.frames; i += F::kWidth) {
      const auto [l, r] = F::template LoadFrames<kStereo, kLayout>(io, i);
      inLeft = F::RaisedPeak(inLeft, l);
      if (kStereo) inRight = F::RaisedPeak(inRight, r);
    }
    meters.inLeft = F::Largest(inLeft);
    if (kStereo) meters.inRight = F::Largest(inRight);
  }
};

template <bool kStereo, maths::frames::Layout kLayout>
struct DetectLanes {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, const HardOutput s, double* levels,
                                         BlockMeters& meters) {
    typename F::Floats inLeft = F::Every(meters.inLeft);
    typename F::Floats inRight = F::Every(meters.inRight);
    for (std::int32_t i = 0; i < io.frames; i += F::kWidth) {
      const auto [l, r] = F::template LoadFrames<kStereo, kLayout>(io, i);
      inLeft = F::RaisedPeak(inLeft, l);
      if (kStereo) inRight = F::RaisedPeak(inRight, r);
      F::Store(levels + i,
               DetectedLanes<F>(F::Abs(F::Widen(l) * s.gl), F::Abs(F::Widen(r) * s.gr)));
    }
    meters.inLeft = F::Largest(inLeft);
    if (kStereo) meters.inRight = F::Largest(inRight);
  }
};

// OutputPlain() of a lane set of one channel.
template <typename F, bool kDither>
[[gnu::always_inline]] inline typename F::Floats OutputOf(
    typename F::Floats sample, const HardOutput& s, double gain, typename F::Doubles g,
    typename F::Floats member, const float* values, typename F::Floats& peak,
    typename F::Floats& least) {
  const typename F::Doubles x = F::Widen(sample) * gain;
  const typename F::Floats y = F::Narrow(F::Widen(F::Narrow(x * g * s.m)) * s.m);
  return CeilingLanes<F, kDither>(y, member, s.c, s.nc, values, peak, least);
}

// gains and values hold the span's frames padded with 1 and 0.
template <bool kDither>
struct OutputOfLanes {
  template <bool kStereo, maths::frames::Layout kLayout>
  struct Stage {
    template <typename F>
    [[gnu::always_inline]] static void Run(const Channels& io, const HardOutput s,
                                           const double* gains, const float* values,
                                           BlockMeters& meters) {
      auto lanes = MeterLanes<F>::Of(meters);
      for (std::int32_t i = 0; i < io.frames; i += F::kWidth) {
        const typename F::Doubles g = F::LoadDoubles(gains + i);
        const typename F::Floats member = F::Narrow(g);
        typename F::FramePair v = F::template LoadFrames<kStereo, kLayout>(io, i);
        v.left = OutputOf<F, kDither>(v.left, s, s.gl, g, member, values + i, lanes.outLeft,
                                      lanes.gainLeft);
        if (kStereo) {
          v.right = OutputOf<F, kDither>(v.right, s, s.gr, g, member, values + i, lanes.outRight,
                                         lanes.gainRight);
        }
        F::template StoreFrames<kStereo, kLayout>(io, i, v);
      }
      lanes.template To<kStereo>(meters);
    }
  };
};
#endif

// SOFT mode's stages at twice the rate, on the resamplers' buffers
// (stride 1). What the limiter stage needs.
struct SoftStage {
  double gl;
  double gr;
  double m;
};

// The pre-stage's detected levels.
template <bool kStereo>
void SoftLevelsPlain(const Channels& io, const SoftStage& s, double* levels) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    const double xl = io.left[i] * s.gl;
    const double xr = kStereo ? io.right[i] * s.gr : 0.0;
    levels[i] = Detected(std::fabs(xl), std::fabs(xr));
  }
}

// The pre-stage's output (its gains and the make-up gain applied) and the
// limiter's detected levels of it.
template <bool kStereo>
void LimiterInputPlain(const Channels& io, const SoftStage& s, const double* gains,
                       float (*stage)[kSpanFrames], double* levels) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    const double xl = io.left[i] * s.gl;
    const double xr = kStereo ? io.right[i] * s.gr : 0.0;
    const double g1 = gains[i];
    const auto yl = static_cast<float>(xl * g1 * s.m);
    const auto yr = static_cast<float>(xr * g1 * s.m);
    stage[0][i] = yl;
    stage[1][i] = yr;
    const double zl = yl * 1.0;
    const double zr = yr * 1.0;
    levels[i] = Detected(std::fabs(zl), std::fabs(zr));
  }
}

// The limiter's gains and the make-up gain applied; the trace gets the two
// stages' gain, one pair per frame.
template <bool kStereo>
void SoftOutputPlain(const Channels& io, const SoftStage& s, const double* gains,
                     const double* limits, float (*stage)[kSpanFrames], float* trace) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    const auto member = static_cast<float>(gains[i]);
    const double g2 = limits[i];
    const double zl = stage[0][i] * 1.0;
    const double zr = stage[1][i] * 1.0;
    const auto traced = static_cast<float>(member * g2);
    io.left[i] = static_cast<float>(zl * g2 * s.m);
    trace[2 * i] = traced;
    if (kStereo) {
      io.right[i] = static_cast<float>(zr * g2 * s.m);
      trace[2 * i + 1] = traced;
    }
  }
}

// The ceiling, the dither's shaped noise (values) and the meters after the down
// resamplers; trace holds one pair per frame at twice the rate, so frame i
// of the block takes pair 2i.
template <bool kStereo, bool kDither>
void CeilingPlain(const Channels& io, float c, float nc, const float* trace,
                  const float* values, BlockMeters& meters) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    float* const l = io.left + i * io.stride;
    float* const r = io.right + i * io.stride;
    float ml = trace[4 * static_cast<std::ptrdiff_t>(i)];
    float yl = *l;
    Clip(yl, ml, c, nc);
    float mr = 1.0f;
    float yr = 0.0f;
    if (kStereo) {
      mr = trace[4 * static_cast<std::ptrdiff_t>(i) + 1];
      yr = *r;
      Clip(yr, mr, c, nc);
    }
    if (kDither) {
      const double d = Shaper::Scaled(values[i]);
      yl = static_cast<float>(yl * kDitherHeadroom + d);
      if (kStereo) yr = static_cast<float>(yr * kDitherHeadroom + d);
    }
    *l = yl;
    if (std::fabs(yl) > meters.outLeft) meters.outLeft = std::fabs(yl);
    if (ml < meters.gainLeft) meters.gainLeft = ml;
    if (kStereo) {
      *r = yr;
      if (std::fabs(yr) > meters.outRight) meters.outRight = std::fabs(yr);
      if (mr < meters.gainRight) meters.gainRight = mr;
    }
  }
}

#if VELMORA_FOUR_LANES
// The stages at twice the rate run on buffers of stride 1, whose layout is
// never interleaved.
template <bool kStereo, maths::frames::Layout>
struct SoftLevelsLanes {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, const SoftStage s, double* levels) {
    for (std::int32_t i = 0; i < io.frames; i += F::kWidth) {
      const auto [l, r] = F::template LoadFrames<kStereo>(io, i);
      F::Store(levels + i,
               DetectedLanes<F>(F::Abs(F::Widen(l) * s.gl), F::Abs(F::Widen(r) * s.gr)));
    }
  }
};

// stage holds the span padded to the width.
template <bool kStereo, maths::frames::Layout>
struct LimiterInputLanes {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, const SoftStage s, const double* gains,
                                         float (*stage)[kSpanFrames], double* levels) {
    using Floats = typename F::Floats;
    for (std::int32_t i = 0; i < io.frames; i += F::kWidth) {
      const auto [l, r] = F::template LoadFrames<kStereo>(io, i);
      const typename F::Doubles g1 = F::LoadDoubles(gains + i);
      const Floats yl = F::Narrow(F::Widen(l) * s.gl * g1 * s.m);
      const Floats yr = F::Narrow(F::Widen(r) * s.gr * g1 * s.m);
      F::Store(stage[0] + i, yl);
      F::Store(stage[1] + i, yr);
      F::Store(levels + i, DetectedLanes<F>(F::Abs(F::Widen(yl)), F::Abs(F::Widen(yr))));
    }
  }
};

template <bool kStereo, maths::frames::Layout>
struct SoftOutputLanes {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, const SoftStage s, const double* gains,
                                         const double* limits, float (*stage)[kSpanFrames],
                                         float* trace) {
    constexpr std::int32_t kW = F::kWidth;
    std::int32_t i = 0;
    for (; i + kW <= io.frames; i += kW) {
      const typename F::Floats member = F::Narrow(F::LoadDoubles(gains + i));
      const typename F::Doubles g2 = F::LoadDoubles(limits + i);
      const typename F::Floats traced = F::Narrow(F::Widen(member) * g2);
      F::Store(io.left + i, F::Narrow(F::Widen(F::LoadFloats(stage[0] + i)) * g2 * s.m));
      if (kStereo)
        F::Store(io.right + i, F::Narrow(F::Widen(F::LoadFloats(stage[1] + i)) * g2 * s.m));
      // One pair per frame; for mono the second member is not read.
      const auto pairs = F::Together(traced, traced);
      F::Store(trace + 2 * i, pairs.left);
      F::Store(trace + 2 * i + kW, pairs.right);
    }
    // The span's last frames one at a time, where a vector would pass its end.
    for (; i < io.frames; ++i) {
      const auto member = static_cast<float>(gains[i]);
      const double g2 = limits[i];
      const auto traced = static_cast<float>(member * g2);
      io.left[i] = static_cast<float>(stage[0][i] * 1.0 * g2 * s.m);
      trace[2 * i] = traced;
      if (kStereo) {
        io.right[i] = static_cast<float>(stage[1][i] * 1.0 * g2 * s.m);
        trace[2 * i + 1] = traced;
      }
    }
  }
};

// values holds the span padded with no noise.
template <bool kDither>
struct CeilingOfLanes {
  template <bool kStereo, maths::frames::Layout kLayout>
  struct Stage {
    template <typename F>
    [[gnu::always_inline]] static void Run(const Channels& io, float c, float nc,
                                           const float* trace, const float* values,
                                           BlockMeters& meters) {
      constexpr std::int32_t kW = F::kWidth;
      auto lanes = MeterLanes<F>::Of(meters);
      for (std::int32_t i = 0; i < io.frames; i += kW) {
        // The pairs of frames i on, the first two of every four floats
        // (lanes past the span's end keep unit gain).
        typename F::FramePair m;
        if (i + kW <= io.frames) {
          m = F::FirstPairs(trace + 4 * static_cast<std::ptrdiff_t>(i));
        } else {
          m = {F::Every(1.0f), F::Every(1.0f)};
          for (std::int32_t k = 0; i + k < io.frames; ++k) {
            m.left[k] = trace[4 * static_cast<std::ptrdiff_t>(i + k)];
            m.right[k] = trace[4 * static_cast<std::ptrdiff_t>(i + k) + 1];
          }
        }
        typename F::FramePair v = F::template LoadFrames<kStereo, kLayout>(io, i);
        v.left = CeilingLanes<F, kDither>(v.left, m.left, c, nc, values + i, lanes.outLeft,
                                          lanes.gainLeft);
        if (kStereo) {
          v.right = CeilingLanes<F, kDither>(v.right, m.right, c, nc, values + i, lanes.outRight,
                                             lanes.gainRight);
        }
        F::template StoreFrames<kStereo, kLayout>(io, i, v);
      }
      lanes.template To<kStereo>(meters);
    }
  };
};
#define VELMORA_IN_MOST_LANES(stage, ...) \
  if (maths::frames::InMostLanes<stage, kStereo>(__VA_ARGS__)) return
#else
#define VELMORA_IN_MOST_LANES(stage, ...)
#endif

// Each stage several frames at a time where the processor can.
template <bool kStereo>
void SoftLevels(const Channels& io, const SoftStage& s, double* levels) {
  VELMORA_IN_MOST_LANES(SoftLevelsLanes, io, s, levels);
  SoftLevelsPlain<kStereo>(io, s, levels);
}

template <bool kStereo>
void LimiterInput(const Channels& io, const SoftStage& s, const double* gains,
                  float (*stage)[kSpanFrames], double* levels) {
  VELMORA_IN_MOST_LANES(LimiterInputLanes, io, s, gains, stage, levels);
  LimiterInputPlain<kStereo>(io, s, gains, stage, levels);
}

template <bool kStereo>
void SoftOutput(const Channels& io, const SoftStage& s, const double* gains, const double* limits,
                float (*stage)[kSpanFrames], float* trace) {
  VELMORA_IN_MOST_LANES(SoftOutputLanes, io, s, gains, limits, stage, trace);
  SoftOutputPlain<kStereo>(io, s, gains, limits, stage, trace);
}

template <bool kStereo, bool kDither>
void Ceiling(const Channels& io, float c, float nc, const float* trace, const float* values,
             BlockMeters& meters) {
  VELMORA_IN_MOST_LANES(CeilingOfLanes<kDither>::template Stage, io, c, nc, trace, values, meters);
  CeilingPlain<kStereo, kDither>(io, c, nc, trace, values, meters);
}

template <bool kStereo>
void InputPeaks(const Channels& io, BlockMeters& meters) {
  VELMORA_IN_MOST_LANES(InputPeakLanes, io, meters);
  meters.inLeft = PeakOf(io.left, io.frames, io.stride);
  if (kStereo) meters.inRight = PeakOf(io.right, io.frames, io.stride);
}

template <bool kStereo>
void Detect(const Channels& io, const HardOutput& s, double* levels, BlockMeters& meters) {
  VELMORA_IN_MOST_LANES(DetectLanes, io, s, levels, meters);
  DetectPlain<kStereo>(io, s, levels, meters);
}

template <bool kStereo, bool kDither>
void Output(const Channels& io, const HardOutput& s, const double* gains, const float* values,
            BlockMeters& meters) {
  VELMORA_IN_MOST_LANES(OutputOfLanes<kDither>::template Stage, io, s, gains, values, meters);
  OutputPlain<kStereo, kDither>(io, s, gains, values, meters);
}

}  // namespace

std::int32_t MasteringEngine::ProcessStereo(float* left, float* right, std::int32_t frames,
                                            std::int32_t stride, bool reset, bool skip) {
  Provide();
  Lock hold(lock_);
  if (skip || frames <= 0 || left == nullptr || right == nullptr || stride < 1) return 0;
  return ProcessLocked(left, right, frames, stride, reset, true);
}

std::int32_t MasteringEngine::ProcessMono(float* buffer, std::int32_t frames, bool reset,
                                          bool skip) {
  Provide();
  Lock hold(lock_);
  if (skip || frames <= 0 || buffer == nullptr) return 0;
  return ProcessLocked(buffer, buffer, frames, 1, reset, false);
}

std::int32_t MasteringEngine::ProcessStereo(const float* inLeft, const float* inRight,
                                            float* outLeft, float* outRight, std::int32_t frames,
                                            std::int32_t stride, bool reset, bool skip,
                                            std::int32_t /*mix*/) {
  Provide();
  Lock hold(lock_);
  if (skip || frames <= 0 || inLeft == nullptr || inRight == nullptr || outLeft == nullptr ||
      outRight == nullptr || stride < 1) {
    return 0;
  }
  for (std::int32_t i = 0; i < frames; ++i) {
    const float l = inLeft[i * stride];
    const float r = inRight[i * stride];
    outLeft[i * stride] = l;
    outRight[i * stride] = r;
  }
  return ProcessLocked(outLeft, outRight, frames, stride, reset, true);
}

std::int32_t MasteringEngine::ProcessMono(const float* in, float* out, std::int32_t frames,
                                          bool reset, bool skip, std::int32_t /*mix*/) {
  Provide();
  Lock hold(lock_);
  if (skip || frames <= 0 || in == nullptr || out == nullptr) return 0;
  if (in != out) std::memmove(out, in, sizeof(float) * static_cast<std::size_t>(frames));
  return ProcessLocked(out, out, frames, 1, reset, false);
}


std::int32_t MasteringEngine::ProcessLocked(float* left, float* right, std::int32_t frames,
                                            std::ptrdiff_t stride, bool reset, bool stereo) {
  // A block that finds the engine unprepared and cannot prepare it passes
  // on unchanged.
  if (!ready_ && !PrepareLocked(reset)) return frames;
  // Chunk by chunk through the fixed buffers; the envelopes, the dither and
  // the resamplers' histories carry from one to the next as from block to
  // block, and the meters hold across them.
  std::int32_t done = 0;
  while (done < frames) {
    const std::int32_t n = std::min(frames - done, kChunkFrames);
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(done) * stride;
    const std::int32_t produced = ChunkLocked(left + at, right + at, n, stride, stereo);
    done += produced;
    if (produced < n) break;
  }
  return done;
}

std::int32_t MasteringEngine::ChunkLocked(float* left, float* right, std::int32_t frames,
                                          std::ptrdiff_t stride, bool stereo) {
  if (!softKnee_) {
    if (stereo) {
      ditherOn_ ? HardBlock<true, true>(left, right, frames, stride)
                : HardBlock<true, false>(left, right, frames, stride);
    } else {
      ditherOn_ ? HardBlock<false, true>(left, right, frames, stride)
                : HardBlock<false, false>(left, right, frames, stride);
    }
    return frames;
  }

  const Channels io{left, right, stride, frames};
  BlockMeters in;
  stereo ? InputPeaks<true>(io, in) : InputPeaks<false>(io, in);
  meters_.Update(kMeterInputLeft, static_cast<float>(in.inLeft * gainLeft_));
  if (stereo) meters_.Update(kMeterInputRight, static_cast<float>(in.inRight * gainRight_));
  float* wl = work_.left.get();
  float* wr = work_.right.get();
  std::int32_t up = 0;
  std::int32_t produced = 0;
  std::int32_t ready = 0;
  if (stereo) {
    up = PolyphaseResampler::RunPair(*resamplers_[kUpLeft], *resamplers_[kUpRight], wl, wr, 1,
                                     left, right, stride, frames);
    ready = ditherOn_ ? StagesSoft<true, true>(wl, wr, up) : StagesSoft<true, false>(wl, wr, up);
    produced = PolyphaseResampler::RunPair(*resamplers_[kDownLeft], *resamplers_[kDownRight],
                                           left, right, stride, wl, wr, 1, up);
  } else {
    up = resamplers_[kUpLeft]->Run(wl, 1, left, stride, frames);
    ready = ditherOn_ ? StagesSoft<false, true>(wl, wr, up) : StagesSoft<false, false>(wl, wr, up);
    produced = resamplers_[kDownLeft]->Run(left, stride, wl, 1, up);
  }
  if (produced > frames) produced = frames;
  // The down resamplers give a frame for every two steps at twice the rate,
  // so the noise drawn beside the pre-stage is that of the frames they gave.
  ClipDitherMeter(left, right, produced, frames, std::min(ready, produced), stride, stereo);
  return produced;
}

// A peak follower that draws and shapes the dither noise of a frame at
// the stream's rate beside every kSteps-th envelope step (kSteps 2 at twice
// the rate), into values[i / kSteps].
template <int kSteps>
struct DitherFollower {
  Envelope e;
  const double* levels;
  double rise;
  double keep;
  float* values;
  NspRandUniStream noise;
  Shaper shaper;

  [[gnu::always_inline]] double operator()(std::int32_t i) {
    e = Followed(e, levels[i], rise, keep);
    if (i % kSteps == kSteps - 1) values[i / kSteps] = shaper.Filtered(noise.Next());
    return e[0];
  }
};

template <bool kStereo, bool kDither>
void MasteringEngine::HardBlock(float* left, float* right, std::int32_t n,
                                std::ptrdiff_t stride) {
  const HardOutput out{gainLeft_, gainRight_, makeup_, ceiling_, negativeCeiling_};
  const double rise = riseLimiter_;
  const double keep = 1.0 - fall_;
  const double threshold = limiterThreshold_;
  const double constant = limiterConstant_;
  const double exponent = 1.0 / ratio_ - 1.0;
  NspRandUniStream noise(dither_.noise);
  Shaper shaper(dither_);
  Envelope e = EnvelopeOf(envelope2_);
  BlockMeters meters;
  // A span goes stage by stage: the detected levels, the envelope (which
  // follows them alone) frame by frame with the gains several at a time
  // beside it, then the output. Where there is dither, the envelope's loop
  // also draws and shapes the noise, whose integer work and filter wait on
  // nothing the envelope does. Detection, gains and output take eight or
  // four frames at a time where the processor can.
  constexpr std::int32_t kPadded = maths::frames::Padded(kSpanFrames);
  alignas(32) double envelopes[kPadded];
  alignas(32) double gains[kPadded];
  alignas(32) float values[kPadded] = {};

  for (std::int32_t begin = 0; begin < n; begin += kSpanFrames) {
    const std::int32_t span = std::min(n - begin, kSpanFrames);
    float* const spanLeft = left + begin * stride;
    float* const spanRight = right + begin * stride;
    const Channels io{spanLeft, spanRight, stride, span};
    Detect<kStereo>(io, out, envelopes, meters);
    if (kDither) {
      DitherFollower<1> follow{e, envelopes, rise, keep, values, noise, shaper};
      maths::FollowAndRaise(powers_, envelopes, gains, span, threshold, exponent, constant,
                            follow);
      e = follow.e;
      noise = follow.noise;
      shaper = follow.shaper;
    } else {
      PeakFollower follow{e, envelopes, rise, keep};
      maths::FollowAndRaise(powers_, envelopes, gains, span, threshold, exponent, constant,
                            follow);
      e = follow.e;
    }
    for (std::int32_t i = span; i < maths::frames::Padded(span); ++i) {
      gains[i] = 1.0;
      values[i] = 0.0f;
    }
    Output<kStereo, kDither>(io, out, gains, values, meters);
  }
  envelope2_ = e[0];
  if (kDither) {
    shaper.SaveTo(dither_);
    noise.Save(dither_.noise);
  }

  meters_.Update(kMeterInputLeft, static_cast<float>(meters.inLeft * out.gl));
  meters_.Update(kMeterOutputLeft, meters.outLeft);
  meters_.Update(kMeterGainLeft, meters.gainLeft);
  if (kStereo) {
    meters_.Update(kMeterInputRight, static_cast<float>(meters.inRight * out.gr));
    meters_.Update(kMeterOutputRight, meters.outRight);
    meters_.Update(kMeterGainRight, meters.gainRight);
  }
}

template <bool kStereo, bool kDither>
std::int32_t MasteringEngine::StagesSoft(float* left, float* right, std::int32_t n) {
  const SoftStage s{gainLeft_, gainRight_, makeup_};
  const double r = ratio_;
  const double exponent = 1.0 / r - 1.0;
  const double keep = 1.0 - fall_;
  const double rise1 = riseKnee_;
  const double rise2 = riseLimiter_;
  const Knee knee{kneeLow_,  kneeHigh_,        kneeCentre_,
                  r,         exponent,         limiterConstant_,
                  std::nextafter(kneeHigh_, 0.0)};
  const double threshold = limiterThreshold_;
  const double constant = limiterConstant_;
  Envelope e1 = EnvelopeOf(envelope1_);
  Envelope e2 = EnvelopeOf(envelope2_);
  float* trace = work_.trace.get();
  NspRandUniStream noise(dither_.noise);
  Shaper shaper(dither_);
  // Each stage's envelope follows what comes into that stage alone: a
  // span's pre-stage levels, its envelopes frame by frame, their gains
  // several at a time, then the limiter's levels, its envelopes and their
  // gains, and the output. The two envelopes are each a chain of frames
  // that waits on itself, so they go in one loop, a span apart: the
  // limiter's of one span beside the pre-stage's of the next.
  alignas(32) double envelopes[kSpanFrames];
  alignas(32) double rises[kSpanFrames];
  alignas(32) double gains[kSpanFrames];
  alignas(32) double levels[kSpanFrames];
  alignas(32) double limits[kSpanFrames];
  alignas(32) float stage[2][kSpanFrames];

  // The pre-stage's envelopes of a span and their rises, with whatever
  // else `also` follows beside them.
  const auto followPre = [&](std::int32_t begin, auto&& also) {
    if constexpr (kDither) {
      // The noise's integer work and filter wait on nothing the envelope
      // does: beside it they come nearly free.
      DitherFollower<2> pre{e1,    envelopes, rise1, keep, work_.noise.get() + begin / 2,
                            noise, shaper};
      also(pre);
      noise = pre.noise;
      shaper = pre.shaper;
      e1 = pre.e;
    } else {
      PeakFollower pre{e1, envelopes, rise1, keep};
      also(pre);
      e1 = pre.e;
    }
  };
  // The rest of a span's pre-stage once its envelopes are followed, and
  // the limiter's levels.
  const auto finishPre = [&](const Channels& io) {
    KneeGains(envelopes, rises, gains, io.frames, knee, kneePowers_);
    for (std::int32_t i = io.frames; i < maths::frames::Padded(io.frames); ++i) gains[i] = 1.0;
    LimiterInput<kStereo>(io, s, gains, stage, levels);
  };
  const auto spanAt = [&](std::int32_t begin) {
    return Channels{left + begin, right + begin, 1, std::min(n - begin, kSpanFrames)};
  };

  const bool byTable = powers_.Prepare(exponent, threshold);
  for (std::int32_t begin = 0; begin < n; begin += kSpanFrames) {
    const Channels io = spanAt(begin);
    SoftLevels<kStereo>(io, s, envelopes);
    if (begin == 0) {
      followPre(begin, [&](auto& pre) { FollowKneeRises(envelopes, rises, io.frames, knee, pre); });
      finishPre(io);
      continue;
    }
    // The limiter over the span before, whole, and this span's pre-stage,
    // which may be shorter.
    const Channels last = spanAt(begin - kSpanFrames);
    // The limiter's gains go beside the envelopes too, where its table
    // serves; the frames past this span's end then take theirs after.
    followPre(begin, [&](auto& pre) {
      LimiterBeside<std::remove_reference_t<decltype(pre)>> both{
          pre, PeakFollower{e2, levels, rise2, keep}, levels};
      if (byTable) {
        FollowKneeRisesRaising(envelopes, rises, io.frames, knee, both, powers_, levels, limits,
                               threshold, constant);
      } else {
        FollowKneeRises(envelopes, rises, io.frames, knee, both);
      }
      pre = both.pre;
      e2 = both.limiter.e;
    });
    for (std::int32_t i = io.frames; i < last.frames; ++i) {
      e2 = Followed(e2, levels[i], rise2, keep);
      levels[i] = e2[0];
    }
    const std::int32_t raised = byTable ? io.frames : 0;
    maths::RaiseAbove(powers_, levels + raised, limits + raised, last.frames - raised, threshold,
                      exponent, constant);
    SoftOutput<kStereo>(last, s, gains, limits, stage, trace + 2 * (begin - kSpanFrames));
    finishPre(io);
  }
  if (n > 0) {
    // The last span's limiter alone.
    const std::int32_t begin = (n - 1) / kSpanFrames * kSpanFrames;
    const Channels io = spanAt(begin);
    PeakFollower follow{e2, levels, rise2, keep};
    maths::FollowAndRaise(powers_, levels, limits, io.frames, threshold, exponent, constant,
                          follow);
    e2 = follow.e;
    SoftOutput<kStereo>(io, s, gains, limits, stage, trace + 2 * begin);
  }
  envelope1_ = e1[0];
  envelope2_ = e2[0];
  if (!kDither) return 0;
  noise.Save(dither_.noise);
  shaper.SaveTo(dither_);
  // Every span but the last has an even number of steps.
  return n / 2;
}

void MasteringEngine::ClipDitherMeter(float* left, float* right, std::int32_t n, std::int32_t drawn,
                                      std::int32_t ready, std::ptrdiff_t stride, bool stereo) {
  const float* trace = work_.trace.get();
  float* const noiseValues = work_.noise.get();
  if (ditherOn_) {
    // The frames whose noise the stages did not draw, and the noise run on
    // by every frame that came in, used or not.
    NspRandUniStream noise(dither_.noise);
    Shaper shaper(dither_);
    for (std::int32_t i = ready; i < n; ++i) noiseValues[i] = shaper.Filtered(noise.Next());
    for (std::int32_t i = std::max(ready, n); i < drawn; ++i) noise.Next();
    noise.Save(dither_.noise);
    shaper.SaveTo(dither_);
    for (std::int32_t i = n; i < maths::frames::Padded(n); ++i) noiseValues[i] = 0.0f;
  }
  BlockMeters meters;
  for (std::int32_t begin = 0; begin < n; begin += kSpanFrames) {
    const std::int32_t span = std::min(n - begin, kSpanFrames);
    const Channels io{left + begin * stride, right + begin * stride, stride, span};
    const float* const spanTrace = trace + 4 * static_cast<std::ptrdiff_t>(begin);
    const float* const values = noiseValues + begin;
    if (stereo) {
      ditherOn_ ? Ceiling<true, true>(io, ceiling_, negativeCeiling_, spanTrace, values, meters)
                : Ceiling<true, false>(io, ceiling_, negativeCeiling_, spanTrace, values, meters);
    } else {
      ditherOn_ ? Ceiling<false, true>(io, ceiling_, negativeCeiling_, spanTrace, values, meters)
                : Ceiling<false, false>(io, ceiling_, negativeCeiling_, spanTrace, values, meters);
    }
  }

  meters_.Update(kMeterOutputLeft, meters.outLeft);
  meters_.Update(kMeterGainLeft, meters.gainLeft);
  if (stereo) {
    meters_.Update(kMeterOutputRight, meters.outRight);
    meters_.Update(kMeterGainRight, meters.gainRight);
  }
}

}  // namespace velmora::orvane
