// Throughput of the two compressors at 44.1 kHz stereo, in blocks of 4096
// frames copied from a programme of mixed tones and noise each time, as a
// host hands the engine a fresh buffer. Items are frames; the "realtime"
// counter is the multiple of real time and "ns_per_frame" the cost of one
// stereo frame. Each case runs on quiet material (no gain reduction) and on
// material driven 12 dB into the threshold, where every frame computes its
// gain; the "Loaded" cases drive a dense, pink-like noise 12 to 18 dB into
// it, as a mix is driven.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/nsp.h"
#include "effects/orvane/mastering_engine.h"
#include "effects/tavelin/compressor_engine.h"
#include "maths/pairs.h"

namespace {

constexpr double kSampleRate = 44100.0;
constexpr std::int32_t kBlockFrames = 4096;
constexpr std::size_t kProgrammeFrames = 16 * kBlockFrames;

// Three tones and some noise, scaled to the given peak.
std::vector<float> Programme(double peak) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::vector<double> raw(2 * kProgrammeFrames);
  double largest = 0.0;
  for (std::size_t i = 0; i < kProgrammeFrames; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double tones = std::sin(2 * std::numbers::pi * 110.0 * t) + 0.5 * std::sin(2 * std::numbers::pi * 440.0 * t) +
                         0.25 * std::sin(2 * std::numbers::pi * 3520.0 * t);
    raw[2 * i] = tones + 0.1 * noise(rng);
    raw[2 * i + 1] = 0.8 * tones + 0.1 * noise(rng);
    largest = std::max({largest, std::fabs(raw[2 * i]), std::fabs(raw[2 * i + 1])});
  }
  std::vector<float> out(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) out[i] = static_cast<float>(raw[i] / largest * peak);
  return out;
}

// Noise with more energy low than high, as in music: white noise plus three
// one-pole low-passed copies of it, each channel its own, scaled to the
// given peak. Its RMS level lies about 12 dB under the peak.
std::vector<float> Dense(double peak) {
  std::mt19937 rng(11);
  std::normal_distribution<double> white(0.0, 1.0);
  const double poles[3] = {0.9, 0.99, 0.999};
  double state[2][3] = {};
  std::vector<double> raw(2 * kProgrammeFrames);
  double largest = 0.0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const double w = white(rng);
    double v = w;
    for (int k = 0; k < 3; ++k) {
      double& s = state[i % 2][k];
      s = poles[k] * s + (1.0 - poles[k]) * w;
      v += 3.0 * std::sqrt(2.0 / (1.0 - poles[k])) * s;
    }
    raw[i] = v;
    largest = std::max(largest, std::fabs(v));
  }
  std::vector<float> out(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) out[i] = static_cast<float>(raw[i] / largest * peak);
  return out;
}

