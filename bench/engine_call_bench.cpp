// The whole engine call as the filter makes it, per media sample of 4096
// frames at 44.1 kHz: parameter snapshot, engine, and the sample path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/echorin/echorin_descriptor.h"
#include "effects/echorin/echorin_processor.h"
#include "effects/registry.h"
#include "shell/engine_call.h"

namespace velmora {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kBlock = 4096;

// PCM gets 16 bits and any other tag 32; block align is bytes per sample times two channels, e.g.
// 16/8*2 = 4 bytes and 176400 bytes per second for PCM, 8 and 352800 for float.
ConnectedFormat Stereo(std::uint16_t tag) {
  ConnectedFormat f;
  f.formatTag = tag;
  f.channels = 2;
  f.sampleRate = kRate;
  f.bitsPerSample = tag == kFormatTagPcm ? 16 : 32;
  f.blockAlign = static_cast<std::uint16_t>(f.bitsPerSample / 8 * 2);
  f.avgBytesPerSecond = kRate * f.blockAlign;
  return f;
}

template <typename Sample>
void RunEngineCall(benchmark::State& state, std::uint16_t tag) {
  // The core takes program 0 and the same format in both slots before the processor is built on it
  // and streaming starts.
  NoWindows port;
  EffectCore core(echorin::Descriptor(), port);
  core.SelectProgram(0);
  const ConnectedFormat format = Stereo(tag);
  core.SetFormat(0, format);
  core.SetFormat(1, format);
  echorin::EchorinProcessor processor(core);
  processor.StartStreaming();

  std::vector<Sample> in(2 * kBlock);
  std::vector<Sample> out(2 * kBlock);
  // A 0.5-amplitude sine over the interleaved values; for PCM it is scaled by 32767, so peaks
  // reach about 16383.
  for (std::size_t i = 0; i < in.size(); ++i) {
    const double v = 0.5 * std::sin(0.01 * static_cast<double>(i));
    in[i] = tag == kFormatTagPcm ? static_cast<Sample>(v * 32767) : static_cast<Sample>(v);
  }
  for (auto _ : state) {
    // Reset each iteration because ProcessMediaBytes receives the frame counts by pointer and can
    // change them.
    std::uint32_t inFrames = kBlock;
    std::uint32_t outFrames = kBlock;
    // Buffers go in as raw bytes, with one format for both input and output.
    ProcessMediaBytes(processor, kProcessContinue, reinterpret_cast<const std::uint8_t*>(in.data()),
                      &inFrames, reinterpret_cast<std::uint8_t*>(out.data()), &outFrames, format,
                      format);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
  // Seconds of audio per second of run time, so 1.0 means real time.
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}

void BM_EchorinEngineCallFloat(benchmark::State& state) {
  RunEngineCall<float>(state, kFormatTagFloat);
}
void BM_EchorinEngineCallInt16(benchmark::State& state) {
  RunEngineCall<std::int16_t>(state, kFormatTagPcm);
}

BENCHMARK(BM_EchorinEngineCallFloat);
BENCHMARK(BM_EchorinEngineCallInt16);

}  // namespace
}  // namespace velmora
