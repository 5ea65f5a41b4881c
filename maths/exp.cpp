// exp outside the common range, and the one rounding of a scaled
// double-double into the overflow and subnormal ranges.
#include <limits>

#include "maths/maths.h"

namespace velmora::maths::detail {

double ScaleRare(Scaled v) {
  // The kernel leaves its series' upper terms in lo; gather them into hi.
  const DoubleDouble sum = FastTwoSum(v.hi, v.lo);
  v.hi = sum.hi;
  v.lo = sum.lo;
  // Bring hi into [1, 2) so that a binade boundary cannot hide in the scaling.
  if (v.hi >= 2.0) {
    v.hi *= 0.5;
    v.lo *= 0.5;
    ++v.e;
  } else if (v.hi < 1.0) {
    v.hi *= 2.0;
    v.lo *= 2.0;
    --v.e;
  }
  if (v.e > 1023) {
    if (v.e > 2046) return std::numeric_limits<double>::infinity();
    // The first scaling is exact; the second rounds once, or overflows.
    return (v.hi + v.lo) * Power2(v.e - 1023) * Power2(1023);
  }
  if (v.e >= -1022 + 1) return (v.hi + v.lo) * Power2(v.e);
  // Below 2^-1021 the spacing of doubles is 2^-1074 whatever the value.
  // Round hi alone, then let lo move the result by one step where hi's
  // rounding error and lo together pass half a step.
  if (v.e < -1080) return 0.0;
  const double up = Power2(v.e + 600);
  const double high = v.hi * up;                     // exact
  const double low = v.lo * up;                      // exact
  const double rounded = high * Power2(-600);        // the one rounding
  const double error = (high - rounded * Power2(600)) + low;
  constexpr double kHalfStep = 0x1p-475;             // 2^-1075 scaled by 2^600
  constexpr double kStep = 0x1p-1074;
  if (error > kHalfStep) return rounded + kStep;
  if (error < -kHalfStep) return rounded - kStep;
  return rounded;
}

double ExpAccurate(double x) { return ToDouble(ExpKernel(x, 0.0)); }

double ExpOutside(double x) {
  if (x != x) return x + x;
  if (x > 709.8) return std::numeric_limits<double>::infinity();
  if (x < -746.0) return 0.0;
  return ToDouble(ExpKernel(x, 0.0));
}

}  // namespace velmora::maths::detail
