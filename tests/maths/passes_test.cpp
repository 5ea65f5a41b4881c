// The cheap first passes of exp, log and pow may only answer when their
// rounding is certain: wherever they answer, the accurate pass gives the
// same bits. Arguments cluster where the cheap pass is weakest (x near 1
// for log, large exponents for pow).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "maths/maths.h"
#include "tests/maths/argument_sets.h"

namespace velmora::maths_test {
namespace {

namespace d = maths::detail;

constexpr long kArguments = 100000;

TEST(MathsPasses, ExpAgreesWithTheAccuratePass) {
  Sequence bits{21};
  for (const Axis axis : {Axis{Axis::Kind::kLinear, -707.0, 707.0}, Axis{Axis::Kind::kLinear, -1.0, 1.0},
                          Axis{Axis::Kind::kBinades, -60.0, -1.0}}) {
    for (long i = 0; i < kArguments; ++i) {
      const double x = Draw(axis, bits.Next());
      ASSERT_EQ(std::bit_cast<std::uint64_t>(maths::exp(x)), std::bit_cast<std::uint64_t>(d::ExpAccurate(x)))
          << std::hexfloat << x;
    }
  }
}

TEST(MathsPasses, LogAgreesWithTheAccuratePass) {
  Sequence bits{22};
  for (const Axis axis : {Axis{Axis::Kind::kBinades, -1022.0, 1023.0},
                          Axis{Axis::Kind::kLinear, 1.0 - 0x1p-9, 1.0 + 0x1p-8},
                          Axis{Axis::Kind::kLinear, 1.0 - 0x1p-30, 1.0 + 0x1p-30}}) {
    for (long i = 0; i < kArguments; ++i) {
      const double x = Draw(axis, bits.Next());
      ASSERT_EQ(std::bit_cast<std::uint64_t>(maths::log(x)), std::bit_cast<std::uint64_t>(d::LogAccurate(x)))
          << std::hexfloat << x;
    }
  }
}

TEST(MathsPasses, PowAgreesWithTheAccuratePass) {
  Sequence bits{23};
  const struct {
    Axis x, y;
  } ranges[] = {
      {{Axis::Kind::kLinear, 1e-5, 4.0}, {Axis::Kind::kLinear, -1.0, 0.0}},
      {{Axis::Kind::kFixed, 10.0}, {Axis::Kind::kLinear, -307.0, 308.0}},
      {{Axis::Kind::kLinear, 1.0 - 0x1p-20, 1.0 + 0x1p-20}, {Axis::Kind::kLinear, -3e8, 3e8}},
      {{Axis::Kind::kBinades, -1000.0, 1000.0}, {Axis::Kind::kLinear, -0.7, 0.7}},
  };
  for (const auto& r : ranges) {
    for (long i = 0; i < kArguments; ++i) {
      const double x = Draw(r.x, bits.Next());
      const double y = Draw(r.y, bits.Next());
      ASSERT_EQ(std::bit_cast<std::uint64_t>(maths::pow(x, y)),
                std::bit_cast<std::uint64_t>(y == 2.0 ? x * x : d::PowAccurate(x, y, 0)))
          << std::hexfloat << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace velmora::maths_test
