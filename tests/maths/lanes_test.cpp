// Four and eight lanes with fused products give the bits of two lanes and of the
// one-at-a-time functions: the exact product errors themselves, log's
// double-double, and pow, exp, powers of one base and a compressor's gains
// over millions of arguments in the ranges the engines use, with
// exponents small enough that a product error would fall among the
// subnormals, and awkward arguments beside ordinary ones in every lane.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "maths/pairs.h"
#include "tests/maths/argument_sets.h"

namespace velmora::maths_test {
namespace {

#if VELMORA_FOUR_LANES

using P = maths::lanes::Pairs;

// 4096 is a multiple of both 4 and 8, so a whole batch splits into full lane sets in either width.
constexpr std::int32_t kBatch = 4096;
// The batch count gives 256 × 4096 = 1,048,576 arguments per range.
constexpr long kBatches = 256;  // a million arguments a range
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares bit patterns rather than values, so a NaN matches a NaN and -0.0 does not match +0.0.
std::uint64_t B(double v) { return std::bit_cast<std::uint64_t>(v); }

// The wide forms over whole arrays (n a multiple of the width), each
// compiled below for the processor that has it.
template <typename L>
[[gnu::always_inline]] inline void PowIn(const double* x, const double* y, double* out,
                                         std::int32_t n) {
  for (std::int32_t i = 0; i < n; i += L::kCount) {
    L::Store(out + i, L::Pow(L::Load(x + i), L::Load(y + i)));
  }
}
template <typename L>
[[gnu::always_inline]] inline void ExpIn(const double* x, double* out, std::int32_t n) {
  for (std::int32_t i = 0; i < n; i += L::kCount) L::Store(out + i, L::Exp(L::Load(x + i)));
}
template <typename L>
[[gnu::always_inline]] inline void RaiseIn(double base, const double* y, double* out,
                                           std::int32_t n) {
  // Built once per call, so the base is prepared a single time and reused for every lane set of
  // exponents.
  const typename L::PowersOf powers(base);
  for (std::int32_t i = 0; i < n; i += L::kCount) L::Store(out + i, powers.Raise(L::Load(y + i)));
}
template <typename L>
[[gnu::always_inline]] inline void LogIn(const double* x, double* hi, double* lo, std::int32_t n) {
  for (std::int32_t i = 0; i < n; i += L::kCount) {
    // LogFast gives the logarithm as a hi and lo pair, and both halves are kept so the test can
    // compare the whole sum.
    const typename L::Sum l = L::LogFast(L::Load(x + i));
    L::Store(hi + i, l.hi);
    L::Store(lo + i, l.lo);
  }
}
template <typename L>
[[gnu::always_inline]] inline void ProductErrorIn(const double* a, const double* b, double* out,
                                                  std::int32_t n) {
  for (std::int32_t i = 0; i < n; i += L::kCount) {
    // Only the lo half of the exact product is kept, which is the rounding error of a * b.
    L::Store(out + i, L::TwoProduct(L::Load(a + i), L::Load(b + i)).lo);
  }
}

// One width's forms.
struct Width {
  // Names the width in failure traces.
  const char* name;
  // Lane count of the width, which also sets the length of the one-lane-set special checks.
  int lanes;
  // Pointers to the forms compiled for this width. They are called only once the processor is
  // known to have it.
  void (*pow)(const double*, const double*, double*, std::int32_t);
  void (*exp)(const double*, double*, std::int32_t);
  void (*raise)(double, const double*, double*, std::int32_t);
  void (*log)(const double*, double*, double*, std::int32_t);
  void (*productError)(const double*, const double*, double*, std::int32_t);
};

// Defines five plain functions per width and marks each with the width's target attribute. The
// always_inline templates are then compiled with that instruction set, while the rest of the file
// stays generic.
#define VELMORA_WIDTH_FORMS(Target, L, Suffix)                                             \
  Target void Pow##Suffix(const double* x, const double* y, double* out, std::int32_t n) { \
    PowIn<L>(x, y, out, n);                                                                \
  }                                                                                        \
  Target void Exp##Suffix(const double* x, double* out, std::int32_t n) {                  \
    ExpIn<L>(x, out, n);                                                                   \
  }                                                                                        \
  Target void Raise##Suffix(double base, const double* y, double* out, std::int32_t n) {   \
    RaiseIn<L>(base, y, out, n);                                                           \
  }                                                                                        \
  Target void Log##Suffix(const double* x, double* hi, double* lo, std::int32_t n) {       \
    LogIn<L>(x, hi, lo, n);                                                                \
  }                                                                                        \
  Target void ProductError##Suffix(const double* a, const double* b, double* out,          \
                                   std::int32_t n) {                                       \
    ProductErrorIn<L>(a, b, out, n);                                                       \
  }

