// The natural logarithm of a positive normal double as a double-double,
// relative error below 2^-76, for log, log10, log2 and pow.
//
// x = 2^e m with m in [1, 2); the table gives r with m r = 1 + z, |z| <= 2^-8,
// exactly as a double-double; then log x = e ln2 - log r + log1p(z), with
// log1p(z) from its Taylor series to z^11 (the next term is below 2^-88 of z).
// The table counts the exponent one higher for m above sqrt(2), so arguments
// just below 1 come out without cancellation.
#pragma once

#include <cstdint>

#include "maths/constants.h"
#include "maths/double_double.h"
#include "maths/tables.h"

namespace velmora::maths::detail {

// x positive and normal; extraExponent is added to its exponent (the callers
// pass subnormals scaled up by 2^54 with -54 here).
inline DoubleDouble LogKernel(double x, std::int64_t extraExponent) {
  const std::uint64_t u = Bits(x);
  const auto j = static_cast<int>((u >> 44) & (kLogTableSize - 1));
  const LogEntry& entry = kLogTable[j];
  const std::int64_t e = static_cast<std::int64_t>(u >> 52) - 1023 + extraExponent +
                         (j >= kLogUpperStart ? 1 : 0);
  const double m = FromBits((u & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);

  // z = m r - 1, exactly: the product is within 2^-8 of 1.
  const DoubleDouble p = TwoProduct(m, entry.r);
  const DoubleDouble z = FastTwoSum(p.hi - 1.0, p.lo);
  const double zh = z.hi;

  // log1p(z) = z - z^2/2 + z^3/3 - z^4 (1/4 - z/5 + ...), the first three
  // terms as double-doubles.
  DoubleDouble square = TwoProduct(zh, zh);
  square.lo += 2.0 * zh * z.lo;
  DoubleDouble cube = TwoProduct(square.hi, zh);
  cube.lo += square.lo * zh;
  DoubleDouble third = TwoProduct(cube.hi, kThird.hi);
  third.lo += cube.hi * kThird.lo + cube.lo * kThird.hi;
  const double series =
      -0x1.0000000000000p-2 +
      zh * (0x1.999999999999ap-3 +
            zh * (-0x1.5555555555555p-3 +
                  zh * (0x1.2492492492492p-3 +
                        zh * (-0x1.0000000000000p-3 +
                              zh * (0x1.c71c71c71c71cp-4 +
                                    zh * (-0x1.999999999999ap-4 + zh * 0x1.745d1745d1746p-4))))));
  const double tail = square.hi * square.hi * series;
  const DoubleDouble a = FastTwoSum(zh, -0.5 * square.hi);
  const DoubleDouble b = FastTwoSum(a.hi, third.hi);
  const double small = a.lo + (b.lo + (z.lo + (-0.5 * square.lo + (third.lo + tail))));

  // e ln2 - log r, the first product exact.
  const auto ed = static_cast<double>(e);
  DoubleDouble base = TwoSum(ed * kLn2Hi, entry.minusLog.hi);
  base.lo += ed * kLn2Lo + entry.minusLog.lo;

  const DoubleDouble sum = TwoSum(base.hi, b.hi);
  return FastTwoSum(sum.hi, sum.lo + (base.lo + small));
}

// The first, cheap pass: log x as a double-double with relative error below
// 2^-67, for x positive and normal. The table's reciprocals have 20 bits, so
// z = m r - 1 comes exactly from the mantissa's two halves; z^2 is exact too.
inline DoubleDouble LogFast(double x) {
  const std::uint64_t u = Bits(x);
  const auto j = static_cast<int>((u >> 44) & (kLogTableSize - 1));
  const LogEntry& entry = kLogTable[j];
  const std::int64_t e =
      static_cast<std::int64_t>(u >> 52) - 1023 + (j >= kLogUpperStart ? 1 : 0);
  const std::uint64_t mantissa = (u & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
  const double m = FromBits(mantissa);
  const double upper = FromBits(mantissa & ~0xfffffULL);  // 33 bits
  const double lower = m - upper;                          // 20 bits
  const DoubleDouble z = TwoSum(upper * entry.r - 1.0, lower * entry.r);
  const double zh = z.hi;

  // log1p(z) = z - z^2/2 + z^3 (1/3 - z/4 + ...), to z^10, the series'
  // terms paired (Estrin) so that the chain of dependent operations stays
  // short.
  const DoubleDouble halves = Split(zh);
  const double square = zh * zh;
  const double squareError =
      ((halves.hi * halves.hi - square) + 2.0 * halves.hi * halves.lo) + halves.lo * halves.lo;
  const DoubleDouble c = FastTwoSum(zh, -0.5 * square);
  const double fourth = square * square;
  const double series =
      ((0x1.5555555555555p-2 + zh * -0x1.0000000000000p-2) +
       square * (0x1.999999999999ap-3 + zh * -0x1.5555555555555p-3)) +
      fourth * ((0x1.2492492492492p-3 + zh * -0x1.0000000000000p-3) +
                square * (0x1.c71c71c71c71cp-4 + zh * -0x1.999999999999ap-4));
  const double small =
      c.lo + (z.lo - zh * z.lo - 0.5 * squareError + square * zh * series);

  const auto ed = static_cast<double>(e);
  const DoubleDouble a = TwoSum(ed * kLn2Hi, entry.minusLog.hi);
  const DoubleDouble b = TwoSum(a.hi, c.hi);
  return FastTwoSum(b.hi, b.lo + (a.lo + (entry.minusLog.lo + (ed * kLn2Lo + small))));
}

}  // namespace velmora::maths::detail
