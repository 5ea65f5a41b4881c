// Measures the library's error in ulps against binary128 references
// (libquadmath, 113-bit significands) over every argument set, and prints a
// table per function: arguments tested, largest error, share correctly
// rounded. Fails when any error reaches one ulp or a special value differs.
// Then the power tables' cheap pass: the largest error of its estimate as a
// share of the bound it claims, which must stay under a half.
//
//   maths_accuracy            a bounded run for CI
//   maths_accuracy --long     ten times as many arguments per range
//   maths_accuracy --count N  N arguments per range
#include <quadmath.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "maths/power_table.h"
#include "tests/maths/argument_sets.h"

namespace {

using velmora::maths_test::Case;
using velmora::maths_test::Function;

__float128 Reference(Function f, __float128 x, __float128 y) {
  switch (f) {
    case Function::kExp: return expq(x);
    case Function::kLog: return logq(x);
    case Function::kLog10: return log10q(x);
    case Function::kLog2: return log2q(x);
    case Function::kPow: return powq(x, y);
    case Function::kSin: return sinq(x);
    case Function::kCos: return cosq(x);
    case Function::kSinh: return sinhq(x);
  }
  return 0;
}

bool Same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// |got - reference| in ulps of the double binade of the reference.
double UlpError(double got, __float128 reference) {
  const double rounded = static_cast<double>(reference);
  if (!std::isfinite(got) || !std::isfinite(rounded)) return Same(got, rounded) ? 0.0 : INFINITY;
  int binade = reference == 0 ? -1074 : ilogbq(reference);
  if (binade < -1022) binade = -1022;
  const __float128 ulp = ldexpq(static_cast<__float128>(1.0), binade - 52);
  return static_cast<double>(fabsq(static_cast<__float128>(got) - reference) / ulp);
}

struct Tally {
  long count = 0;
  long rounded = 0;
  double worst = 0.0;
  double worstX = 0.0;
  double worstY = 0.0;
  void Add(double error, bool correct, double x, double y) {
    ++count;
    if (correct) ++rounded;
    if (error > worst) {
      worst = error;
      worstX = x;
      worstY = y;
    }
  }
};

// The tables' cheap pass over n arguments, x positive, normal and between
// the threshold and the tables' limit: each estimate hi + lo and the width
// it claims, two lanes at a time and, where the processor has them, four
// and eight.
using Estimates = void (*)(const velmora::maths::PowerTable&, double, const double*, long,
                           double*, double*, double*);

template <typename L>
[[gnu::always_inline]] inline void EstimateIn(const velmora::maths::PowerTable& table,
                                              double threshold, const double* x, long n,
                                              double* hi, double* lo, double* width) {
  const velmora::maths::lanes::TableGains<L> gains(table, threshold, 1.0);
  for (long i = 0; i < n; i += L::kCount) {
    const auto estimate = gains.Estimated(L::Load(x + i), x + i);
    L::Store(hi + i, estimate.hi);
    L::Store(lo + i, estimate.lo);
    L::Store(width + i, estimate.width);
  }
}

void EstimatePairs(const velmora::maths::PowerTable& table, double threshold, const double* x,
                   long n, double* hi, double* lo, double* width) {
  EstimateIn<velmora::maths::lanes::Pairs>(table, threshold, x, n, hi, lo, width);
}

#if VELMORA_FOUR_LANES
VELMORA_FOUR_LANES_TARGET void EstimateQuads(const velmora::maths::PowerTable& table,
                                             double threshold, const double* x, long n,
                                             double* hi, double* lo, double* width) {
  EstimateIn<velmora::maths::lanes::Quads>(table, threshold, x, n, hi, lo, width);
}

VELMORA_EIGHT_LANES_TARGET void EstimateOctets(const velmora::maths::PowerTable& table,
                                               double threshold, const double* x, long n,
                                               double* hi, double* lo, double* width) {
  EstimateIn<velmora::maths::lanes::Octets>(table, threshold, x, n, hi, lo, width);
}
#endif

// The tables' estimate of pow(x, y) for the compressors' exponents and the
// ends of the range the tables take, x spread over every octave they hold:
// its error against the reference, as a share of the bound, the largest.
bool PowerTableBounds(const char* lanes, Estimates estimate, long count) {
  const double exponents[] = {1.0 / 50.0 - 1.0, -0.98, -0.5, 1.0 / 3.0 - 1.0, -1.0, 1.0,
                              0.75, -0x1p-30};
  const double thresholds[] = {0.125892541179416, 1e-5, 0.999, 2.0};
  velmora::maths_test::Sequence bits{0x7ab1e5u};
  const velmora::maths_test::Axis octaves{velmora::maths_test::Axis::Kind::kBinades, 0.0, 62.0};
  static velmora::maths::PowerTable table;
  const long n = count / 8 * 8;
  std::vector<double> x(n), hi(n), lo(n), width(n);
  double worst = 0.0;
  double worstX = 0.0;
  double worstY = 0.0;
  long tested = 0;
  for (const double y : exponents) {
    for (const double threshold : thresholds) {
      if (!table.Prepare(y, threshold)) return false;
      for (double& v : x) {
        v = velmora::maths_test::Draw(octaves, bits.Next()) * threshold;
        if (!(v > threshold && v < table.Limit())) v = std::nextafter(threshold, INFINITY);
      }
      estimate(table, threshold, x.data(), n, hi.data(), lo.data(), width.data());
      for (long k = 0; k < n; ++k) {
        const __float128 exact = powq(x[k], y);
        const __float128 got = static_cast<__float128>(hi[k]) + lo[k];
        const double share = static_cast<double>(fabsq(got - exact) / width[k]);
        ++tested;
        if (share > worst) {
          worst = share;
          worstX = x[k];
          worstY = y;
        }
      }
    }
  }
  std::printf("power tables, %s: %ld arguments, largest error %.4f of the bound, at pow(%a, %a)\n",
              lanes, tested, worst, worstX, worstY);
  return worst < 0.5;
}

}  // namespace

