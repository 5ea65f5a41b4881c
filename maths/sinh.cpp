// sinh: its odd series for small arguments, (e^x - e^-x)/2 from the exp
// kernel in the middle, and e^x/2 where e^-x no longer counts.
#include <cmath>
#include <limits>

#include "maths/maths.h"

namespace velmora::maths {

double sinh(double x) {
  using namespace detail;
  const double ax = std::fabs(x);
  if (!(ax < std::numeric_limits<double>::infinity())) return x + x;  // NaN, +-inf
  if (ax < 0x1p-26) return x;  // the cube term is under a quarter ulp
  double v;
  if (ax < 0.125) {
    // x + x^3/6 exactly enough, then x^5/120 ... x^13/13! (the next term is
    // below 2^-82 of x).
    const DoubleDouble square = TwoProduct(ax, ax);
    DoubleDouble cube = TwoProduct(square.hi, ax);
    cube.lo += square.lo * ax;
    DoubleDouble sixth = TwoProduct(cube.hi, kSixth.hi);
    sixth.lo += cube.hi * kSixth.lo + cube.lo * kSixth.hi;
    const double x2 = square.hi;
    const double tail =
        cube.hi * x2 *
        (0x1.1111111111111p-7 +
         x2 * (0x1.a01a01a01a01ap-13 +
               x2 * (0x1.71de3a556c734p-19 + x2 * (0x1.ae64567f544e4p-26 + x2 * 0x1.6124613a86d09p-33))));
    const DoubleDouble s = FastTwoSum(ax, sixth.hi);
    v = s.hi + (s.lo + (sixth.lo + tail));
  } else if (ax < 28.0) {
    // Both exponentials as double-doubles; below 0.125 the difference would
    // cost more than three bits.
    // The kernel's lo is gathered first: 1/(eh + el) below is good to first
    // order in el only.
    const Scaled e = ExpKernel(ax, 0.0);
    const DoubleDouble whole = FastTwoSum(e.hi, e.lo);
    const double scale = Power2(e.e);
    const double eh = whole.hi * scale;
    const double el = whole.lo * scale;
    const double ih = 1.0 / eh;
    const DoubleDouble p = TwoProduct(ih, eh);
    const double il = ih * (((1.0 - p.hi) - p.lo) - ih * el);
    const DoubleDouble d = TwoSum(eh, -ih);
    v = 0.5 * (d.hi + (d.lo + (el - il)));
  } else if (ax < 711.0) {
    // e^-x is below 2^-80 of e^x here; halving is part of the one scaling.
    Scaled e = ExpKernel(ax, 0.0);
    --e.e;
    v = ToDouble(e);
  } else {
    v = std::numeric_limits<double>::infinity();
  }
  return x < 0.0 ? -v : v;
}

}  // namespace velmora::maths
