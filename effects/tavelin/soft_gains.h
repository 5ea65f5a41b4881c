// Tavelin's soft knee: the gains of a span's envelopes, several lanes at a
// time, each the bits of the knee's formula worked out frame by frame.
//
// Like maths/pairs.h, this must be compiled without contraction into fused
// multiply-add (-ffp-contract=off).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "maths/maths.h"
#include "maths/pairs.h"
#include "maths/power_table.h"

namespace velmora::tavelin {

// The frames a block works through at a time, stage by stage.
constexpr std::int32_t kSpanFrames = 1024;

// The soft knee's gain of an envelope above where the gain sets in.
inline double SoftGain(double e, double kneeStart, double ratio) {
  const double slope = 1.0 + (ratio - 1.0) * (1.0 - maths::exp(-1.5 * (e - kneeStart)));
  return maths::pow(kneeStart, (slope - 1.0) / slope) * maths::pow(e, 1.0 / slope - 1.0);
}

// The slopes of one lane set's envelopes where any is above the knee's
// start (a lane under it working on a stand-in), and whether any is. With
// kLogs, the envelopes' logarithms too where every lane's takes the common
// path (logged says whether it did).
template <typename L, bool kLogs>
[[gnu::always_inline]] inline bool SoftSlopes(const double* envelopes, double* exponents,
                                              double* logHi, double* logLo, bool& logged,
                                              double kneeStart, double ratio) {
  using D = typename L::Doubles;
  const D v = L::Load(envelopes);
  const auto above = v > L::Both(kneeStart);
  if (!L::Any(above)) return false;
  const D e = above ? v : L::Both(1.0);
  const D rise = L::Both(1.0) - L::Exp(L::Both(-1.5) * (e - L::Both(kneeStart)));
  L::Store(exponents, L::Both(1.0) + (L::Both(ratio) - L::Both(1.0)) * rise);
  if constexpr (kLogs) {
    logged = L::AllPassed(L::Normal(e));
    if (logged) {
      const typename L::Sum l = L::LogFast(e);
      L::Store(logHi, l.hi);
      L::Store(logLo, l.lo);
    }
  }
  return true;
}

// SoftSlopes of each lane set beside the envelopes (FollowBeside), and the
// whole gain of each frame after the last whole set.
template <typename L, bool kLogs>
struct SlopesBeside {
  const double* envelopes;
  double* gains;
  double* exponents;
  double* logHi;
  double* logLo;
  bool* any;
  bool* common;
  double kneeStart;
  double ratio;

