// Reduction of |x| by multiples of pi/1024 for sin and cos:
// |x| = k pi/1024 + (hi + lo), |hi + lo| <= pi/2048 (a hair more at worst).
#pragma once

#include <cstdint>

#include "maths/constants.h"
#include "maths/double_double.h"

namespace velmora::maths::detail {

struct Reduced {
  std::int64_t k;  // only k mod 2048 matters
  double hi;
  double lo;
};

// Payne and Hanek's reduction with the bits of 1/(2 pi), for 2^18 <= ax < inf.
Reduced ReduceLarge(double ax);

// ax >= 0 and finite.
inline Reduced Reduce(double ax) {
  if (!(ax < 0x1p18)) return ReduceLarge(ax);
  constexpr double kRound = 0x1.8p52;
  const double kd = (ax * k1024OverPi + kRound) - kRound;
  // Cody and Waite's subtraction with pi/1024 in four parts: the first two
  // products are exact (k < 2^27, parts of 26 bits), the first difference is
  // exact (within a factor two), the third part's product is kept whole.
  const double t = ax - kd * kPiOver1024A;
  const DoubleDouble b = TwoSum(t, -(kd * kPiOver1024B));
  const DoubleDouble c = TwoProduct(kd, kPiOver1024C);
  const DoubleDouble d = TwoSum(b.hi, -c.hi);
  const DoubleDouble r = TwoSum(d.hi, ((d.lo + b.lo) - c.lo) - kd * kPiOver1024D);
  return {static_cast<std::int64_t>(kd), r.hi, r.lo};
}

}  // namespace velmora::maths::detail
