// The tables of a compressor's one exponent, made by the accurate exp.
#include "maths/power_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velmora::maths {

using namespace detail;

namespace {

// exp(t) as a double-double, relative error below 2^-79: t within the range
// whose powers are normal doubles with room to spare.
DoubleDouble ExpOf(DoubleDouble t) {
  const Scaled v = ExpKernel(t.hi, t.lo);
  const DoubleDouble s = FastTwoSum(v.hi, v.lo);
  const double scale = Power2(v.e);
  return {s.hi * scale, s.lo * scale};
}

// y (hi + lo), the first product exact.
DoubleDouble Times(double y, DoubleDouble a) {
  DoubleDouble t = TwoProduct(y, a.hi);
  t.lo += y * a.lo;
  return t;
}

}  // namespace

bool PowerTable::Prepare(double y, double threshold) {
  const std::uint64_t u = Bits(threshold);
  if (!(u - kMinNormal < kInfinity - kMinNormal) || !(std::fabs(y) <= 1.0) || y == 0.0) {
    return false;
  }
  const auto j = static_cast<int>((u >> 44) & (kLogTableSize - 1));
  const std::int64_t first =
      static_cast<std::int64_t>(u >> 52) - 1023 + (j >= kLogUpperStart ? 1 : 0);
  // 2^(y o) for every octave held stays within 2^960 of 1, so that the
  // entries' low parts keep their precision.
  const double reach =
      std::fabs(y) * static_cast<double>(std::max(std::abs(first), std::abs(first + kOctaves - 1)));
  if (!(reach <= 960.0)) return false;
  if (built_ && y == y_ && first == first_) return true;

  if (!built_ || y != y_) {
    for (int k = 0; k < kLogTableSize; ++k) {
      const LogEntry& entry = kLogTable[k];
      const DoubleDouble power = ExpOf(Times(y, entry.minusLog));
      reciprocals_[k] = {entry.r, power.hi, power.lo, 0.0};
    }
    double coefficient = y;
    for (int k = 2; k <= 8; ++k) {
      coefficient = coefficient * (y - static_cast<double>(k - 1)) / static_cast<double>(k);
      coefficients_[k - 2] = coefficient;
    }
  }
  for (int k = 0; k < kOctaves; ++k) {
    const auto o = static_cast<double>(first + k);
    // o ln2 as log's kernel takes it: o kLn2Hi is exact.
    DoubleDouble t = TwoProduct(y, o * kLn2Hi);
    t.lo += y * (o * kLn2Lo);
    const DoubleDouble power = ExpOf(t);
    octaves_[k] = {power.hi, power.lo, {0.0, 0.0}};
  }
  const std::int64_t lastField = first + kOctaves - 1 + 1023;
  limit_ = lastField >= 2047 ? std::numeric_limits<double>::infinity()
                             : FromBits(static_cast<std::uint64_t>(lastField) << 52 |
                                        static_cast<std::uint64_t>(kLogUpperStart) << 44);
  y_ = y;
  first_ = first;
  built_ = true;
  return true;
}

namespace lanes {

#if VELMORA_FOUR_LANES
VELMORA_FOUR_LANES_TARGET void RaiseAboveByTableFour(const PowerTable& table, const double* x,
                                                     double* out, std::int32_t n,
                                                     double threshold, double factor) {
  RaiseAboveByTable<Quads>(table, x, out, n, threshold, factor);
}
#endif

}  // namespace lanes

}  // namespace velmora::maths
