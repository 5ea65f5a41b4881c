// exp and pow two arguments at a time, for loops whose arguments do not
// depend on each other's results. Each lane goes through exactly the
// operations of the one-at-a-time functions in maths.h, in the same order,
// on a pair of doubles the compiler keeps in one SSE2 register; IEEE-754
// rounds every lane as it would round the lone operation, so each result
// has the same bits as maths::exp or maths::pow of that lane. A lane whose
// argument is outside the common range, or whose cheap pass leaves the
// rounding in doubt, is handed to the one-at-a-time function.
//
// Like maths.h, this must be compiled without contraction into fused
// multiply-add (-ffp-contract=off).
#pragma once

#include <bit>
#include <cstdint>

#include "maths/maths.h"

namespace velmora::maths {

namespace pairs {

// GCC's and Clang's generic vectors: element-wise IEEE arithmetic, the
// same in the native and the mingw-w64 builds.
typedef double Doubles __attribute__((vector_size(16)));
typedef std::uint64_t Words __attribute__((vector_size(16)));
typedef std::int64_t Integers __attribute__((vector_size(16)));

struct Sum {
  Doubles hi;
  Doubles lo;
};

constexpr Doubles Both(double v) { return Doubles{v, v}; }
inline Words AsWords(Doubles v) { return std::bit_cast<Words>(v); }
inline Doubles AsDoubles(Words v) { return std::bit_cast<Doubles>(v); }

// The constants of the lanes' arithmetic, each in both lanes. Kept in
// memory, out of the compiler's sight, each is one whole load; built from
// one double it would cost a load and a shuffle every time.
struct Constants {
  Doubles splitter;
  Doubles twoTo52;
  Doubles upperStart;
  Doubles bias;
  Doubles one;
  Doubles two;
  Doubles minusHalf;
  Doubles log3;
  Doubles log4;
  Doubles log5;
  Doubles log6;
  Doubles log7;
  Doubles log8;
  Doubles log9;
  Doubles log10;
  Doubles half;
  Doubles ln2Hi;
  Doubles ln2Lo;
  Doubles invLn2Over256;
  Doubles round;
  Doubles ln2Over256Hi;
  Doubles ln2Over256Mid33;
  Doubles ln2Over256Lo33;
  Doubles exp3;
  Doubles exp4;
  Doubles exp5;
  Doubles exp6;
  Doubles exp7;
  Doubles expError;
  Doubles lowestScale;
  Doubles zero;
  Doubles exponentLimit;
  Doubles expLimit;
  Doubles logError;
  Doubles smallestNormal;
  Doubles largest;
};
extern const Constants kConstants;

inline Sum FastTwoSum(Doubles a, Doubles b) {
  const Doubles s = a + b;
  const Doubles z = s - a;
  return {s, b - z};
}

inline Sum TwoSum(Doubles a, Doubles b) {
  const Doubles s = a + b;
  const Doubles bb = s - a;
  const Doubles e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

inline Sum Split(Doubles a) {
  const Doubles t = kConstants.splitter * a;
  const Doubles hi = t - (t - a);
  return {hi, a - hi};
}

inline Sum TwoProduct(Doubles a, Doubles b) {
  const Doubles p = a * b;
  const Sum as = Split(a);
  const Sum bs = Split(b);
  const Doubles e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

// detail::LogFast, lane by lane; both lanes positive and normal.
inline Sum LogFast(Doubles x) {
  using namespace detail;
  const Words u = AsWords(x);
  const Words index = (u >> 44) & static_cast<std::uint64_t>(kLogTableSize - 1);
  const LogEntry& first = kLogTable[index[0]];
  const LogEntry& second = kLogTable[index[1]];
  const Doubles r{first.r, second.r};
  const Doubles minusLogHi{first.minusLog.hi, second.minusLog.hi};
  const Doubles minusLogLo{first.minusLog.lo, second.minusLog.lo};
  const Words mantissa = (u & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
  const Doubles m = AsDoubles(mantissa);
  // The exponent as a double, exactly: its field placed under 2^52's bits.
  // The table counts it one higher from entry kLogUpperStart, where m
  // passes 1 + kLogUpperStart / 256.
  const Doubles field = AsDoubles((u >> 52) | Bits(0x1p52)) - kConstants.twoTo52;
  const Integers upperHalf = m >= kConstants.upperStart;
  const Doubles ed = (field - kConstants.bias) + AsDoubles(std::bit_cast<Words>(upperHalf) & Bits(1.0));
  const Doubles upper = AsDoubles(mantissa & ~0xfffffULL);
  const Doubles lower = m - upper;
  const Sum z = TwoSum(upper * r - kConstants.one, lower * r);
  const Doubles zh = z.hi;

  const Sum halves = Split(zh);
  const Doubles square = zh * zh;
  const Doubles squareError =
      ((halves.hi * halves.hi - square) + kConstants.two * halves.hi * halves.lo) + halves.lo * halves.lo;
  const Sum c = FastTwoSum(zh, kConstants.minusHalf * square);
  const Doubles fourth = square * square;
  const Doubles series =
      ((kConstants.log3 + zh * kConstants.log4) +
       square * (kConstants.log5 + zh * kConstants.log6)) +
      fourth * ((kConstants.log7 + zh * kConstants.log8) +
                square * (kConstants.log9 + zh * kConstants.log10));
  const Doubles small = c.lo + (z.lo - zh * z.lo - kConstants.half * squareError + square * zh * series);

  const Sum a = TwoSum(ed * kConstants.ln2Hi, minusLogHi);
  const Sum b = TwoSum(a.hi, c.hi);
  return FastTwoSum(b.hi, b.lo + (a.lo + (minusLogLo + (ed * kConstants.ln2Lo + small))));
}

// detail::ExpFast, lane by lane, for |xh| < 708: the results, with `sure`
// all ones in each lane whose rounding the cheap pass settles.
[[gnu::always_inline]] inline Doubles ExpFast(Doubles xh, Doubles xl, Doubles slack, Integers& sure) {
  using namespace detail;
  constexpr double kRound = 0x1.8p52;
  const Doubles shifted = xh * kConstants.invLn2Over256 + kConstants.round;
  const Doubles kd = shifted - kConstants.round;
  // kd is an integer far below 2^51, so the shifted value's low bits hold it.
  const Integers k = std::bit_cast<Integers>(AsWords(shifted) - Bits(kRound));
  const Integers e = k >> 8;
  const Doubles t = xh - kd * kConstants.ln2Over256Hi;
  const Sum r = TwoSum(t, -(kd * kConstants.ln2Over256Mid33));
  const Doubles rh = r.hi;
  const Doubles rl = (r.lo - kd * kConstants.ln2Over256Lo33) + xl;
  const Doubles r2 = rh * rh;
  const Doubles series =
      (kConstants.half + rh * kConstants.exp3) +
      r2 * ((kConstants.exp4 + rh * kConstants.exp5) +
            r2 * (kConstants.exp6 + rh * kConstants.exp7));
  const Doubles w = rl + (rh * rl + r2 * series);
  const DoubleDouble& first = kExp2Table[k[0] & (kExpTableSize - 1)];
  const DoubleDouble& second = kExp2Table[k[1] & (kExpTableSize - 1)];
  const Doubles th{first.hi, second.hi};
  const Doubles tl{first.lo, second.lo};
  const Doubles tail = th * rh + (tl + (th * w + tl * rh));
  const Sum v = FastTwoSum(th, tail);
  const Doubles bound = kConstants.expError + slack;
  const Doubles above = v.hi + (v.lo + bound);
  const Doubles below = v.hi + (v.lo - bound);
  // e >= -1021, told from kd as doubles compare (SSE2 has no 64-bit one).
  sure = (above == below) & (kd >= kConstants.lowestScale);
  // Lanes that are not sure may hold any exponent; their scale is unused.
  const Words scale = std::bit_cast<Words>(e + 1023) << 52;
  return above * AsDoubles(scale);
}

// Whether pow(x, y) takes the common path: x positive and normal, y nonzero,
// below 2^63 in magnitude and not 2.
inline bool PowCommon(double x, double y) {
  using namespace detail;
  const std::uint64_t ay = Bits(y) & kAbsMask;
  return Bits(x) - kMinNormal < kInfinity - kMinNormal && ay - 1 < Bits(0x1p63) - 1 && y != 2.0;
}

}  // namespace pairs

namespace pairs {

// Whether both lanes of y are nonzero, below 2^63 in magnitude and not 2,
// in comparisons of doubles (a NaN fails them).
inline Integers CommonExponents(Doubles y) {
  const Doubles ay = AsDoubles(AsWords(y) & detail::kAbsMask);
  return (ay > kConstants.zero) & (ay < kConstants.exponentLimit) & (y != kConstants.two);
}

// pow's common path from log x (in l) on: y times it, and exp of that.
inline Doubles PowFromLog(Doubles x, Doubles y, Sum l) {
  Sum t = TwoProduct(y, l.hi);
  t.lo += y * l.lo;
  const Doubles magnitude = AsDoubles(AsWords(t.hi) & detail::kAbsMask);
  const Integers inRange = magnitude < kConstants.expLimit;
  Integers sure;
  Doubles result = ExpFast(t.hi, t.lo, magnitude * kConstants.logError, sure);
  sure &= inRange;
  if (sure[0] == 0) result[0] = maths::pow(x[0], y[0]);
  if (sure[1] == 0) result[1] = maths::pow(x[1], y[1]);
  return result;
}

}  // namespace pairs

// {maths::pow(x[0], y[0]), maths::pow(x[1], y[1])}.
inline pairs::Doubles PowPair(pairs::Doubles x, pairs::Doubles y) {
  using namespace pairs;
  // PowCommon in both lanes, in comparisons of doubles (any NaN fails them).
  const Integers common =
      (x >= kConstants.smallestNormal) & (x <= kConstants.largest) & CommonExponents(y);
  if ((common[0] & common[1]) == 0) {
    return Doubles{maths::pow(x[0], y[0]), maths::pow(x[1], y[1])};
  }
  return PowFromLog(x, y, LogFast(x));
}

// Powers of one base, its logarithm taken once: Raise gives
// {maths::pow(base, y[0]), maths::pow(base, y[1])}.
class PowersOf {
 public:
  explicit PowersOf(double base)
      : base_(base),
        common_(detail::Bits(base) - detail::kMinNormal < detail::kInfinity - detail::kMinNormal) {
    if (common_) {
      const detail::DoubleDouble l = detail::LogFast(base);
      log_ = {pairs::Both(l.hi), pairs::Both(l.lo)};
    }
  }

  pairs::Doubles Raise(pairs::Doubles y) const {
    using namespace pairs;
    const Integers common = CommonExponents(y);
    if (!common_ || (common[0] & common[1]) == 0) {
      return Doubles{maths::pow(base_, y[0]), maths::pow(base_, y[1])};
    }
    return PowFromLog(Both(base_), y, log_);
  }

 private:
  double base_;
  bool common_;
  pairs::Sum log_{};
};

// {maths::exp(x[0]), maths::exp(x[1])}.
inline pairs::Doubles ExpPair(pairs::Doubles x) {
  using namespace pairs;
  const Words magnitude = AsWords(x) & detail::kAbsMask;
  if (!(magnitude[0] < detail::Bits(708.0)) || !(magnitude[1] < detail::Bits(708.0))) {
    return Doubles{maths::exp(x[0]), maths::exp(x[1])};
  }
  Integers sure;
  Doubles result = ExpFast(x, kConstants.zero, kConstants.zero, sure);
  if (sure[0] == 0) result[0] = maths::exp(x[0]);
  if (sure[1] == 0) result[1] = maths::exp(x[1]);
  return result;
}

// out[i] = pow(x[i], y) * factor for each x[i] above the threshold and 1
// for the others, as a compressor's gain follows its envelope; pairs with a
// value above the threshold are raised together, a lane at or under it
// raising 1 instead and keeping 1.
inline void RaiseAbove(const double* x, double* out, std::int32_t n, double threshold, double y,
                       double factor) {
  std::int32_t i = 0;
  for (; i + 1 < n; i += 2) {
    const bool first = x[i] > threshold;
    const bool second = x[i + 1] > threshold;
    if (!first && !second) {
      out[i] = 1.0;
      out[i + 1] = 1.0;
      continue;
    }
    const pairs::Doubles raised =
        PowPair(pairs::Doubles{first ? x[i] : 1.0, second ? x[i + 1] : 1.0}, pairs::Both(y));
    out[i] = first ? raised[0] * factor : 1.0;
    out[i + 1] = second ? raised[1] * factor : 1.0;
  }
  if (i < n) out[i] = x[i] > threshold ? maths::pow(x[i], y) * factor : 1.0;
}

}  // namespace velmora::maths
