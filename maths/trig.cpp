// sin and cos: |x| = k pi/1024 + r, |r| <= pi/2048, then
// sin(theta + r) = sin(theta) cos(r) + cos(theta) sin(r), with sin(theta) and
// cos(theta) from a quarter-turn table and the short series of r. cos(x) is
// the same evaluation one quarter turn (512 steps) on.
#include <cmath>
#include <limits>

#include "maths/maths.h"
#include "maths/tables.h"
#include "maths/trig_reduce.h"

namespace velmora::maths {

namespace {

using detail::DoubleDouble;

DoubleDouble Negated(DoubleDouble v) { return {-v.hi, -v.lo}; }

// sin(k pi/1024) for any k, from sin over the first quarter turn.
DoubleDouble SinStep(std::int64_t k) {
  const int i = static_cast<int>(k & 511);
  const DoubleDouble rising = detail::kSinTable[i];
  const DoubleDouble falling = detail::kSinTable[512 - i];
  switch ((k >> 9) & 3) {
    case 0: return rising;
    case 1: return falling;
    case 2: return Negated(rising);
    default: return Negated(falling);
  }
}

// sin(k pi/1024 + r), relative error below about 2^-72.
double SinOfReduced(std::int64_t k, double rh, double rl) {
  using detail::FastTwoSum;
  using detail::TwoProduct;
  const DoubleDouble a = SinStep(k);        // sin(theta)
  const DoubleDouble b = SinStep(k + 512);  // cos(theta)
  const DoubleDouble square = TwoProduct(rh, rh);
  const double r2 = square.hi;
  // a + b r - a r^2/2 with its rounding errors; |a| is either 0 or larger
  // than 2|r|, so each sum has its larger part first.
  const DoubleDouble p = TwoProduct(b.hi, rh);
  const DoubleDouble s = FastTwoSum(a.hi, p.hi);
  const DoubleDouble h = TwoProduct(a.hi, 0.5 * r2);
  const DoubleDouble u = FastTwoSum(s.hi, -h.hi);
  // cos r - 1 + r^2/2 and sin r - r; the next terms are below 2^-89.
  const double cosTail = r2 * r2 * (0x1.5555555555555p-5 - r2 * (0x1.6c16c16c16c17p-10 - r2 * 0x1.a01a01a01a01ap-16));
  const double sinTail = rh * r2 * (-0x1.5555555555555p-3 + r2 * (0x1.1111111111111p-7 - r2 * 0x1.a01a01a01a01ap-13));
  const double small = (s.lo + p.lo - h.lo) + a.lo + b.lo * rh + b.hi * rl -
                       a.hi * (rh * rl + 0.5 * square.lo) + a.hi * cosTail + b.hi * sinTail -
                       a.lo * 0.5 * r2;
  return u.hi + (u.lo + small);
}

}  // namespace

double sin(double x) {
  const double ax = std::fabs(x);
  // sin x rounds to x below 2^-26 (the cube term is under a quarter ulp).
  if (ax < 0x1p-26) return x;
  if (!(ax < std::numeric_limits<double>::infinity())) return x - x;  // NaN for NaN and inf
  const detail::Reduced r = detail::Reduce(ax);
  const double v = SinOfReduced(r.k, r.hi, r.lo);
  return x < 0.0 ? -v : v;
}

double cos(double x) {
  const double ax = std::fabs(x);
  if (ax < 0x1p-27) return 1.0;  // 1 - x^2/2 rounds to 1
  if (!(ax < std::numeric_limits<double>::infinity())) return x - x;
  const detail::Reduced r = detail::Reduce(ax);
  return SinOfReduced(r.k + 512, r.hi, r.lo);
}

}  // namespace velmora::maths
