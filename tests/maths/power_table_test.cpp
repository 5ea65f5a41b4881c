// A compressor's gains from the tables of its exponent are the bits of
// pow(x, y) * factor one at a time, in two lanes, four and eight: over millions
// of envelopes spread across the table's octaves and past them, for the
// exponents the compressors use and the ends of the range the tables take,
// with one table following the exponent and threshold as they change.
#include "maths/power_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/maths/argument_sets.h"
#include "tests/maths/lane_widths.h"

namespace velmora::maths_test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t B(double v) { return std::bit_cast<std::uint64_t>(v); }

void UseWidth(int lanes) {
  maths::lanes::AllowFourLanes(lanes >= 4);
  maths::lanes::AllowEightLanes(lanes == 8);
}

const char* WidthName(int lanes) {
  return lanes == 8 ? ", eight lanes" : lanes == 4 ? ", four lanes" : "";
}

TEST(PowerTable, GainsAreThePowersOneAtATime) {
  const double exponents[] = {1.0 / 50.0 - 1.0, -0.98, -0.5, 1.0 / 3.0 - 1.0, -1.0, 1.0,
                              -0x1p-30, 0.75, -0.999999, 1.0 / 1.5 - 1.0};
  const double thresholds[] = {0.125892541179416, 0.25, 1e-5, 2.0, 0.999};
  Sequence bits{977};
  maths::PowerTable table;
  std::vector<double> x(4096);
  std::vector<double> out(4096);
  long checked = 0;
  for (const int lanes : Widths()) {
    UseWidth(lanes);
    for (long round = 0; round < 600; ++round) {
      const double y = exponents[round % std::size(exponents)];
      const double threshold = thresholds[round / 3 % std::size(thresholds)];
      const auto n = static_cast<std::int32_t>(bits.Next() % 4096);
      // Envelopes from an octave under the threshold to 70 octaves above,
      // past the 64 the table holds, and now and then at the threshold, on
      // either side of it, infinite, not a number, zero or subnormal (whose
      // own bits pick the entries a lane under the threshold works on).
      const Axis spread{Axis::Kind::kBinades, -1.0, 70.0};
      for (std::int32_t i = 0; i < n; ++i) {
        const std::uint64_t pick = bits.Next();
        double v = Draw(spread, bits.Next()) * threshold;
        if (pick % 97 == 0) v = threshold;
        if (pick % 97 == 1) v = std::nextafter(threshold, kInf);
        if (pick % 97 == 2) v = kInf;
        if (pick % 97 == 3) v = kNaN;
        if (pick % 97 == 4) v = 0.0;
        if (pick % 97 == 5) v = 0x1p-1070;
        if (pick % 7 == 0) v = threshold * (1.0 + static_cast<double>(pick >> 40) * 0x1p-26);
        x[i] = v;
      }
      ASSERT_TRUE(table.Prepare(y, threshold)) << y << " over " << threshold;
      maths::RaiseAbove(table, x.data(), out.data(), n, threshold, y, 0.7);
      for (std::int32_t i = 0; i < n; ++i) {
        const double want = x[i] > threshold ? maths::pow(x[i], y) * 0.7 : 1.0;
        ASSERT_EQ(B(out[i]), B(want)) << std::hexfloat << "pow(" << x[i] << ", " << y
                                      << ") over " << threshold << WidthName(lanes);
      }
      checked += n;
    }
  }
  UseWidth(8);
  EXPECT_GT(checked, 1000000);
}

// Envelopes followed frame by frame with their gains beside them: each
// envelope is worked out once, in order, and every gain is the one of the
// envelope that frame ended with, for every length of span, in both lane
// widths, and the general way where the table refuses the exponent.
TEST(PowerTable, FollowedEnvelopesGetTheirOwnGains) {
  Sequence bits{31};
  maths::PowerTable table;
  std::vector<double> levels(300);
  std::vector<double> x(300);
  std::vector<double> out(300);
  for (const int lanes : Widths()) {
    UseWidth(lanes);
    for (long round = 0; round < 400; ++round) {
      const auto n = static_cast<std::int32_t>(bits.Next() % 300);
      const double y = round % 5 == 0 ? -1.5 : -0.98;
      for (std::int32_t i = 0; i < n; ++i) levels[i] = Draw({Axis::Kind::kLinear, 0.0, 1.0}, bits.Next());
      // The follower's state goes by value; what it holds after the last
      // frame comes back.
      struct Follow {
        const double* levels;
        double e;
        std::int32_t next;
        bool inOrder;
        double operator()(std::int32_t i) {
          inOrder = inOrder && i == next++;
          e = levels[i] > e ? e + (levels[i] - e) * 0.5 : e * 0.9;
          return e;
        }
      } follow{levels.data(), 0.3, 0, true};
      maths::FollowAndRaise(table, x.data(), out.data(), n, 0.25, y, 0.7, follow);
      ASSERT_TRUE(follow.inOrder);
      ASSERT_EQ(follow.next, n);
      ASSERT_EQ(B(follow.e), B(n > 0 ? x[n - 1] : 0.3));
      double want = 0.3;
      for (std::int32_t i = 0; i < n; ++i) {
        want = levels[i] > want ? want + (levels[i] - want) * 0.5 : want * 0.9;
        ASSERT_EQ(B(x[i]), B(want));
        ASSERT_EQ(B(out[i]), B(want > 0.25 ? maths::pow(want, y) * 0.7 : 1.0))
            << "frame " << i << " of " << n << WidthName(lanes);
      }
    }
  }
  UseWidth(8);
}

// Exponents and thresholds the tables do not take go the general way, with
// the same results.
TEST(PowerTable, OtherExponentsAndThresholdsGoTheGeneralWay) {
  maths::PowerTable table;
  const double x[] = {0.5, 3.0, 1e-300, 7.0, 0.3, 1e300, 2.5};
  const struct {
    double y;
    double threshold;
  } refused[] = {{0.0, 0.25},    {1.5, 0.25},  {-2.0, 0.25},   {kNaN, 0.25}, {-0.5, 0.0},
                 {-0.5, -1.0},   {-0.5, kInf}, {-0.5, 0x1p-1074}, {-0.5, kNaN},
                 {-0.99, 0x1p-1000}, {1.0, 0x1p1000}};
  for (const auto& c : refused) {
    EXPECT_FALSE(table.Prepare(c.y, c.threshold)) << c.y << " over " << c.threshold;
    double out[7];
    maths::RaiseAbove(table, x, out, 7, c.threshold, c.y, 1.5);
    for (int i = 0; i < 7; ++i) {
      const double want = x[i] > c.threshold ? maths::pow(x[i], c.y) * 1.5 : 1.0;
      EXPECT_EQ(B(out[i]), B(want)) << c.y << " over " << c.threshold;
    }
  }
  // Taken again after a refusal, the last tables still hold.
  EXPECT_TRUE(table.Prepare(-0.5, 0.25));
}

}  // namespace
}  // namespace velmora::maths_test