// Quads is used for the four-lane forms and Octets for the eight-lane ones.
VELMORA_WIDTH_FORMS(VELMORA_FOUR_LANES_TARGET, maths::lanes::Quads, Four)
VELMORA_WIDTH_FORMS(VELMORA_EIGHT_LANES_TARGET, maths::lanes::Octets, Eight)
#undef VELMORA_WIDTH_FORMS

// Four lanes, and eight where the processor has them.
std::vector<Width> Widths() {
  // Four lanes are always listed, because SetUp has already skipped every test on a processor
  // without them.
  std::vector<Width> widths{
      {"four lanes", 4, PowFour, ExpFour, RaiseFour, LogFour, ProductErrorFour}};
  if (maths::lanes::EightLanes()) {
    widths.push_back(
        {"eight lanes", 8, PowEight, ExpEight, RaiseEight, LogEight, ProductErrorEight});
  }
  return widths;
}

// Supplies x and y each from its own axis.
struct Range {
  Axis x, y;
};

class MathsLanes : public ::testing::Test {
 protected:
  // Each index takes an x and then a y from the one shared sequence. Because of that order, and
  // because the sequence keeps running across batches and ranges, every batch draws new arguments.
  void DrawBoth(const Range& r, Sequence& bits) {
    for (std::int32_t i = 0; i < kBatch; ++i) {
      x_[i] = Draw(r.x, bits.Next());
      y_[i] = Draw(r.y, bits.Next());
    }
  }
  // The fixture needs four lanes at least, so a processor without them skips every test in it
  // rather than failing.
  void SetUp() override {
    if (!maths::lanes::FourLanes()) GTEST_SKIP() << "this processor has no AVX2 with FMA";
  }
  std::vector<double> x_ = std::vector<double>(kBatch);
  std::vector<double> y_ = std::vector<double>(kBatch);
  std::vector<double> out_ = std::vector<double>(kBatch);
  // Receives the lo half of the logarithm beside out_, which receives the hi half.
  std::vector<double> more_ = std::vector<double>(kBatch);
};


// Dekker's split products and the fused one agree on a * b - p wherever
// the factors' exponents keep the error above the subnormals: the logs and
// exponents pow multiplies, and the whole range either side of them.
TEST_F(MathsLanes, FusedProductErrorsAreDekkersExactly) {
  // Each test has its own fixed seed, so reruns draw the same arguments and the tests' arguments
  // differ from each other.
  Sequence bits{41};
  // In the third range each factor's exponent is at least -400, so its last bit is at least
  // 2^-452. The exact product's last bit is then at least 2^-904, which keeps the error well above
  // the subnormals.
  const Range ranges[] = {
      {{Axis::Kind::kLinear, -1.0, 1.0}, {Axis::Kind::kLinear, -745.0, 745.0}},
      {{Axis::Kind::kBinades, -60.0, 62.0, -1.0}, {Axis::Kind::kBinades, -60.0, 10.0}},
      {{Axis::Kind::kBinades, -400.0, 400.0}, {Axis::Kind::kBinades, -400.0, 400.0, -1.0}},
  };
  for (const Width& w : Widths()) {
    SCOPED_TRACE(w.name);
    for (const Range& r : ranges) {
      for (long batch = 0; batch < kBatches; ++batch) {
        DrawBoth(r, bits);
        w.productError(x_.data(), y_.data(), out_.data(), kBatch);
        // The two-lane reference holds two lanes, so every batch is checked two lanes at a time.
        for (std::int32_t i = 0; i < kBatch; i += 2) {
          const P::Sum two = P::TwoProduct(P::Load(&x_[i]), P::Load(&y_[i]));
          for (int lane = 0; lane < 2; ++lane) {
            // ASSERT stops at the first differing lane, which keeps a million failures out of the
            // output.
            ASSERT_EQ(B(out_[i + lane]), B(two.lo[lane]))
                << std::hexfloat << x_[i + lane] << " * " << y_[i + lane];
          }
        }
      }
    }
  }
}

