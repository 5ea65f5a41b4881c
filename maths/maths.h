// Deterministic elementary functions: the same bits from every compiler and
// runtime that does IEEE-754 double arithmetic, because they are written in
// nothing but additions, multiplications and divisions in a fixed order (no
// fused multiply-add, no long double, no platform intrinsics). Every result
// is within one ulp, and all but a vanishing fraction are the correctly
// rounded value. Zeros, subnormals, infinities and NaNs behave as C99's
// Annex F says. The square root, which IEEE-754 rounds exactly, stays the
// runtime's.
//
// exp, log and pow are inline: the compressors call them every frame. Each
// first takes a cheap pass whose error is bounded (about 2^-60); where that
// bound leaves the rounding in doubt, one call in sixty or fewer, an
// accurate pass (error below 2^-76) decides. Being inline, they take the
// flags of the file that includes them: that file must be compiled without
// contraction into fused multiply-add (-ffp-contract=off), as the whole tree
// is.
#pragma once

#include <cstdint>

#include "maths/double_double.h"
#include "maths/exp_kernel.h"
#include "maths/log_kernel.h"

namespace velmora::maths {

namespace detail {
double ExpOutside(double x);
double LogOutside(double x);
double PowOutside(double x, double y);
double PowLarge(DoubleDouble t);
double ExpAccurate(double x);
double LogAccurate(double x);
double PowAccurate(double x, double y, std::int64_t extraExponent);

inline constexpr std::uint64_t kAbsMask = 0x7fffffffffffffffULL;
inline constexpr std::uint64_t kMinNormal = 0x0010000000000000ULL;
inline constexpr std::uint64_t kInfinity = 0x7ff0000000000000ULL;

// x^y for x positive and normal (times 2^extraExponent), y finite, nonzero
// and below 2^63 in magnitude.
inline double PowPositive(double x, double y, std::int64_t extraExponent) {
  if (extraExponent == 0) {
    const DoubleDouble l = LogFast(x);
    DoubleDouble t = TwoProduct(y, l.hi);
    t.lo += y * l.lo;
    // The logarithm's error, carried into the exponent, widens the bound.
    double result;
    if (t.hi < 708.0 && t.hi > -708.0 &&
        ExpFast(t.hi, t.lo, (t.hi < 0.0 ? -t.hi : t.hi) * 0x1p-66, result)) {
      return result;
    }
  }
  return PowAccurate(x, y, extraExponent);
}
}  // namespace detail

inline double exp(double x) {
  if (!((detail::Bits(x) & detail::kAbsMask) < detail::Bits(708.0))) return detail::ExpOutside(x);
  double result;
  if (detail::ExpFast(x, 0.0, 0.0, result)) return result;
  return detail::ExpAccurate(x);
}

inline double log(double x) {
  // One comparison sends zeros, negatives, subnormals, infinities and NaNs out.
  if (detail::Bits(x) - detail::kMinNormal >= detail::kInfinity - detail::kMinNormal) {
    return detail::LogOutside(x);
  }
  const detail::DoubleDouble l = detail::LogFast(x);
  const double bound = (l.hi < 0.0 ? -l.hi : l.hi) * 0x1p-66;
  const double above = l.hi + (l.lo + bound);
  if (above == l.hi + (l.lo - bound)) return above;
  return detail::LogAccurate(x);
}

inline double pow(double x, double y) {
  const std::uint64_t ay = detail::Bits(y) & detail::kAbsMask;
  // x positive and normal; y nonzero and below 2^63 in magnitude.
  if (detail::Bits(x) - detail::kMinNormal >= detail::kInfinity - detail::kMinNormal ||
      ay - 1 >= detail::Bits(0x1p63) - 1) {
    return detail::PowOutside(x, y);
  }
  // Squares are the one common case whose exact value can lie half-way
  // between two doubles; the product rounds it correctly.
  if (y == 2.0) return x * x;
  return detail::PowPositive(x, y, 0);
}

double log10(double x);
double log2(double x);
double sin(double x);
double cos(double x);
double sinh(double x);

}  // namespace velmora::maths
