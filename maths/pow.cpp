// pow's special cases, as C99's Annex F gives them, and its results near the
// ends of the double range.
#include <cmath>
#include <limits>

#include "maths/maths.h"

namespace velmora::maths::detail {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool IsInteger(double y) { return std::trunc(y) == y; }

// Doubles of 2^53 and more are all even.
bool IsOddInteger(double y) {
  if (!(std::fabs(y) < 0x1p53) || !IsInteger(y)) return false;
  return (static_cast<std::int64_t>(y) & 1) != 0;
}

}  // namespace

double PowAccurate(double x, double y, std::int64_t extraExponent) {
  const DoubleDouble l = LogKernel(x, extraExponent);
  DoubleDouble t = TwoProduct(y, l.hi);
  t.lo += y * l.lo;
  if (!(t.hi < 708.0 && t.hi > -708.0)) return PowLarge(t);
  return ToDouble(ExpKernel(t.hi, t.lo));
}

double PowLarge(DoubleDouble t) {
  if (t.hi > 709.8) return kInf;
  if (t.hi < -746.0) return 0.0;
  return ToDouble(ExpKernel(t.hi, t.lo));
}

double PowOutside(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;  // even for a NaN on the other side
  if (x != x || y != y) return x + y;
  const bool odd = IsOddInteger(y);
  if (std::fabs(y) == kInf) {
    const double ax = std::fabs(x);
    if (ax == 1.0) return 1.0;
    return (ax < 1.0) == (y < 0.0) ? kInf : 0.0;
  }
  if (x == 0.0) {
    if (y < 0.0) return odd ? std::copysign(kInf, x) : kInf;
    return odd ? x : 0.0;
  }
  if (std::fabs(x) == kInf) {
    const double magnitude = y < 0.0 ? 0.0 : kInf;
    return x < 0.0 && odd ? -magnitude : magnitude;
  }

  // x finite and nonzero, y finite and nonzero.
  double sign = 1.0;
  double ax = x;
  if (x < 0.0) {
    if (!IsInteger(y)) return std::numeric_limits<double>::quiet_NaN();
    if (odd) sign = -1.0;
    ax = -x;
  }
  if (y == 1.0) return x;
  if (y == 2.0) return x * x;
  if (y == -1.0) return 1.0 / x;
  if (y == 0.5) return std::sqrt(ax);  // x is positive here
  if (!(std::fabs(y) < 0x1p63)) {
    // |log x| is at least 2^-53 for x other than 1, so the power is out of range.
    return (ax < 1.0) == (y < 0.0) ? kInf : 0.0;
  }
  const bool subnormal = Bits(ax) < kMinNormal;
  return sign * PowPositive(subnormal ? ax * 0x1p54 : ax, y, subnormal ? -54 : 0);
}

}  // namespace velmora::maths::detail