// log's cheap pass, its products fused: within its bound (2^-67 each) of
// the two lanes' double-double; pow then takes both to the same bits. The
// largest difference seen is 2^-69.9 of the logarithm.
TEST_F(MathsLanes, LogFastAgreesWithTwoLanesWithinItsBound) {
  Sequence bits{42};
  // The narrow interval around 1 puts the logarithm near zero, where only a relative bound is
  // meaningful. The binade axis covers every normal exponent.
  const Axis axes[] = {{Axis::Kind::kLinear, 1e-5, 1000.0},
                       {Axis::Kind::kLinear, 1.0 - 0x1p-20, 1.0 + 0x1p-20},
                       {Axis::Kind::kBinades, -1022.0, 1023.0}};
  for (const Width& w : Widths()) {
    SCOPED_TRACE(w.name);
    for (const Axis& a : axes) {
      for (long batch = 0; batch < kBatches; ++batch) {
        for (std::int32_t i = 0; i < kBatch; ++i) x_[i] = Draw(a, bits.Next());
        w.log(x_.data(), out_.data(), more_.data(), kBatch);
        for (std::int32_t i = 0; i < kBatch; i += 2) {
          const P::Sum two = P::LogFast(P::Load(&x_[i]));
          for (int lane = 0; lane < 2; ++lane) {
            // An exactly zero hi, as at x == 1, would make the relative bound zero, so both halves
            // must then be exactly zero instead.
            if (two.hi[lane] == 0.0) {
              ASSERT_EQ(out_[i + lane], 0.0);
              ASSERT_EQ(more_[i + lane], 0.0);
              continue;
            }
            // The hi halves and the lo halves are differenced separately before adding, so the
            // small gap is not lost against the large hi. Two results each within 2^-67 can differ
            // by up to 2^-66.
            const double apart =
                std::fabs((out_[i + lane] - two.hi[lane]) + (more_[i + lane] - two.lo[lane]));
            ASSERT_LE(apart, 0x1p-66 * std::fabs(two.hi[lane])) << std::hexfloat << x_[i + lane];
          }
        }
      }
    }
  }
}