  [[gnu::always_inline]] void Set(std::int32_t at) const {
    constexpr std::int32_t kN = L::kCount;
    any[at / kN] = SoftSlopes<L, kLogs>(envelopes + at, exponents + at, logHi + at, logLo + at,
                                        common[at / kN], kneeStart, ratio);
  }
  [[gnu::always_inline]] void Frame(std::int32_t i) const {
    gains[i] = envelopes[i] > kneeStart ? SoftGain(envelopes[i], kneeStart, ratio) : 1.0;
  }
};

// The envelopes that follow(i) works out frame by frame and returns, stored
// in envelopes[i] (follow runs as FollowBeside runs it), and the soft
// knee's gain of each above its start, 1 for the others: lanes with an
// envelope above it are worked out together, a lane under it working on a
// stand-in and keeping 1. The functions go in three passes over the span,
// each short enough for the processor to overlap its turns: the slopes
// beside the envelopes, then the start's powers beside the envelopes'
// logarithms, then the envelopes' powers. With kLogsBeside the logarithms
// go in the first pass instead, for a follower light enough to leave the
// processor room for them beside it (a peak detector's, not the RMS
// window's). Given a maths::lanes::RaiseSpan as `also` (nullptr for none),
// its raising goes beside the slopes. n is at most kSpanFrames.
template <typename L, bool kLogsBeside, typename Follow, typename Also = std::nullptr_t>
[[gnu::always_inline]] inline void SoftGains(double* envelopes, double* gains, std::int32_t n,
                                             double kneeStart, double ratio, Follow& follow,
                                             const Also& also = nullptr) {
  using D = typename L::Doubles;
  constexpr std::int32_t kN = L::kCount;
  const typename L::PowersOf fromStart(kneeStart);
  alignas(32) double factors[kSpanFrames];
  alignas(32) double exponents[kSpanFrames];
  alignas(32) double logHi[kSpanFrames];
  alignas(32) double logLo[kSpanFrames];
  bool any[kSpanFrames / kN];
  // Whether a lane set's envelopes and exponents take pow's common path.
  bool common[kSpanFrames / kN];
  const std::int32_t whole = n / kN * kN;
  const SlopesBeside<L, kLogsBeside> slopes{
      envelopes, gains, exponents, logHi, logLo, any, common, kneeStart, ratio};
  if constexpr (std::is_same_v<Also, maths::lanes::RaiseSpan>) {
    maths::lanes::FollowBesideRaising<L>(envelopes, n, follow, slopes, also);
  } else {
    maths::lanes::FollowBeside<kN>(envelopes, n, follow, slopes);
  }
  // The start's powers; beside them, two chains that do not wait on each
  // other, the envelopes' logarithms where the first pass left them. The
  // envelopes' powers come from those after. A lane set whose envelope or
  // exponent pow takes aside goes to L::Pow whole.
  for (std::int32_t i = 0; i < whole; i += kN) {
    if (!any[i / kN]) continue;
    const D slope = L::Load(exponents + i);
    const D y = L::Both(1.0) / slope - L::Both(1.0);
    if constexpr (kLogsBeside) {
      common[i / kN] = common[i / kN] && L::AllPassed(L::CommonExponents(y));
    } else {
      const D v = L::Load(envelopes + i);
      const D e = v > L::Both(kneeStart) ? v : L::Both(1.0);
      const bool usual = L::AllPassed(L::Normal(e) & L::CommonExponents(y));
      common[i / kN] = usual;
      if (usual) {
        const typename L::Sum l = L::LogFast(e);
        L::Store(logHi + i, l.hi);
        L::Store(logLo + i, l.lo);
      }
    }
    L::Store(factors + i, fromStart.Raise((slope - L::Both(1.0)) / slope));
    L::Store(exponents + i, y);
  }
  for (std::int32_t i = 0; i < whole; i += kN) {
    if (!any[i / kN]) {
      L::Store(gains + i, L::Both(1.0));
      continue;
    }
    const D v = L::Load(envelopes + i);
    const auto above = v > L::Both(kneeStart);
    const D e = above ? v : L::Both(1.0);
    const D y = L::Load(exponents + i);
    D raised;
    if (common[i / kN]) {
      raised = L::PowFromLog(e, y, typename L::Sum{L::Load(logHi + i), L::Load(logLo + i)});
    } else {
      raised = L::Pow(e, y);
    }
    L::Store(gains + i, above ? L::Load(factors + i) * raised : L::Both(1.0));
  }
}

#if VELMORA_FOUR_LANES
template <bool kLogsBeside, typename Follow, typename Also = std::nullptr_t>
VELMORA_FOUR_LANES_TARGET inline void SoftGainsFour(double* envelopes, double* gains,
                                                    std::int32_t n, double kneeStart, double ratio,
                                                    Follow& follow, const Also& also = nullptr) {
  SoftGains<maths::lanes::Quads, kLogsBeside>(envelopes, gains, n, kneeStart, ratio, follow, also);
}

template <bool kLogsBeside, typename Follow, typename Also = std::nullptr_t>
VELMORA_EIGHT_LANES_TARGET inline void SoftGainsEight(double* envelopes, double* gains,
                                                      std::int32_t n, double kneeStart,
                                                      double ratio, Follow& follow,
                                                      const Also& also = nullptr) {
  SoftGains<maths::lanes::Octets, kLogsBeside>(envelopes, gains, n, kneeStart, ratio, follow, also);
}
#endif

}  // namespace velmora::tavelin
