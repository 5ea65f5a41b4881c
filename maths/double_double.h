// Error-free transformations and double-double helpers. Every operation is a
// plain IEEE-754 double addition, subtraction or multiplication in the order
// written; nothing here may be contracted into a fused multiply-add, so the
// results are the same bits on every compiler that honours IEEE-754 doubles.
#pragma once

#include <bit>
#include <cstdint>

namespace velmora::maths::detail {

// An unevaluated sum hi + lo with |lo| at most about half an ulp of hi.
struct DoubleDouble {
  double hi;
  double lo;
};

// s + e == a + b exactly, provided a == 0 or |a| >= |b| (Dekker).
inline DoubleDouble FastTwoSum(double a, double b) {
  const double s = a + b;
  const double z = s - a;
  return {s, b - z};
}

// s + e == a + b exactly, whatever the magnitudes (Knuth).
inline DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// a == hi + lo with hi holding the upper 26 bits (Veltkamp); |a| < 2^996.
inline DoubleDouble Split(double a) {
  const double t = 134217729.0 * a;  // 2^27 + 1
  const double hi = t - (t - a);
  return {hi, a - hi};
}

// p + e == a * b exactly, barring overflow and underflow (Dekker).
inline DoubleDouble TwoProduct(double a, double b) {
  const double p = a * b;
  const DoubleDouble as = Split(a);
  const DoubleDouble bs = Split(b);
  const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

// (a.hi + a.lo) * (b.hi + b.lo), relative error about 2^-104.
inline DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = TwoProduct(a.hi, b.hi);
  return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }
inline double FromBits(std::uint64_t u) { return std::bit_cast<double>(u); }

// 2^e for -1022 <= e <= 1023, built from its bits.
inline double Power2(std::int64_t e) {
  return FromBits(static_cast<std::uint64_t>(e + 1023) << 52);
}

}  // namespace velmora::maths::detail