TEST_F(MathsLanes, PowHasTheBitsOfPow) {
  Sequence bits{43};
  // The first ranges are the compressors' envelopes and powers of ten. The last two pair ordinary
  // bases with tiny negative exponents.
  const Range ranges[] = {
      {{Axis::Kind::kLinear, 1e-5, 1000.0}, {Axis::Kind::kLinear, -1.0, 0.0}},
      {{Axis::Kind::kBinades, -20.0, 10.0}, {Axis::Kind::kLinear, -1.0, 0.0}},
      {{Axis::Kind::kFixed, 10.0}, {Axis::Kind::kLinear, -20.0, 20.0}},
      {{Axis::Kind::kLinear, 1.0 - 0x1p-20, 1.0 + 0x1p-20}, {Axis::Kind::kLinear, -3e8, 3e8}},
      {{Axis::Kind::kBinades, -1000.0, 1000.0}, {Axis::Kind::kLinear, -0.7, 0.7}},
      // Exponents so small that y * log x has its error among the subnormals.
      {{Axis::Kind::kBinades, -30.0, 30.0}, {Axis::Kind::kBinades, -1022.0, -900.0, -1.0}},
      {{Axis::Kind::kBinades, -30.0, 30.0}, {Axis::Kind::kSubnormal, 0.0, 0.0, -1.0}},
  };
  for (const Width& w : Widths()) {
    SCOPED_TRACE(w.name);
    for (const Range& r : ranges) {
      for (long batch = 0; batch < kBatches; ++batch) {
        DrawBoth(r, bits);
        w.pow(x_.data(), y_.data(), out_.data(), kBatch);
        // Every lane is checked against scalar pow, not against the two-lane form.
        for (std::int32_t i = 0; i < kBatch; ++i) {
          ASSERT_EQ(B(out_[i]), B(maths::pow(x_[i], y_[i])))
              << std::hexfloat << x_[i] << ", " << y_[i];
        }
      }
    }
  }
}

TEST_F(MathsLanes, PowLeavesTheCommonPathLaneByLane) {
  // These 12 bases and 13 exponents give 156 awkward pairs, and each pair is tried in every lane
  // position.
  const double xs[] = {0.0, -0.0, 0x1p-1074, 0x1p-1022, -2.0, kInf, -kInf, kNaN, 1.0, 0.5, 1e300, 1e-300};
  const double ys[] = {0.0, -0.0, 2.0, -1.0, 0.5, 3.0, -0.98, 1e300, 0x1p63, kInf, kNaN, 700.0, -800.0};
  for (const Width& w : Widths()) {
    SCOPED_TRACE(w.name);
    for (const double x : xs) {
      for (const double y : ys) {
        for (int lane = 0; lane < w.lanes; ++lane) {
          // The arrays are refilled for each lane, so exactly one lane is awkward and the others
          // hold ordinary arguments that pow must still get right beside it.
          double px[8] = {0.3, 1.7, 25.0, 0.01, 3.0, 0.9, 1e-3, 7.5};
          double py[8] = {-0.5, 0.25, -0.98, 3.5, -0.02, 1.5, -0.75, 0.1};
          px[lane] = x;
          py[lane] = y;
          double got[8];
          // Exactly one lane set is evaluated.
          w.pow(px, py, got, w.lanes);
          for (int k = 0; k < w.lanes; ++k) {
            ASSERT_EQ(B(got[k]), B(maths::pow(px[k], py[k])))
                << std::hexfloat << px[k] << ", " << py[k];
          }
        }
      }
    }
  }
}

