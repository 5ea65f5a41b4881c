// Throughput of Mirellon's chain at 44.1 kHz with every band boosted or cut.
// Items are frames; the "realtime" counter is the multiple of real time.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "effects/mirellon/eq_engine.h"
#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_fields.h"
#include "effects/mirellon/mirellon_processor.h"
#include "shell/window_port.h"

namespace {

namespace m = velmora::mirellon;

constexpr std::uint32_t kSampleRate = 44100;
constexpr std::uint32_t kBlockFrames = 4096;

using Block = std::array<std::int32_t, m::kFieldCount>;

// The default program with all eight bands active, a mix of boosts and cuts,
// and non-unit input and output gains.
Block AllBandsActive() {
  Block block{};
  const auto program = m::Descriptor().programs[0].values;
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = m::Descriptor().Clamp(i, program[i]);
  const std::int32_t gains[6] = {120, -80, 60, -200, 160, 90};
  for (int b = 0; b < 6; ++b) {
    block[m::kBand1Gain + b] = gains[b];
    block[m::kBand1Range + b] = b % 4;
  }
  block[m::kLowShelfGain] = 100;
  block[m::kHighShelfGain] = -120;
  block[m::kInputGain] = -30;
  block[m::kOutputGain] = 15;
  return block;
}

std::vector<float> Noise(std::size_t values) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  std::vector<float> noise(values);
  for (float& v : noise) v = sample(rng);
  return noise;
}

void Report(benchmark::State& state, std::uint32_t framesPerIteration) {
  const auto frames = static_cast<std::int64_t>(state.iterations()) * framesPerIteration;
  state.SetItemsProcessed(frames);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kSampleRate, benchmark::Counter::kIsRate);
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The engine alone. It reads the same input every time, so the level cannot
// drift over the iterations, and writes another buffer: the in-place call
// runs the same code, and restoring its input with a copy would be timed
// too (a 32 KB memcpy between buffers 4 KB apart in their low bits can take
// a sixth of the block on some machines).
void RunEngine(benchmark::State& state, std::uint32_t channels) {
  m::EqEngine engine;
  const Block block = AllBandsActive();
  engine.UpdateCoefficients(block.data(), kSampleRate);
  const std::vector<float> source = Noise(std::size_t{kBlockFrames} * channels);
  std::vector<float> samples(source.size());
  for (auto _ : state) {
    engine.ProcessBlock(source.data(), samples.data(), kBlockFrames, channels);
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  Report(state, kBlockFrames);
}

void BM_MirellonEngineStereo(benchmark::State& state) { RunEngine(state, 2); }
BENCHMARK(BM_MirellonEngineStereo);

void BM_MirellonEngineMono(benchmark::State& state) { RunEngine(state, 1); }
BENCHMARK(BM_MirellonEngineMono);

// The whole engine call: snapshot under the lock, the chain, the clip scan.
void BM_MirellonProcessFloatStereo(benchmark::State& state) {
  velmora::NoWindows windows;
  velmora::EffectCore core(m::Descriptor(), windows);
  const Block block = AllBandsActive();
  core.SetParameters(block.data());
  std::uint8_t format[16] = {3, 0, 2, 0};
  const std::uint32_t rate = kSampleRate;
  std::memcpy(format + 4, &rate, 4);
  format[14] = 32;
  core.SetFormat(0, velmora::MakeConnectedFormat(format));
  m::MirellonProcessor processor(core);
  if (processor.StartStreaming() != S_OK) {
    state.SkipWithError("StartStreaming failed");
    return;
  }
  const std::vector<float> source = Noise(std::size_t{kBlockFrames} * 2);
  std::vector<float> samples(source.size());
  for (auto _ : state) {
    std::uint32_t in = kBlockFrames;
    std::uint32_t out = kBlockFrames;
    processor.ProcessFloat(velmora::kProcessContinue, source.data(), &in, samples.data(), &out);
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  Report(state, kBlockFrames);
}
BENCHMARK(BM_MirellonProcessFloatStereo);

}  // namespace
