// The arguments every maths check draws from: for each function the ranges
// the engines, mappings and panels use, and the whole domain around them.
// Arguments are built from the bits of a fixed integer sequence with exact
// or IEEE-rounded operations only, so every build draws the same ones.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace velmora::maths_test {

enum class Function { kExp, kLog, kLog10, kLog2, kPow, kSin, kCos, kSinh };
inline constexpr Function kFunctions[] = {Function::kExp,  Function::kLog, Function::kLog10,
                                          Function::kLog2, Function::kPow, Function::kSin,
                                          Function::kCos,  Function::kSinh};

const char* Name(Function f);

// How one argument is drawn from 64 random bits.
struct Axis {
  enum class Kind {
    kFixed,      // always a
    kLinear,     // uniform in [a, b)
    kBinades,    // uniform exponent in [a, b], uniform mantissa, times sign
    kSubnormal,  // uniform over the positive subnormals, times sign
    kIntegers,   // uniform integer in [a, b]
  };
  Kind kind;
  double a = 0.0;
  double b = 0.0;
  double sign = 1.0;
};

struct Case {
  Function function;
  const char* label;
  Axis x;
  Axis y;  // pow's exponent; unused elsewhere
};

std::span<const Case> Cases();

double Draw(const Axis& axis, std::uint64_t bits);

// A fixed sequence of 64-bit values (splitmix64).
struct Sequence {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};

// Calls visit(range, x, y) for `count` arguments of each of f's ranges in
// turn, drawn from the sequence that starts at `seed`.
template <typename Visit>
void ForEachDrawn(Function f, std::uint64_t seed, long count, Visit visit) {
  Sequence bits{seed};
  for (const Case& c : Cases()) {
    if (c.function != f) continue;
    for (long i = 0; i < count; ++i) {
      const double x = Draw(c.x, bits.Next());
      const double y = Draw(c.y, bits.Next());
      visit(c, x, y);
    }
  }
}

// The function under test, from the library.
double Evaluate(Function f, double x, double y);

// Special arguments of each function: zeros, subnormals, extremes,
// infinities, NaN, and (for pow) the pairs C99 names.
struct Special {
  double x;
  double y;
};
std::span<const Special> Specials(Function f);

}  // namespace velmora::maths_test
