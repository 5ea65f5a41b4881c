// Cost of each of our functions against the C runtime's (glibc here), on
// arguments from the ranges the engines use. Each iteration evaluates one
// array of 1024 arguments; items are calls, so the reports read as ns per
// call. The sum of results is kept so that nothing is optimised away.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "maths/maths.h"
#include "maths/pairs.h"
#include "maths/power_table.h"

namespace {

constexpr std::size_t kCount = 1024;

std::vector<double> Arguments(double lo, double hi) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> v(kCount);
  for (double& x : v) x = u(rng);
  return v;
}

template <typename F>
void Unary(benchmark::State& state, double lo, double hi, F f) {
  const std::vector<double> args = Arguments(lo, hi);
  double sum = 0.0;
  for (auto _ : state) {
    for (const double x : args) sum += f(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// pow(e, y) with e the envelope and y the per-frame exponent, as the
// compressors evaluate it.
template <typename F>
void Binary(benchmark::State& state, F f) {
  const std::vector<double> xs = Arguments(1e-4, 4.0);
  const std::vector<double> ys = Arguments(-0.98, -0.5);
  double sum = 0.0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) sum += f(xs[i], ys[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// The same pow and exp, two lanes at a time.
void PowPairs(benchmark::State& state) {
  const std::vector<double> xs = Arguments(1e-4, 4.0);
  const std::vector<double> ys = Arguments(-0.98, -0.5);
  double sum = 0.0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; i += 2) {
      const auto r = velmora::maths::PowPair(velmora::maths::pairs::Doubles{xs[i], xs[i + 1]},
                                             velmora::maths::pairs::Doubles{ys[i], ys[i + 1]});
      sum += r[0] + r[1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// A compressor's gains over an array of envelopes, all above the
// threshold: RaiseAbove in two lanes, and in four where the processor has
// them (the same case skipped where it has not).
// With `table`, from the tables of the one exponent.
void RaiseAboveLanes(benchmark::State& state, bool four, bool table = false) {
  if (four && !velmora::maths::lanes::FourLanes()) {
    state.SkipWithError("this processor has no AVX2 with FMA");
    return;
  }
  const bool had = velmora::maths::lanes::FourLanes();
  velmora::maths::lanes::AllowFourLanes(four);
  const std::vector<double> xs = Arguments(0.2, 4.0);
  std::vector<double> out(kCount);
  velmora::maths::PowerTable powers;
  for (auto _ : state) {
    const auto n = static_cast<std::int32_t>(kCount);
    if (table) {
      velmora::maths::RaiseAbove(powers, xs.data(), out.data(), n, 0.1, -0.75, 0.5);
    } else {
      velmora::maths::RaiseAbove(xs.data(), out.data(), n, 0.1, -0.75, 0.5);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  velmora::maths::lanes::AllowFourLanes(had);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
void RaiseAboveTwoLanes(benchmark::State& s) { RaiseAboveLanes(s, false); }
void RaiseAboveFourLanes(benchmark::State& s) { RaiseAboveLanes(s, true); }
// A compressor's table made again for a new exponent, as a moved ratio asks.
void PowerTablePrepare(benchmark::State& state) {
  velmora::maths::PowerTable powers;
  double y = -0.5;
  for (auto _ : state) {
    y = y == -0.5 ? -0.98 : -0.5;
    benchmark::DoNotOptimize(powers.Prepare(y, 0.125));
  }
}
void RaiseAboveByTableTwoLanes(benchmark::State& s) { RaiseAboveLanes(s, false, true); }
void RaiseAboveByTableFourLanes(benchmark::State& s) { RaiseAboveLanes(s, true, true); }

void ExpPairs(benchmark::State& state) {
  const std::vector<double> xs = Arguments(-60.0, 5.0);
  double sum = 0.0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; i += 2) {
      const auto r = velmora::maths::ExpPair(velmora::maths::pairs::Doubles{xs[i], xs[i + 1]});
      sum += r[0] + r[1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

namespace m = velmora::maths;

void ExpOurs(benchmark::State& s) { Unary(s, -60.0, 5.0, [](double x) { return m::exp(x); }); }
void ExpRuntime(benchmark::State& s) { Unary(s, -60.0, 5.0, [](double x) { return std::exp(x); }); }
void LogOurs(benchmark::State& s) { Unary(s, 1e-6, 1e3, [](double x) { return m::log(x); }); }
void LogRuntime(benchmark::State& s) { Unary(s, 1e-6, 1e3, [](double x) { return std::log(x); }); }
void Log10Ours(benchmark::State& s) { Unary(s, 1e-6, 1e3, [](double x) { return m::log10(x); }); }
void Log10Runtime(benchmark::State& s) { Unary(s, 1e-6, 1e3, [](double x) { return std::log10(x); }); }
void Log2Ours(benchmark::State& s) { Unary(s, 1.0, 1103.0, [](double x) { return m::log2(x); }); }
void Log2Runtime(benchmark::State& s) { Unary(s, 1.0, 1103.0, [](double x) { return std::log2(x); }); }
void Pow10Ours(benchmark::State& s) { Unary(s, -15.0, 15.0, [](double y) { return m::pow(10.0, y); }); }
void Pow10Runtime(benchmark::State& s) { Unary(s, -15.0, 15.0, [](double y) { return std::pow(10.0, y); }); }
void PowOurs(benchmark::State& s) { Binary(s, [](double x, double y) { return m::pow(x, y); }); }
void PowRuntime(benchmark::State& s) { Binary(s, [](double x, double y) { return std::pow(x, y); }); }
void SinOurs(benchmark::State& s) { Unary(s, -6.3, 6.3, [](double x) { return m::sin(x); }); }
void SinRuntime(benchmark::State& s) { Unary(s, -6.3, 6.3, [](double x) { return std::sin(x); }); }
void CosOurs(benchmark::State& s) { Unary(s, -6.3, 6.3, [](double x) { return m::cos(x); }); }
void CosRuntime(benchmark::State& s) { Unary(s, -6.3, 6.3, [](double x) { return std::cos(x); }); }
void SinHugeOurs(benchmark::State& s) { Unary(s, 1e6, 1e300, [](double x) { return m::sin(x); }); }
void SinHugeRuntime(benchmark::State& s) { Unary(s, 1e6, 1e300, [](double x) { return std::sin(x); }); }
void SinhOurs(benchmark::State& s) { Unary(s, 0.0, 25.0, [](double x) { return m::sinh(x); }); }
void SinhRuntime(benchmark::State& s) { Unary(s, 0.0, 25.0, [](double x) { return std::sinh(x); }); }

}  // namespace

BENCHMARK(ExpOurs);
BENCHMARK(ExpRuntime);
BENCHMARK(LogOurs);
BENCHMARK(LogRuntime);
BENCHMARK(Log10Ours);
BENCHMARK(Log10Runtime);
BENCHMARK(Log2Ours);
BENCHMARK(Log2Runtime);
BENCHMARK(Pow10Ours);
BENCHMARK(Pow10Runtime);
BENCHMARK(PowOurs);
BENCHMARK(PowRuntime);
BENCHMARK(PowPairs);
BENCHMARK(ExpPairs);
BENCHMARK(RaiseAboveTwoLanes);
BENCHMARK(RaiseAboveFourLanes);
BENCHMARK(RaiseAboveByTableTwoLanes);
BENCHMARK(RaiseAboveByTableFourLanes);
BENCHMARK(PowerTablePrepare);
BENCHMARK(SinOurs);
BENCHMARK(SinRuntime);
BENCHMARK(CosOurs);
BENCHMARK(CosRuntime);
BENCHMARK(SinHugeOurs);
BENCHMARK(SinHugeRuntime);
BENCHMARK(SinhOurs);
BENCHMARK(SinhRuntime);