TEST_F(MathsLanes, ExpAndPowersOfOneBaseHaveTheBitsOfPow) {
  Sequence bits{44};
  // The axis reaching -1500 crosses the underflow to subnormals and zero. The binade axis covers
  // magnitudes from 2^-1074 up, all negative.
  const Axis axes[] = {{Axis::Kind::kLinear, -1500.0, 0.0},
                       {Axis::Kind::kLinear, -2.0, 2.0},
                       {Axis::Kind::kLinear, -707.9, 707.9},
                       {Axis::Kind::kBinades, -1074.0, 10.0, -1.0}};
  for (const Width& w : Widths()) {
    SCOPED_TRACE(w.name);
    for (const Axis& a : axes) {
      for (long batch = 0; batch < kBatches; ++batch) {
        for (std::int32_t i = 0; i < kBatch; ++i) x_[i] = Draw(a, bits.Next());
        w.exp(x_.data(), out_.data(), kBatch);
        for (std::int32_t i = 0; i < kBatch; ++i) {
          ASSERT_EQ(B(out_[i]), B(maths::exp(x_[i]))) << std::hexfloat << x_[i];
        }
      }
    }
    const double specials[] = {0.0,   -0.0,   kInf,  -kInf,  kNaN,
                               708.0, -708.0, 709.9, -745.2, 0x1p-1074};
    for (const double x : specials) {
      // The special value sits in lanes 1 and 6. Four lanes see it once; eight lanes see it in
      // both halves.
      double px[8] = {-1.25, x, 0.5, -3.0, 2.0, -0.125, x, 10.0};
      double got[8];
      w.exp(px, got, w.lanes);
      for (int k = 0; k < w.lanes; ++k) {
        ASSERT_EQ(B(got[k]), B(maths::exp(px[k]))) << std::hexfloat << px[k];
      }
    }

    const Axis bases{Axis::Kind::kBinades, -12.0, 4.0};
    const Axis exponents{Axis::Kind::kLinear, -2.0, 2.0};
    // This checks 500 bases, each raised to a full batch of exponents.
    for (long b = 0; b < 500; ++b) {
      // The first base is always 10, the knees' fixed base.
      const double base = b == 0 ? 10.0 : Draw(bases, bits.Next());
      for (std::int32_t i = 0; i < kBatch; ++i) y_[i] = Draw(exponents, bits.Next());
      w.raise(base, y_.data(), out_.data(), kBatch);
      for (std::int32_t i = 0; i < kBatch; ++i) {
        ASSERT_EQ(B(out_[i]), B(maths::pow(base, y_[i]))) << std::hexfloat << base << ", " << y_[i];
      }
    }
    // These bases are off the common path, and a NaN exponent sits in lane 3 among ordinary ones.
    for (const double base : {0.0, -10.0, 0x1p-1074, 1.0, kInf, kNaN}) {
      double py[8] = {0.75, 2.0, -1.0, kNaN, 0.5, -0.25, 3.0, -2.0};
      double got[8];
      w.raise(base, py, got, w.lanes);
      for (int k = 0; k < w.lanes; ++k) {
        ASSERT_EQ(B(got[k]), B(maths::pow(base, py[k]))) << std::hexfloat << base;
      }
    }
  }
}

// A compressor's gains: envelopes about a threshold, some spans wholly under
// it, lengths that leave one to three values past the last full lane set.
TEST_F(MathsLanes, RaiseAboveGivesTheGainsOfTwoLanes) {
  Sequence bits{45};
  const Axis envelopes{Axis::Kind::kLinear, 0.0, 1.0};
  std::vector<double> two(kBatch);
  for (long round = 0; round < 2000; ++round) {
    // The length n is 0 to 299, so the empty span occurs too, and n % 4 leaves zero to three
    // values past the last full lane set.
    const auto n = static_cast<std::int32_t>(bits.Next() % 300);
    // Every seventh round sets the threshold to 2.0, above every envelope in [0, 1), so the whole
    // span lies under it and each gain must be exactly 1.0.
    const double threshold = round % 7 == 0 ? 2.0 : 0.25;
    for (std::int32_t i = 0; i < n; ++i) x_[i] = Draw(envelopes, bits.Next());
    // The same span is run with four lanes allowed and then with them barred, to get the two-lane
    // result. The lanes are then allowed again before the checks.
    maths::lanes::AllowFourLanes(true);
    maths::RaiseAbove(x_.data(), out_.data(), n, threshold, -0.5, 0.7);
    maths::lanes::AllowFourLanes(false);
    maths::RaiseAbove(x_.data(), two.data(), n, threshold, -0.5, 0.7);
    maths::lanes::AllowFourLanes(true);
    for (std::int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(B(out_[i]), B(two[i])) << "value " << i << " of " << n << ": " << x_[i];
      // Each gain is checked against the scalar formula. For example, x = 0.64 over a 0.25
      // threshold gives pow(0.64, -0.5) × 0.7, about 1.25 × 0.7 = 0.875, while x = 0.2 gives 1.0.
      ASSERT_EQ(B(out_[i]), B(x_[i] > threshold ? maths::pow(x_[i], -0.5) * 0.7 : 1.0));
    }
  }
}

#endif

}  // namespace
}  // namespace velmora::maths_test
