// The C99 Annex F results at zeros, infinities, NaNs and the ends of the
// range, and the exact cases every caller may count on (powers of ten and
// two, squares, square roots, symmetry). These run in both trees, so the
// cross-built library is held to them under Wine too.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "maths/maths.h"

namespace m = velmora::maths;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTrue = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

// Equal bits, with any NaN equal to any NaN: tells +0 from -0.
::testing::AssertionResult Identical(double got, double want) {
  if (std::isnan(want) ? std::isnan(got)
                       : std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << std::hexfloat << got << " instead of " << want;
}

TEST(MathsSpecialValues, ExpAtTheEnds) {
  EXPECT_TRUE(Identical(m::exp(0.0), 1.0));
  EXPECT_TRUE(Identical(m::exp(-0.0), 1.0));
  EXPECT_TRUE(Identical(m::exp(kInf), kInf));
  EXPECT_TRUE(Identical(m::exp(-kInf), 0.0));
  EXPECT_TRUE(Identical(m::exp(kNaN), kNaN));
  EXPECT_TRUE(Identical(m::exp(kTrue), 1.0));
  EXPECT_TRUE(Identical(m::exp(1.0), 0x1.5bf0a8b145769p+1));
  // The largest finite result, and the first argument past it.
  EXPECT_TRUE(Identical(m::exp(709.782712893384), 0x1.fffffffffff2ap+1023));
  EXPECT_TRUE(Identical(m::exp(709.7827128933841), kInf));
  EXPECT_TRUE(Identical(m::exp(kMax), kInf));
  // Subnormal results down to the smallest, then zero.
  EXPECT_TRUE(Identical(m::exp(-745.1332191019411), kTrue));
  EXPECT_TRUE(Identical(m::exp(-745.1332191019412), 0.0));
  EXPECT_TRUE(Identical(m::exp(-743.7469247408213), 2 * kTrue));
  EXPECT_TRUE(Identical(m::exp(-kMax), 0.0));
  EXPECT_GT(m::exp(-708.4), 0.0);
  EXPECT_LT(m::exp(-708.4), std::numeric_limits<double>::min());
}

TEST(MathsSpecialValues, LogarithmsAtTheEnds) {
  for (auto log : {+[](double x) { return m::log(x); }, +[](double x) { return m::log10(x); },
                   +[](double x) { return m::log2(x); }}) {
    EXPECT_TRUE(Identical(log(0.0), -kInf));
    EXPECT_TRUE(Identical(log(-0.0), -kInf));
    EXPECT_TRUE(Identical(log(1.0), 0.0));  // +0, not -0
    EXPECT_TRUE(Identical(log(kInf), kInf));
    EXPECT_TRUE(Identical(log(-1.0), kNaN));
    EXPECT_TRUE(Identical(log(-kTrue), kNaN));
    EXPECT_TRUE(Identical(log(-kInf), kNaN));
    EXPECT_TRUE(Identical(log(kNaN), kNaN));
  }
  EXPECT_TRUE(Identical(m::log(kTrue), -0x1.74385446d71c3p+9));
  EXPECT_TRUE(Identical(m::log(kMax), 0x1.62e42fefa39efp+9));
  EXPECT_TRUE(Identical(m::log(2.0), 0x1.62e42fefa39efp-1));
  // Next to 1, correctly rounded from both sides.
  EXPECT_TRUE(Identical(m::log(1.0 + 0x1p-52), 0x1.fffffffffffffp-53));
  EXPECT_TRUE(Identical(m::log(1.0 - 0x1p-53), -0x1p-53));
}

TEST(MathsSpecialValues, LogarithmsOfExactPowers) {
  for (int k = -1074; k <= 1023; ++k) {
    ASSERT_TRUE(Identical(m::log2(std::ldexp(1.0, k)), k)) << k;
  }
  double ten = 1.0;
  for (int k = 0; k <= 22; ++k, ten *= 10.0) {
    ASSERT_TRUE(Identical(m::log10(ten), k)) << k;
    ASSERT_TRUE(Identical(m::pow(10.0, k), ten)) << k;
  }
  for (int k = 1; k <= 300; ++k) ASSERT_TRUE(Identical(m::log10(std::pow(10.0, -k)), -k)) << k;
}

struct PowCase {
  double x, y, want;
};

TEST(MathsSpecialValues, PowAnnexF) {
  const PowCase cases[] = {
      // y = +-0 and x = 1 give 1 whatever the other side.
      {kNaN, 0.0, 1.0}, {kNaN, -0.0, 1.0}, {1.0, kNaN, 1.0}, {1.0, kInf, 1.0},
      {-1.0, kInf, 1.0}, {-1.0, -kInf, 1.0}, {kNaN, 1.0, kNaN}, {2.0, kNaN, kNaN},
      // Zeros.
      {0.0, -3.0, kInf}, {-0.0, -3.0, -kInf}, {0.0, -2.0, kInf}, {-0.0, -2.0, kInf},
      {-0.0, -0.5, kInf}, {0.0, -kInf, kInf}, {0.0, 3.0, 0.0}, {-0.0, 3.0, -0.0},
      {-0.0, 2.0, 0.0}, {-0.0, 0.5, 0.0}, {-0.0, kInf, 0.0},
      // Infinite exponents.
      {0.5, kInf, 0.0}, {0.5, -kInf, kInf}, {2.0, kInf, kInf}, {2.0, -kInf, 0.0},
      {-0.5, kInf, 0.0}, {-2.0, -kInf, 0.0},
      // Infinite bases.
      {-kInf, -3.0, -0.0}, {-kInf, -2.0, 0.0}, {-kInf, 3.0, -kInf}, {-kInf, 2.0, kInf},
      {-kInf, 0.5, kInf}, {kInf, -0.5, 0.0}, {kInf, 0.5, kInf},
      // Negative bases: integers only, their parity giving the sign.
      {-2.0, 0.5, kNaN}, {-8.0, 1.0 / 3.0, kNaN}, {-2.0, 3.0, -8.0}, {-2.0, -3.0, -0.125},
      {-2.0, 4.0, 16.0}, {-2.0, 1e300, kInf}, {-0.5, 1e300, 0.0}, {-2.0, -1075.0, -0.0},
      {-1.0, 0x1p53 + 2.0, 1.0}, {-1.0, 0x1p53 - 1.0, -1.0}, {-2.0, 1025.0, -kInf},
      // Overflow, underflow and subnormal results.
      {2.0, 1024.0, kInf}, {2.0, 1023.0, 0x1p1023}, {2.0, -1074.0, kTrue}, {2.0, -1075.0, 0.0},
      {2.0, -1073.5, kTrue}, {kMax, 2.0, kInf}, {kMax, -2.0, 0.0}, {kTrue, 0.5, 0x1p-537},
      {kTrue, -0.5, 0x1p537}, {1.0 + 0x1p-52, 0x1p63, kInf}, {1.0 - 0x1p-53, 0x1p63, 0.0},
      {1.0 + 0x1p-52, 0x1p60, 0x1.41c7a8814be19p+369},
      // Exact results.
      {2.0, 0.5, 0x1.6a09e667f3bcdp+0}, {4.0, 1.5, 8.0}, {3.0, 2.0, 9.0}, {10.0, -1.0, 0.1},
      {16.0, 0.25, 2.0}, {1e-300, 1.0, 1e-300}, {0x1p-1000, -1.0, 0x1p1000},
  };
  for (const PowCase& c : cases) {
    EXPECT_TRUE(Identical(m::pow(c.x, c.y), c.want)) << std::hexfloat << "pow(" << c.x << ", " << c.y << ")";
  }
}

TEST(MathsSpecialValues, PowMatchesSquaresAndRoots) {
  // Squares are rounded once, as a product is; halves are square roots.
  double x = 1.0 + 0x1p-26 + 0x1p-27;  // its square lies half-way between doubles
  for (int i = 0; i < 2000; ++i, x = x * 1.001953125 + 0x1p-30) {
    ASSERT_TRUE(Identical(m::pow(x, 2.0), x * x)) << std::hexfloat << x;
    ASSERT_TRUE(Identical(m::pow(x, 0.5), std::sqrt(x))) << std::hexfloat << x;
    ASSERT_TRUE(Identical(m::pow(-x, 2.0), x * x)) << std::hexfloat << x;
    ASSERT_TRUE(Identical(m::pow(-x, 3.0), -m::pow(x, 3.0))) << std::hexfloat << x;
  }
}

TEST(MathsSpecialValues, SineAndCosineAtTheEnds) {
  EXPECT_TRUE(Identical(m::sin(0.0), 0.0));
  EXPECT_TRUE(Identical(m::sin(-0.0), -0.0));
  EXPECT_TRUE(Identical(m::sin(kTrue), kTrue));
  EXPECT_TRUE(Identical(m::sin(-kTrue), -kTrue));
  EXPECT_TRUE(Identical(m::cos(0.0), 1.0));
  EXPECT_TRUE(Identical(m::cos(-kTrue), 1.0));
  for (const double x : {kInf, -kInf, kNaN}) {
    EXPECT_TRUE(Identical(m::sin(x), kNaN));
    EXPECT_TRUE(Identical(m::cos(x), kNaN));
  }
  // Correctly rounded near multiples of pi/2 and for huge arguments.
  EXPECT_TRUE(Identical(m::sin(0x1.921fb54442d18p+1), 0x1.1a62633145c07p-53));
  EXPECT_TRUE(Identical(m::cos(0x1.921fb54442d18p+0), 0x1.1a62633145c07p-54));
  EXPECT_TRUE(Identical(m::sin(1e22), -0x1.b453ab76bf397p-1));
  EXPECT_TRUE(Identical(m::sin(kMax), 0x1.452fc98b34e97p-8));
  EXPECT_TRUE(Identical(m::cos(kMax), -0x1.fffe62ecfab75p-1));
}

TEST(MathsSpecialValues, SymmetryOfOddAndEvenFunctions) {
  double x = 1e-7;
  for (int i = 0; i < 3000; ++i, x *= 1.0137) {
    ASSERT_TRUE(Identical(m::sin(-x), -m::sin(x))) << x;
    ASSERT_TRUE(Identical(m::cos(-x), m::cos(x))) << x;
    ASSERT_TRUE(Identical(m::sinh(-x), -m::sinh(x))) << x;
  }
}

TEST(MathsSpecialValues, SinhAtTheEnds) {
  EXPECT_TRUE(Identical(m::sinh(0.0), 0.0));
  EXPECT_TRUE(Identical(m::sinh(-0.0), -0.0));
  EXPECT_TRUE(Identical(m::sinh(kTrue), kTrue));
  EXPECT_TRUE(Identical(m::sinh(kInf), kInf));
  EXPECT_TRUE(Identical(m::sinh(-kInf), -kInf));
  EXPECT_TRUE(Identical(m::sinh(kNaN), kNaN));
  EXPECT_TRUE(Identical(m::sinh(1.0), 0x1.2cd9fc44eb982p+0));
  // Finite just past where exp overflows, infinite past its own limit.
  EXPECT_TRUE(std::isfinite(m::sinh(710.4758600739439)));
  EXPECT_TRUE(Identical(m::sinh(710.475860073944), kInf));
  EXPECT_TRUE(Identical(m::sinh(-kMax), -kInf));
}

}  // namespace
