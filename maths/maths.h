// Deterministic elementary functions: the same bits from every compiler and
// runtime that does IEEE-754 double arithmetic, because they are written in
// nothing but additions, multiplications and divisions in a fixed order (no
// fused multiply-add, no long double, no platform intrinsics). Every result
// is within one ulp, and all but a vanishing fraction are the correctly
// rounded value. Zeros, subnormals, infinities and NaNs behave as C99's
// Annex F says. The square root, which IEEE-754 rounds exactly, stays the
// runtime's.
//
// exp, log and pow are inline: the compressors call them every frame.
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

inline constexpr std::uint64_t kAbsMask = 0x7fffffffffffffffULL;
inline constexpr std::uint64_t kMinNormal = 0x0010000000000000ULL;
inline constexpr std::uint64_t kInfinity = 0x7ff0000000000000ULL;

// x^y for x positive and normal (times 2^extraExponent), y finite, nonzero
// and below 2^63 in magnitude.
inline double PowPositive(double x, double y, std::int64_t extraExponent) {
  const DoubleDouble l = LogKernel(x, extraExponent);
  DoubleDouble t = TwoProduct(y, l.hi);
  t.lo += y * l.lo;
  if (!(t.hi < 708.0 && t.hi > -708.0)) return PowLarge(t);
  return ToDouble(ExpKernel(t.hi, t.lo));
}
}  // namespace detail

inline double exp(double x) {
  if (!((detail::Bits(x) & detail::kAbsMask) < detail::Bits(708.0))) return detail::ExpOutside(x);
  return detail::ToDouble(detail::ExpKernel(x, 0.0));
}

inline double log(double x) {
  // One comparison sends zeros, negatives, subnormals, infinities and NaNs out.
  if (detail::Bits(x) - detail::kMinNormal >= detail::kInfinity - detail::kMinNormal) {
    return detail::LogOutside(x);
  }
  return detail::LogKernel(x, 0).hi;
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
