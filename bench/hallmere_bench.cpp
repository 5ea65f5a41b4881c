// Throughput of Hallmere's engine call at 44.1 kHz, stereo in and out, in
// blocks of 4096 frames, and of 441 (10 ms, as many hosts deliver them).
// Items are frames; the "realtime" counter is the multiple of real time at
// 44.1 kHz; "per_frame" is the time of one stereo frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "effects/hallmere/hallmere_descriptor.h"
#include "effects/hallmere/hallmere_fields.h"
#include "effects/hallmere/hallmere_processor.h"
#include "shell/effect_core.h"
#include "shell/window_port.h"

namespace {

using namespace velmora;
using namespace velmora::hallmere;

constexpr std::uint32_t kSampleRate = 44100;
constexpr std::uint32_t kBlockFrames = 4096;

ConnectedFormat FloatFormat(std::uint16_t channels) {
  ConnectedFormat format;
  format.formatTag = kFormatTagFloat;
  format.channels = channels;
  format.sampleRate = kSampleRate;
  format.bitsPerSample = 32;
  format.blockAlign = static_cast<std::uint16_t>(4 * channels);
  format.avgBytesPerSecond = kSampleRate * format.blockAlign;
  return format;
}

std::vector<float> Noise(std::size_t values) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  std::vector<float> noise(values);
  for (float& v : noise) v = sample(rng);
  return noise;
}

// Runs the default program with the given precision, pre-delay and input
// channel count, in blocks of the given size.
void RunReverb(benchmark::State& state, std::int32_t bits, std::int32_t predelayMs,
               std::uint16_t channels, std::uint32_t blockFrames = kBlockFrames) {
  NoWindows windows;
  EffectCore core(Descriptor(), windows);
  core.SetParameters(Descriptor().programs[0].values.data());
  core.Put(kBits, bits);
  core.Put(kPredelay, predelayMs);
  core.SetFormat(0, FloatFormat(channels));
  core.SetFormat(1, FloatFormat(2));
  HallmereProcessor processor(core);
  if (processor.StartStreaming() != S_OK) {
    state.SkipWithError("StartStreaming failed");
    return;
  }
  const std::vector<float> in = Noise(std::size_t{blockFrames} * channels);
  std::vector<float> out(2 * std::size_t{blockFrames});
  for (auto _ : state) {
    std::uint32_t inFrames = blockFrames;
    std::uint32_t outFrames = blockFrames;
    processor.ProcessFloat(kProcessContinue, in.data(), &inFrames, out.data(), &outFrames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  const auto frames = static_cast<std::int64_t>(state.iterations()) * blockFrames;
  state.SetItemsProcessed(frames);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kSampleRate, benchmark::Counter::kIsRate);
  state.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

void BM_ReverbStereo32(benchmark::State& state) {
  RunReverb(state, 0, 0, 2);
}
BENCHMARK(BM_ReverbStereo32);

void BM_ReverbStereo32Blocks441(benchmark::State& state) {
  RunReverb(state, 0, 0, 2, 441);
}
BENCHMARK(BM_ReverbStereo32Blocks441);

void BM_ReverbStereo64(benchmark::State& state) {
  RunReverb(state, 1, 0, 2);
}
BENCHMARK(BM_ReverbStereo64);

void BM_ReverbStereo32Predelay(benchmark::State& state) {
  RunReverb(state, 0, 31, 2);
}
BENCHMARK(BM_ReverbStereo32Predelay);

void BM_ReverbStereo64Predelay(benchmark::State& state) {
  RunReverb(state, 1, 31, 2);
}
BENCHMARK(BM_ReverbStereo64Predelay);

void BM_ReverbMono32(benchmark::State& state) {
  RunReverb(state, 0, 0, 1);
}
BENCHMARK(BM_ReverbMono32);

}  // namespace
