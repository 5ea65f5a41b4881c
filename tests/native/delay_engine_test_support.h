// What the delay engine's tests share: Echorin's two programs as blocks, the
// impulse response's figures, a block run through the engine, and an engine
// prepared with the default program.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "effects/echorin/delay_engine.h"
#include "effects/echorin/echorin_fields.h"

namespace velmora::echorin::testing {

using Block = std::array<std::int32_t, kFieldCount>;

constexpr Block kDefaultProgram = {0, -136, -136, 14520, 14520, 30, 30, 100, 100, -15, 0, 0, 0, 0};
constexpr Block kOneSecondProgram = {0,   -136, -136, 15000, 15000, 30, 30,
                                     100, 100,  -15,  1,     1,     0,  0};

constexpr std::uint32_t kDefaultLength = 21344;
constexpr float kDirect = 0.8413951f;
constexpr float kFirstEcho = 0.1757924f;
constexpr float kSecondEcho = 0.0527377f;
constexpr float kThirdEcho = 0.0158213f;

// Runs a block of silence (or of the given input) and returns the stereo output.
struct Output {
  std::vector<float> out;
  std::vector<float> taps;
};

inline Output Process(DelayEngine& engine, const std::vector<float>& in, std::uint32_t channels,
               bool withTaps = false) {
  const auto frames = static_cast<std::uint32_t>(in.size() / channels);
  Output run{std::vector<float>(2 * static_cast<std::size_t>(frames)),
             std::vector<float>(withTaps ? 2 * static_cast<std::size_t>(frames) : 0)};
  engine.Process(in.data(), run.out.data(), frames, channels, withTaps ? run.taps.data() : nullptr);
  return run;
}

inline std::vector<float> StereoImpulse(std::size_t frames, float value = 1.0f) {
  std::vector<float> in(2 * frames, 0.0f);
  in[0] = value;
  in[1] = value;
  return in;
}

class DefaultEngine : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(kDefaultProgram, kProcessFirst); }
  void Prepare(const Block& block, ProcessMode mode) {
    ASSERT_EQ(engine_.Prepare(block.data(), mode, 44100), S_OK);
    ASSERT_TRUE(engine_.Ready());
  }
  static bool AllZero(const DelayLine& line) {
    return std::all_of(line.buffer.get(), line.buffer.get() + line.length,
                       [](double v) { return v == 0.0; });
  }
  DelayEngine engine_;
};

// Frames at which either channel of a stereo block is not exactly 0.
inline std::vector<std::size_t> SoundingFrames(const std::vector<float>& out, int channel) {
  std::vector<std::size_t> frames;
  for (std::size_t i = 0; 2 * i < out.size(); ++i) {
    if (out[2 * i + channel] != 0.0f) frames.push_back(i);
  }
  return frames;
}

}  // namespace velmora::echorin::testing
