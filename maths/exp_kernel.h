// exp of a double-double argument as a double-double times a power of two,
// relative error below 2^-80: the engines' per-frame powers go through here.
//
// x = k ln2/256 + r with |r| <= ln2/512, k = 256 e + j; then
// exp(x) = 2^e * 2^(j/256) * (1 + expm1(r)), with 2^(j/256) from the table and
// expm1(r) from its Taylor series to r^7 (the next term is below 2^-90).
#pragma once

#include <cstdint>

#include "maths/constants.h"
#include "maths/double_double.h"
#include "maths/tables.h"

namespace velmora::maths::detail {

// (hi + lo) * 2^e, hi positive and within a few percent of [1, 2); lo may
// exceed half an ulp of hi.
struct Scaled {
  std::int64_t e;
  double hi;
  double lo;
};

// |xh| <= 746 and |xl| at most an ulp or so of xh.
inline Scaled ExpKernel(double xh, double xl) {
  constexpr double kRound = 0x1.8p52;  // adding and removing it rounds to an integer
  const double kd = (xh * kInvLn2Over256 + kRound) - kRound;
  const auto k = static_cast<std::int64_t>(kd);
  // x - k ln2/256 as a double-double: the first step is exact (the product
  // has at most 52 bits and the difference is within a factor two of xh).
  const double t = xh - kd * kLn2Over256Hi;
  const DoubleDouble m = TwoProduct(kd, kLn2Over256Mid);
  const DoubleDouble r0 = TwoSum(t, -m.hi);
  const DoubleDouble r = TwoSum(r0.hi, ((r0.lo - m.lo) - kd * kLn2Over256Lo) + xl);

  // expm1(r) = r + r^2/2 + r^3 (1/6 + r/24 + ...), the first two exactly.
  const double rh = r.hi;
  const double rl = r.lo;
  const DoubleDouble square = TwoProduct(rh, rh);
  const DoubleDouble q = FastTwoSum(rh, 0.5 * square.hi);
  const double series =
      rh * (0x1.5555555555555p-3 +
            rh * (0x1.5555555555555p-5 +
                  rh * (0x1.1111111111111p-7 + rh * (0x1.6c16c16c16c17p-10 + rh * 0x1.a01a01a01a01ap-13))));
  const double ql = q.lo + (rl + (rh * rl + (0.5 * square.lo + square.hi * series)));

  // 2^(j/256) (1 + q).
  const DoubleDouble table = kExp2Table[k & (kExpTableSize - 1)];
  const DoubleDouble a = TwoProduct(table.hi, q.hi);
  const DoubleDouble v = FastTwoSum(table.hi, a.hi);
  const double lo = v.lo + (a.lo + (table.hi * ql + (table.lo + table.lo * (q.hi + ql))));
  return {k >> 8, v.hi, lo};
}

// The value rounded once to the nearest double, however large or small.
double ScaleRare(Scaled v);

// The first, cheap pass's error, against 2^(j/256) in [1, 2): the
// roundings of w's terms (about 2^-70.4, doubled by the table's value) and
// of the four sums after the exact product (2^-72 each), and the terms left
// out (tl w, 2^-73; r^8/8!, 2^-91), with room to spare. The term rl rh^2/2
// is left out too; it stays under 2^-20 |xl|, which callers' slack covers
// (for pow, |xl| is within 2^-50 of |xh| and the slack 2^-66 |xh|).
inline constexpr double kExpFastError = 0x1p-67;

// The first, cheap pass (Ziv's strategy): exp(xh + xl) to within
// (kExpFastError + slack) of the result's own size, with |xh| < 708. When
// that interval holds a single rounding, `out` gets it and the pass
// succeeds; otherwise (about one call in ten thousand, where slack adds
// nothing) the caller goes on to ExpKernel. slack covers the caller's own
// error in the argument.
inline bool ExpFast(double xh, double xl, double slack, double& out) {
  constexpr double kRound = 0x1.8p52;
  const double kd = (xh * kInvLn2Over256 + kRound) - kRound;
  const auto k = static_cast<std::int64_t>(kd);
  const std::int64_t e = k >> 8;
  if (e < -1021) return false;  // a subnormal result needs the careful rounding
  // x - k ln2/256: both products exact (k < 2^19, parts of 33 bits).
  const double t = xh - kd * kLn2Over256Hi;
  const DoubleDouble r = TwoSum(t, -(kd * kLn2Over256Mid33));
  const double rh = r.hi;
  const double rl = (r.lo - kd * kLn2Over256Lo33) + xl;
  // expm1(r) = rh + w, the series to r^7, its terms paired (Estrin) so
  // that the chain of dependent operations stays short.
  const double r2 = rh * rh;
  const double series = (0.5 + rh * 0x1.5555555555555p-3) +
                        r2 * ((0x1.5555555555555p-5 + rh * 0x1.1111111111111p-7) +
                              r2 * (0x1.6c16c16c16c17p-10 + rh * 0x1.a01a01a01a01ap-13));
  const double w = rl + (rh * rl + r2 * series);
  // 2^(j/256) (1 + rh + w): the product with rh exactly, so that only the
  // small terms' roundings remain.
  const DoubleDouble table = kExp2Table[k & (kExpTableSize - 1)];
  const DoubleDouble p = TwoProduct(table.hi, rh);
  const DoubleDouble v = FastTwoSum(table.hi, p.hi);
  const double lo = v.lo + (p.lo + (table.lo + (table.hi * w + table.lo * rh)));
  const double bound = kExpFastError + slack;
  const double above = v.hi + (lo + bound);
  const double below = v.hi + (lo - bound);
  if (above != below) return false;
  out = above * Power2(e);
  return true;
}

inline double ToDouble(Scaled v) {
  if (v.e >= -1021 && v.e <= 1023) return (v.hi + v.lo) * Power2(v.e);
  return ScaleRare(v);
}

}  // namespace velmora::maths::detail