int main(int argc, char** argv) {
  long perRange = 100000;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--long") == 0) perRange = 1000000;
    if (std::strcmp(argv[i], "--verbose") == 0) verbose = true;
    if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) perRange = std::stol(argv[++i]);
  }

  bool ok = true;
  std::printf("%-6s %11s %10s %14s %12s  %s\n", "", "arguments", "max ulp", "correctly", "not", "worst argument");
  std::printf("%-6s %11s %10s %14s %12s\n", "", "", "", "rounded", "rounded");
  for (const Function f : velmora::maths_test::kFunctions) {
    Tally total;
    Tally range;
    const Case* current = nullptr;
    const auto report = [&] {
      if (verbose && current != nullptr) {
        std::printf("  %-5s %-40s max %.6f ulp, %ld of %ld not correctly rounded\n",
                    velmora::maths_test::Name(f), current->label, range.worst,
                    range.count - range.rounded, range.count);
      }
      range = Tally{};
    };
    velmora::maths_test::ForEachDrawn(
        f, 0x5eed0000u + static_cast<unsigned>(f), perRange, [&](const Case& c, double x, double y) {
          if (&c != current) {
            report();
            current = &c;
          }
          const double got = velmora::maths_test::Evaluate(f, x, y);
          const __float128 reference = Reference(f, x, y);
          const double error = UlpError(got, reference);
          const bool correct = Same(got, static_cast<double>(reference));
          range.Add(error, correct, x, y);
          total.Add(error, correct, x, y);
        });
    report();
    // Special values must come out exactly as the reference (and C99) say.
    for (const auto& s : velmora::maths_test::Specials(f)) {
      const double got = velmora::maths_test::Evaluate(f, s.x, s.y);
      const double want = static_cast<double>(Reference(f, s.x, s.y));
      const bool correct = Same(got, want);
      if (!correct) {
        std::printf("  %s(%a, %a) = %a, expected %a\n", velmora::maths_test::Name(f), s.x, s.y, got, want);
        ok = false;
      }
      total.Add(correct ? 0.0 : UlpError(got, Reference(f, s.x, s.y)), correct, s.x, s.y);
    }
    const double share = 100.0 * static_cast<double>(total.rounded) / static_cast<double>(total.count);
    std::printf("%-6s %11ld %10.6f %13.5f%% %12ld  %a", velmora::maths_test::Name(f), total.count,
                total.worst, share, total.count - total.rounded, total.worstX);
    if (f == Function::kPow) std::printf(", %a", total.worstY);
    std::printf("\n");
    if (!(total.worst < 1.0)) ok = false;
  }
  if (!PowerTableBounds("two lanes", EstimatePairs, perRange / 5)) ok = false;
#if VELMORA_FOUR_LANES
  if (velmora::maths::lanes::FourLanes() &&
      !PowerTableBounds("four lanes", EstimateQuads, perRange / 5)) {
    ok = false;
  }
  if (velmora::maths::lanes::EightLanes() &&
      !PowerTableBounds("eight lanes", EstimateOctets, perRange / 5)) {
    ok = false;
  }
#endif
  std::printf(ok ? "maths accuracy: every result within one ulp\n"
                 : "maths accuracy: FAILED\n");
  return ok ? 0 : 1;
}
