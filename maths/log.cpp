// log outside the normal positive range; log10 and log2 from the same kernel.
#include <limits>

#include "maths/maths.h"

namespace velmora::maths {

namespace detail {

namespace {

// log of x > 0 as a double-double; subnormals are scaled up by 2^54 first.
DoubleDouble LogAny(double x) {
  if (Bits(x) < kMinNormal) return LogKernel(x * 0x1p54, -54);
  return LogKernel(x, 0);
}

// Whether x needs no kernel: the C99 results for NaN, negatives, zeros, +inf.
bool LogSpecial(double x, double& result) {
  if (x != x) {
    result = x + x;
  } else if (x == 0.0) {
    result = -std::numeric_limits<double>::infinity();
  } else if (x < 0.0) {
    result = std::numeric_limits<double>::quiet_NaN();
  } else if (x == std::numeric_limits<double>::infinity()) {
    result = x;
  } else {
    return false;
  }
  return true;
}

// log x times a constant: first from the cheap logarithm (relative error
// below 2^-67, the product adds 2^-103), then, where the rounding is unsure,
// from the accurate one.
double LogTimes(double x, DoubleDouble factor) {
  double special;
  if (LogSpecial(x, special)) return special;
  if (Bits(x) >= kMinNormal) {
    const DoubleDouble p = Multiply(LogFast(x), factor);
    const double bound = (p.hi < 0.0 ? -p.hi : p.hi) * 0x1p-66;
    const double above = p.hi + (p.lo + bound);
    if (above == p.hi + (p.lo - bound)) return above;
  }
  return Multiply(LogAny(x), factor).hi;
}

}  // namespace

double LogAccurate(double x) { return LogKernel(x, 0).hi; }

double LogOutside(double x) {
  double special;
  if (LogSpecial(x, special)) return special;
  return LogAny(x).hi;
}

}  // namespace detail

double log10(double x) { return detail::LogTimes(x, detail::kInvLn10); }

double log2(double x) { return detail::LogTimes(x, detail::kInvLn2); }

}  // namespace velmora::maths
