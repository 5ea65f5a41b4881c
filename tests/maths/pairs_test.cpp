// PowPair and ExpPair give, lane by lane, the very bits of pow and exp: over
// millions of arguments in the ranges the compressors evaluate per frame
// (envelopes against their exponents, powers of ten, the knee's exp), over
// the whole domain, and where a lane must leave the common path (zeros,
// subnormals, negatives, infinities, NaN, squares, huge exponents) beside a
// lane that stays on it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "maths/pairs.h"
#include "tests/maths/argument_sets.h"

namespace velmora::maths_test {
namespace {

constexpr long kPairs = 1000000;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using D = maths::pairs::Doubles;

std::uint64_t B(double v) { return std::bit_cast<std::uint64_t>(v); }

struct Range {
  Axis x, y;
};

// Two arguments drawn per pair, so neighbouring lanes are unrelated.
TEST(MathsPairs, PowPairHasTheBitsOfPow) {
  Sequence bits{31};
  const Range ranges[] = {
      {{Axis::Kind::kLinear, 1e-5, 1000.0}, {Axis::Kind::kLinear, -1.0, 0.0}},
      {{Axis::Kind::kBinades, -20.0, 10.0}, {Axis::Kind::kLinear, -1.0, 0.0}},
      {{Axis::Kind::kFixed, 10.0}, {Axis::Kind::kLinear, -20.0, 20.0}},
      {{Axis::Kind::kFixed, 100.0}, {Axis::Kind::kLinear, 0.0, 1.0}},
      {{Axis::Kind::kLinear, 1.0 - 0x1p-20, 1.0 + 0x1p-20}, {Axis::Kind::kLinear, -3e8, 3e8}},
      {{Axis::Kind::kBinades, -1000.0, 1000.0}, {Axis::Kind::kLinear, -0.7, 0.7}},
  };
  long slow = 0;
  for (const Range& r : ranges) {
    for (long i = 0; i < kPairs; ++i) {
      const D x{Draw(r.x, bits.Next()), Draw(r.x, bits.Next())};
      const D y{Draw(r.y, bits.Next()), Draw(r.y, bits.Next())};
      const D got = maths::PowPair(x, y);
      for (int lane = 0; lane < 2; ++lane) {
        ASSERT_EQ(B(got[lane]), B(maths::pow(x[lane], y[lane])))
            << std::hexfloat << x[lane] << ", " << y[lane];
      }
      if (!maths::pairs::PowCommon(x[0], y[0]) || !maths::pairs::PowCommon(x[1], y[1])) ++slow;
    }
  }
  // The ranges lie on the common path: the pairs really were evaluated together.
  EXPECT_EQ(slow, 0);
}

TEST(MathsPairs, PowPairLeavesTheCommonPathLaneByLane) {
  const double xs[] = {0.0, -0.0, 0x1p-1074, 0x1p-1022, -2.0, kInf, -kInf, kNaN, 1.0, 0.5, 1e300, 1e-300};
  const double ys[] = {0.0, -0.0, 2.0, -1.0, 0.5, 3.0, -0.98, 1e300, 0x1p63, kInf, kNaN, 700.0, -800.0};
  for (const double x : xs) {
    for (const double y : ys) {
      // Each awkward pair beside an ordinary one, in either lane.
      const D first = maths::PowPair(D{x, 0.3}, D{y, -0.5});
      const D second = maths::PowPair(D{0.3, x}, D{-0.5, y});
      ASSERT_EQ(B(first[0]), B(maths::pow(x, y))) << std::hexfloat << x << ", " << y;
      ASSERT_EQ(B(second[1]), B(maths::pow(x, y))) << std::hexfloat << x << ", " << y;
      ASSERT_EQ(B(first[1]), B(maths::pow(0.3, -0.5)));
      ASSERT_EQ(B(second[0]), B(maths::pow(0.3, -0.5)));
    }
  }
}

// One base, its logarithm taken once, raised to many exponents: the knees'
// fixed bases (10, a knee's start or centre) and bases off the common path.
TEST(MathsPairs, PowersOfOneBaseHaveTheBitsOfPow) {
  Sequence bits{33};
  const Axis bases{Axis::Kind::kBinades, -12.0, 4.0};
  const Axis exponents{Axis::Kind::kLinear, -2.0, 2.0};
  for (long b = 0; b < 2000; ++b) {
    const double base = b == 0 ? 10.0 : b == 1 ? 100.0 : Draw(bases, bits.Next());
    const maths::PowersOf powers(base);
    for (long i = 0; i < 500; ++i) {
      const D y{Draw(exponents, bits.Next()), Draw(exponents, bits.Next())};
      const D got = powers.Raise(y);
      for (int lane = 0; lane < 2; ++lane) {
        ASSERT_EQ(B(got[lane]), B(maths::pow(base, y[lane]))) << std::hexfloat << base << ", " << y[lane];
      }
    }
  }
  for (const double base : {0.0, -0.0, -10.0, 0x1p-1074, 1.0, kInf, kNaN, 1e300}) {
    const maths::PowersOf powers(base);
    for (const double y : {0.0, 2.0, -1.0, 0.5, 1e300, kNaN, -0.25}) {
      const D got = powers.Raise(D{y, 0.75});
      ASSERT_EQ(B(got[0]), B(maths::pow(base, y))) << std::hexfloat << base << ", " << y;
      ASSERT_EQ(B(got[1]), B(maths::pow(base, 0.75))) << std::hexfloat << base;
    }
  }
}

TEST(MathsPairs, ExpPairHasTheBitsOfExp) {
  Sequence bits{32};
  const Axis axes[] = {{Axis::Kind::kLinear, -1500.0, 0.0}, {Axis::Kind::kLinear, -2.0, 2.0},
                       {Axis::Kind::kLinear, -707.9, 707.9}, {Axis::Kind::kBinades, -1074.0, 10.0, -1.0}};
  for (const Axis& a : axes) {
    for (long i = 0; i < kPairs; ++i) {
      const D x{Draw(a, bits.Next()), Draw(a, bits.Next())};
      const D got = maths::ExpPair(x);
      for (int lane = 0; lane < 2; ++lane) {
        ASSERT_EQ(B(got[lane]), B(maths::exp(x[lane]))) << std::hexfloat << x[lane];
      }
    }
  }
  for (const double x : {0.0, -0.0, kInf, -kInf, kNaN, 708.0, -708.0, 709.9, -745.2, 0x1p-1074}) {
    const D got = maths::ExpPair(D{x, -1.25});
    ASSERT_EQ(B(got[0]), B(maths::exp(x))) << std::hexfloat << x;
    ASSERT_EQ(B(got[1]), B(maths::exp(-1.25)));
  }
}

}  // namespace
}  // namespace velmora::maths_test
