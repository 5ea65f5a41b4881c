// Throughput of Swirlen at 44.1 kHz. Items are frames, so the reported items
// per second divided by 44100 is the multiple of real time, which the
// "realtime" counter shows directly. The engine-call benchmarks include the
// band analysis that runs on every block.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/swirlen/band_analyser.h"
#include "effects/swirlen/phaser_engine.h"
#include "effects/swirlen/swirlen_descriptor.h"
#include "effects/swirlen/swirlen_fields.h"
#include "effects/swirlen/swirlen_processor.h"
#include "shell/effect_core.h"

namespace {

namespace swirlen = velmora::swirlen;

// Frame counts are divided by this to give seconds of audio, so the rate counter reads as the
// multiple of real time; FloatFormat also derives the byte rate from it.
constexpr std::uint32_t kSampleRate = 44100;

// The fixed seed 1 gives every benchmark and every run the same values in [-0.5, 0.5), so timings
// do not depend on a changing input.
std::vector<float> Noise(std::size_t values) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  std::vector<float> noise(values);
  for (float& v : noise) v = sample(rng);
  return noise;
}

// Interleaved 32-bit float frames: blockAlign is 4 bytes per channel, so stereo gives 8 and
// avgBytesPerSecond 44100 * 8 = 352800.
velmora::ConnectedFormat FloatFormat(std::uint16_t channels) {
  velmora::ConnectedFormat f;
  f.formatTag = velmora::kFormatTagFloat;
  f.channels = channels;
  f.sampleRate = kSampleRate;
  f.bitsPerSample = 32;
  f.blockAlign = static_cast<std::uint16_t>(4 * channels);
  f.avgBytesPerSecond = kSampleRate * f.blockAlign;
  return f;
}

void Report(benchmark::State& state, std::uint32_t blockFrames) {
  // For example, 1000 iterations of 4096 frames give 4096000 items; kIsRate divides the counter by
  // elapsed time, so 4096000 / 44100 ≈ 92.9 seconds of audio per elapsed second.
  const auto frames = static_cast<std::int64_t>(state.iterations()) * blockFrames;
  state.SetItemsProcessed(frames);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kSampleRate, benchmark::Counter::kIsRate);
}

// The whole engine call: snapshot, phaser, clip test and band analysis.
void RunProcessor(benchmark::State& state, std::uint16_t inChannels, std::uint16_t outChannels) {
  // The block length is the Arg of each registration: 4096, 1024 or 512 frames.
  const auto blockFrames = static_cast<std::uint32_t>(state.range(0));
  velmora::NoWindows windows;
  velmora::EffectCore core(swirlen::Descriptor(), windows);
  // The descriptor's first program supplies every parameter, and both formats are set on the core
  // before the processor is built on it and streaming starts.
  core.SetParameters(swirlen::Descriptor().programs[0].values.data());
  core.SetFormat(0, FloatFormat(inChannels));
  core.SetFormat(1, FloatFormat(outChannels));
  swirlen::SwirlenProcessor processor(core);
  // If streaming cannot start, the benchmark is marked as failed and no throughput is reported.
  if (processor.StartStreaming() != S_OK) {
    state.SkipWithError("StartStreaming failed");
    return;
  }
  const std::vector<float> in = Noise(std::size_t{blockFrames} * inChannels);
  std::vector<float> out(std::size_t{blockFrames} * outChannels);
  for (auto _ : state) {
    // Both counts are handed over by pointer, so they are reset each iteration and every call
    // starts from a full block whatever the previous call left in them.
    std::uint32_t frames = blockFrames;
    std::uint32_t capacity = blockFrames;
    processor.ProcessFloat(velmora::kProcessContinue, in.data(), &frames, out.data(), &capacity);
    // Keeps the output buffer and its writes live so the timed call cannot be optimised away.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Report(state, blockFrames);
}

void BM_SwirlenStereo(benchmark::State& state) { RunProcessor(state, 2, 2); }
BENCHMARK(BM_SwirlenStereo)->Arg(4096)->Arg(1024)->Arg(512);

void BM_SwirlenMonoToStereo(benchmark::State& state) { RunProcessor(state, 1, 2); }
BENCHMARK(BM_SwirlenMonoToStereo)->Arg(4096);

void BM_SwirlenMono(benchmark::State& state) { RunProcessor(state, 1, 1); }
BENCHMARK(BM_SwirlenMono)->Arg(4096);

// The phaser alone, without snapshot or analysis.
void BM_PhaserEngineStereo(benchmark::State& state) {
  constexpr std::uint32_t kBlock = 4096;
  swirlen::PhaserEngine engine;
  // The engine is started and given the first program's parameters once, outside the timed loop.
  engine.Start();
  engine.ApplyPhaserParameters(swirlen::Descriptor().programs[0].values.data(),
                               velmora::kProcessFirst, kSampleRate);
  const std::vector<float> in = Noise(2 * kBlock);
  std::vector<float> out(2 * kBlock);
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.RunPhaser(out.data(), in.data(), kBlock, true, true));
    benchmark::ClobberMemory();
  }
  Report(state, kBlock);
}
BENCHMARK(BM_PhaserEngineStereo);

// One stereo analysis, as every block makes it (items: analyses).
void BM_BandAnalysisStereo(benchmark::State& state) {
  swirlen::BandAnalyser analyser;
  // The static preparation runs once before the loop, so its cost stays out of the timing.
  swirlen::BandAnalyser::PrepareTransform();
  const std::vector<float> in = Noise(2 * swirlen::kAnalysisFrames);
  for (auto _ : state) {
    analyser.Analyse(in.data(), swirlen::kAnalysisFrames, 2);
    benchmark::DoNotOptimize(analyser.BandLevels().data());
  }
  // Items here are analyses, not frames, so no realtime counter is set.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BandAnalysisStereo);

}  // namespace