template <typename Process>
void Run(benchmark::State& state, const std::vector<float>& programme, Process process) {
  std::vector<float> block(2 * static_cast<std::size_t>(kBlockFrames));
  std::size_t at = 0;
  // One pass over the programme first, so the envelopes have settled.
  for (std::size_t i = 0; i < kProgrammeFrames / kBlockFrames; ++i) {
    std::memcpy(block.data(), programme.data() + 2 * i * kBlockFrames, block.size() * sizeof(float));
    process(block.data());
  }
  for (auto _ : state) {
    std::memcpy(block.data(), programme.data() + at, block.size() * sizeof(float));
    process(block.data());
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
    at = (at + block.size()) % programme.size();
  }
  const double frames = static_cast<double>(state.iterations()) * kBlockFrames;
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  state.counters["realtime"] =
      benchmark::Counter(frames / kSampleRate, benchmark::Counter::kIsRate);
  state.counters["ns_per_frame"] = benchmark::Counter(
      frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Starts the engine and runs it over the programme, stereo in place; false
// (with the benchmark marked skipped) when it cannot start.
template <typename Engine>
bool RunEngine(benchmark::State& state, Engine& engine, const std::vector<float>& programme) {
  engine.Restart();
  if (!engine.Start()) {
    state.SkipWithError("the engine could not be prepared");
    return false;
  }
  Run(state, programme, [&](float* b) {
    engine.ProcessStereo(b, b + 1, kBlockFrames, 2, false, false);
  });
  return true;
}

// Orvane: quiet material peaks at -20 dBFS under a limiter at -4 dBFS;
// driven material peaks at 0 dBFS over a limiter at -12 dBFS, with the
// fastest rise (Release 1) so that the envelope stays above the threshold.
void Orvane(benchmark::State& state, std::int32_t knee, bool dither, bool driven) {
  velmora::orvane::MasteringEngine engine;
  using namespace velmora::orvane;
  engine.SetValue(kKnee, knee);
  engine.SetValue(kDither, dither ? kDitherOn : kDitherOff);
  engine.SetValue(kThreshold, driven ? -600 : -200);
  if (driven) engine.SetValue(kRelease, 1);
  engine.SetFormat(static_cast<float>(kSampleRate), 2);
  if (!RunEngine(state, engine, Programme(driven ? 1.0 : 0.1))) return;
  const MasteringEngine::State s = engine.Inspect();
  state.counters["reducing"] = s.envelope2 > s.limiterThreshold ? 1 : 0;
}

void BM_OrvaneHard(benchmark::State& s) { Orvane(s, velmora::orvane::kKneeHard, false, false); }
void BM_OrvaneHardDither(benchmark::State& s) { Orvane(s, velmora::orvane::kKneeHard, true, false); }
void BM_OrvaneSoft(benchmark::State& s) { Orvane(s, velmora::orvane::kKneeSoft, false, false); }
void BM_OrvaneSoftDither(benchmark::State& s) { Orvane(s, velmora::orvane::kKneeSoft, true, false); }
void BM_OrvaneHardDriven(benchmark::State& s) { Orvane(s, velmora::orvane::kKneeHard, false, true); }
void BM_OrvaneHardDitherDriven(benchmark::State& s) {
  Orvane(s, velmora::orvane::kKneeHard, true, true);
}
void BM_OrvaneSoftDriven(benchmark::State& s) { Orvane(s, velmora::orvane::kKneeSoft, false, true); }
void BM_OrvaneSoftDitherDriven(benchmark::State& s) {
  Orvane(s, velmora::orvane::kKneeSoft, true, true);
}
// Orvane with the limiter at -18 dBFS under the dense noise peaking at 0 dBFS.
void OrvaneLoaded(benchmark::State& state, std::int32_t knee, bool dither) {
  velmora::orvane::MasteringEngine engine;
  using namespace velmora::orvane;
  engine.SetValue(kKnee, knee);
  engine.SetValue(kDither, dither ? kDitherOn : kDitherOff);
  engine.SetValue(kThreshold, -1800);
  engine.SetValue(kThresholdRight, -1800);
  engine.SetFormat(static_cast<float>(kSampleRate), 2);
  if (!RunEngine(state, engine, Dense(1.0))) return;
  const MasteringEngine::State s = engine.Inspect();
  state.counters["reducing"] = s.envelope2 > s.limiterThreshold ? 1 : 0;
}
void BM_OrvaneHardLoaded(benchmark::State& s) { OrvaneLoaded(s, velmora::orvane::kKneeHard, false); }
void BM_OrvaneHardDitherLoaded(benchmark::State& s) {
  OrvaneLoaded(s, velmora::orvane::kKneeHard, true);
}
void BM_OrvaneSoftDitherLoaded(benchmark::State& s) {
  OrvaneLoaded(s, velmora::orvane::kKneeSoft, true);
}

BENCHMARK(BM_OrvaneHard);
BENCHMARK(BM_OrvaneHardDither);
BENCHMARK(BM_OrvaneSoft);
BENCHMARK(BM_OrvaneSoftDither);
BENCHMARK(BM_OrvaneHardDriven);
BENCHMARK(BM_OrvaneHardDitherDriven);
BENCHMARK(BM_OrvaneSoftDriven);
BENCHMARK(BM_OrvaneSoftDitherDriven);
BENCHMARK(BM_OrvaneHardLoaded);
BENCHMARK(BM_OrvaneHardDitherLoaded);
BENCHMARK(BM_OrvaneSoftDitherLoaded);

// Tavelin with the limiter on: quiet material peaks at -6 dBFS under a 0 dB
// threshold; driven material peaks at -6 dBFS over a threshold at -18 dB.
void Tavelin(benchmark::State& state, std::int32_t detector, std::int32_t knee, bool driven) {
  velmora::tavelin::CompressorEngine engine;
  using namespace velmora::tavelin;
  engine.SetValue(kDetector, detector);
  engine.SetValue(kKnee, knee);
  engine.SetValue(kWall, 1);
  engine.SetValue(kCeiling, -100);
  engine.SetValue(kRatio, 400);
  engine.SetValue(kThreshold, driven ? -1800 : 0);
  engine.SetSampleRate(static_cast<float>(kSampleRate));
  if (!RunEngine(state, engine, Programme(std::pow(10.0, -6.0 / 20.0)))) return;
  state.counters["reducing"] = engine.Inspect().aboveCount > 0 ? 1 : 0;
}

// Tavelin 2:1 with its own settings otherwise, on the dense noise peaking
// at 0 dBFS: RMS against -24 dB (the RMS level about 12 dB into it), peak
// against -18 dB (the peaks 18 dB into it).
void TavelinLoaded(benchmark::State& state, std::int32_t detector) {
  velmora::tavelin::CompressorEngine engine;
  using namespace velmora::tavelin;
  engine.SetValue(kDetector, detector);
  engine.SetValue(kRatio, 200);
  engine.SetValue(kThreshold, detector == kDetectorRms ? -2400 : -1800);
  engine.SetSampleRate(static_cast<float>(kSampleRate));
  if (!RunEngine(state, engine, Dense(1.0))) return;
  state.counters["reducing"] = engine.Inspect().aboveCount > 0 ? 1 : 0;
}

using velmora::tavelin::kDetectorPeak;
using velmora::tavelin::kDetectorRms;
using velmora::tavelin::kKneeHard;
using velmora::tavelin::kKneeSoft;
void BM_TavelinPeakLimiter(benchmark::State& s) { Tavelin(s, kDetectorPeak, kKneeSoft, false); }
void BM_TavelinRmsLimiter(benchmark::State& s) { Tavelin(s, kDetectorRms, kKneeSoft, false); }
void BM_TavelinPeakLimiterDriven(benchmark::State& s) { Tavelin(s, kDetectorPeak, kKneeSoft, true); }
void BM_TavelinRmsLimiterDriven(benchmark::State& s) { Tavelin(s, kDetectorRms, kKneeSoft, true); }
void BM_TavelinRmsLimiterHardKneeDriven(benchmark::State& s) {
  Tavelin(s, kDetectorRms, kKneeHard, true);
}
BENCHMARK(BM_TavelinPeakLimiter);
BENCHMARK(BM_TavelinRmsLimiter);
BENCHMARK(BM_TavelinPeakLimiterDriven);
BENCHMARK(BM_TavelinRmsLimiterDriven);
BENCHMARK(BM_TavelinRmsLimiterHardKneeDriven);
void BM_TavelinRmsLoaded(benchmark::State& s) { TavelinLoaded(s, kDetectorRms); }
void BM_TavelinPeakLoaded(benchmark::State& s) { TavelinLoaded(s, kDetectorPeak); }
BENCHMARK(BM_TavelinRmsLoaded);
BENCHMARK(BM_TavelinPeakLoaded);

// A loaded case as a processor with AVX2 but not AVX-512 runs it: the
// eight-lane kernels held back for its length.
void InFourLanes(benchmark::State& state, void (*loaded)(benchmark::State&)) {
  namespace lanes = velmora::maths::lanes;
  if (!lanes::FourLanes()) {
    state.SkipWithError("this processor has no AVX2 with FMA");
    return;
  }
  const bool had = lanes::EightLanes();
  lanes::AllowEightLanes(false);
  loaded(state);
  lanes::AllowEightLanes(had);
}
void BM_OrvaneHardLoadedFourLanes(benchmark::State& s) {
  InFourLanes(s, BM_OrvaneHardLoaded);
}
void BM_OrvaneHardDitherLoadedFourLanes(benchmark::State& s) {
  InFourLanes(s, BM_OrvaneHardDitherLoaded);
}
void BM_OrvaneSoftDitherLoadedFourLanes(benchmark::State& s) {
  InFourLanes(s, BM_OrvaneSoftDitherLoaded);
}
void BM_TavelinRmsLoadedFourLanes(benchmark::State& s) {
  InFourLanes(s, BM_TavelinRmsLoaded);
}
void BM_TavelinPeakLoadedFourLanes(benchmark::State& s) {
  InFourLanes(s, BM_TavelinPeakLoaded);
}
BENCHMARK(BM_OrvaneHardLoadedFourLanes);
BENCHMARK(BM_OrvaneHardDitherLoadedFourLanes);
BENCHMARK(BM_OrvaneSoftDitherLoadedFourLanes);
BENCHMARK(BM_TavelinRmsLoadedFourLanes);
BENCHMARK(BM_TavelinPeakLoadedFourLanes);

}  // namespace

// Orvane's dither noise alone: one block's uniform values.
void BM_DitherNoise(benchmark::State& state) {
  velmora::NspRandUniState noise{};
  velmora::nspsRandUniInit(1.0f, -1.0f, 1.0f, &noise);
  std::vector<float> values(kBlockFrames);
  for (auto _ : state) {
    velmora::nspsbRandUni(&noise, values.data(), kBlockFrames);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  const double frames = static_cast<double>(state.iterations()) * kBlockFrames;
  state.counters["ns_per_frame"] = benchmark::Counter(
      frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DitherNoise);
