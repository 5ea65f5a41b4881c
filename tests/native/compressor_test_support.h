// Signals and block runners shared by the compressors' tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shell/transform_loop.h"
#include "test_support.h"

namespace velmora::testing {

inline constexpr double kTestPi = 3.14159265358979323846;

// Interleaved sine of the given channels (the same on each), as floats.
inline std::vector<float> Sine(std::size_t frames, double hz, double amplitude, double rate,
                               int channels = 2, double phase = 0.0) {
  std::vector<float> out(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<float>(amplitude * std::sin(2.0 * kTestPi * hz * static_cast<double>(i) / rate + phase));
    for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
  }
  return out;
}

inline std::vector<float> Square(std::size_t frames, double hz, double amplitude, double rate,
                                 int channels = 2) {
  std::vector<float> out(frames * static_cast<std::size_t>(channels));
  const auto half = static_cast<std::size_t>(rate / hz / 2.0);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<float>((i / half) % 2 == 0 ? amplitude : -amplitude);
    for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
  }
  return out;
}

inline float PeakMagnitude(const std::vector<float>& x, std::size_t from = 0,
                           std::size_t to = SIZE_MAX) {
  float m = 0.0f;
  for (std::size_t i = from; i < std::min(to, x.size()); ++i) m = std::max(m, std::fabs(x[i]));
  return m;
}

inline bool AllFinite(const std::vector<float>& x) {
  return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

// Runs a process call over a whole interleaved buffer in blocks of frames.
template <typename Call>
void InBlocks(std::vector<float>& data, int channels, std::size_t block, Call call) {
  const std::size_t frames = data.size() / static_cast<std::size_t>(channels);
  for (std::size_t at = 0; at < frames; at += block) {
    const std::size_t n = std::min(block, frames - at);
    call(data.data() + at * channels, static_cast<std::int32_t>(n), at == 0);
  }
}

// Runs a started engine once over a whole interleaved mono or stereo buffer,
// fresh from the first frame: the reference for the engine calls.
template <typename Engine>
std::vector<float> ProcessWhole(Engine& engine, std::vector<float> data, std::int32_t channels) {
  const auto frames = static_cast<std::int32_t>(data.size() / static_cast<std::size_t>(channels));
  if (channels == 2) {
    engine.ProcessStereo(data.data(), data.data() + 1, frames, 2, true, false);
  } else {
    engine.ProcessMono(data.data(), frames, true, false);
  }
  return data;
}

// Runs 16-bit mono samples through a filter's in-place receive step and
// returns what was delivered; asFloat receives the samples as the engine saw
// them.
inline std::vector<std::int16_t> ReceiveMono16(IEngineCall& engine, const std::vector<float>& signal,
                                               std::vector<float>& asFloat) {
  const ConnectedFormat format = Wave(kFormatTagPcm, 1, 44100);
  MemorySample sample(2 * signal.size());
  asFloat.resize(signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const auto s = static_cast<std::int16_t>(signal[i] * 32767.0f);
    std::memcpy(sample.bytes.data() + 2 * i, &s, 2);
    asFloat[i] = s / 32768.0f;
  }
  sample.length = static_cast<std::int32_t>(sample.bytes.size());
  sample.discontinuity = true;
  RecordingOutput output(16);
  if (ReceiveInPlace(sample, output, engine, format) != S_OK || output.delivered.size() != 1) {
    return {};
  }
  std::vector<std::int16_t> delivered(signal.size());
  std::memcpy(delivered.data(), output.delivered[0].bytes.data(), 2 * signal.size());
  return delivered;
}

}  // namespace velmora::testing
