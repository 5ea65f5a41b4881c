// Throughput of Echorin's processing at 44.1 kHz. Items are frames, so the
// reported items per second divided by 44100 is the multiple of real time,
// which the "realtime" counter shows directly.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/echorin/delay_engine.h"
#include "effects/echorin/echorin_fields.h"

namespace {

using velmora::echorin::DelayEngine;
namespace fields = velmora::echorin;

constexpr std::uint32_t kSampleRate = 44100;
constexpr std::uint32_t kBlockFrames = 4096;

using Block = std::array<std::int32_t, fields::kFieldCount>;
// One value per field, passed to Prepare as the program; cases that vary a field copy this block
// and change only the copy.
constexpr Block kDefaultProgram = {0, -136, -136, 14520, 14520, 30, 30, 100, 100, -15, 0, 0, 0, 0};

// Fixed seed 1, so every run and every case processes the same values, drawn from [-0.5, 0.5).
std::vector<float> Noise(std::size_t values) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  std::vector<float> noise(values);
  for (float& v : noise) v = sample(rng);
  return noise;
}

// Prepares a fresh engine at 44.1 kHz with the given field block; if Prepare fails, the case is
// marked skipped and returns before any timing or counters.
void RunDelay(benchmark::State& state, const Block& block, std::uint32_t channels, bool taps) {
  DelayEngine engine;
  if (engine.Prepare(block.data(), velmora::kProcessFirst, kSampleRate) != S_OK) {
    state.SkipWithError("Prepare failed");
    return;
  }
  // Input holds frames times channels values (4096 for mono, 8192 for stereo), while out is always
  // sized for two channels.
  const std::vector<float> in = Noise(static_cast<std::size_t>(kBlockFrames) * channels);
  std::vector<float> out(2 * static_cast<std::size_t>(kBlockFrames));
  // Left empty when taps is false, and nullptr is passed instead.
  std::vector<float> tapBlock(taps ? out.size() : 0);
  for (auto _ : state) {
    engine.Process(in.data(), out.data(), kBlockFrames, channels, taps ? tapBlock.data() : nullptr);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Counted in frames, not values, so mono and stereo report the same items per iteration; divided
  // by 44100 and made a rate, the counter is seconds of audio per second of run time.
  const auto frames = static_cast<std::int64_t>(state.iterations()) * kBlockFrames;
  state.SetItemsProcessed(frames);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kSampleRate, benchmark::Counter::kIsRate);
}

void BM_DelayProcessStereo(benchmark::State& state) {
  RunDelay(state, kDefaultProgram, 2, false);
}
BENCHMARK(BM_DelayProcessStereo);

void BM_DelayProcessMono(benchmark::State& state) {
  RunDelay(state, kDefaultProgram, 1, false);
}
BENCHMARK(BM_DelayProcessMono);

void BM_DelayProcessStereoTone(benchmark::State& state) {
  // Only the two tone fields differ from the default program.
  Block block = kDefaultProgram;
  block[fields::kLeftTone] = 50;
  block[fields::kRightTone] = 50;
  RunDelay(state, block, 2, false);
}
BENCHMARK(BM_DelayProcessStereoTone);

// With the Delay meter source the loop also records what it reads.
void BM_DelayProcessStereoTaps(benchmark::State& state) {
  RunDelay(state, kDefaultProgram, 2, true);
}
BENCHMARK(BM_DelayProcessStereoTaps);

}  // namespace
