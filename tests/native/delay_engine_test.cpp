#include "effects/echorin/delay_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "effects/echorin/echorin_fields.h"

namespace velmora::echorin {
namespace {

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

Output Process(DelayEngine& engine, const std::vector<float>& in, std::uint32_t channels,
               bool withTaps = false) {
  const auto frames = static_cast<std::uint32_t>(in.size() / channels);
  Output run{std::vector<float>(2 * static_cast<std::size_t>(frames)),
             std::vector<float>(withTaps ? 2 * static_cast<std::size_t>(frames) : 0)};
  engine.Process(in.data(), run.out.data(), frames, channels, withTaps ? run.taps.data() : nullptr);
  return run;
}

std::vector<float> StereoImpulse(std::size_t frames, float value = 1.0f) {
  std::vector<float> in(2 * frames, 0.0f);
  in[0] = value;
  in[1] = value;
  return in;
}

// ---------------------------------------------------------------------------

TEST(DelayTiming, EffectiveTimeFollowsRange) {
  EXPECT_EQ(EffectiveTime(14520, 0), 4840);
  EXPECT_EQ(EffectiveTime(15000, 0), 5000);
  EXPECT_EQ(EffectiveTime(15000, 1), 10000);
  EXPECT_EQ(EffectiveTime(15000, 2), 15000);
  EXPECT_EQ(EffectiveTime(5, 1), 3);  // 10 / 3 truncates
  EXPECT_EQ(EffectiveTime(15000, 3), 15000);
  EXPECT_EQ(EffectiveTime(15000, -1), 15000);
  // Results below 1 are raised to 1.
  EXPECT_EQ(EffectiveTime(1, 0), 1);
  EXPECT_EQ(EffectiveTime(2, 0), 1);
  EXPECT_EQ(EffectiveTime(1, 1), 1);
}

TEST(DelayTiming, MulDivRoundsToNearestHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(4840, 44100, 10000), 21344);  // 21344.4
  EXPECT_EQ(MulDiv(7, 1, 3), 2);
  EXPECT_EQ(MulDiv(8, 1, 3), 3);
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(5, -1, 2), -3);
  EXPECT_EQ(MulDiv(5, 1, -2), -3);
  EXPECT_EQ(MulDiv(-5, 1, -2), 3);
  EXPECT_EQ(MulDiv(-5, -1, -2), -3);
  EXPECT_EQ(MulDiv(-7, 1, 3), -2);
  EXPECT_EQ(MulDiv(-8, 1, 3), -3);
  EXPECT_EQ(MulDiv(3, 1, 4), 1);   // 0.75
  EXPECT_EQ(MulDiv(1, 1, 4), 0);   // 0.25
  EXPECT_EQ(MulDiv(-1, 1, 4), 0);  // -0.25
}

TEST(DelayTiming, MulDivUsesAWideProductAndReportsFailures) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(MulDiv(2000000000, 3, 4), 1500000000);
  EXPECT_EQ(MulDiv(kMax, kMax, kMax), kMax);
  EXPECT_EQ(MulDiv(-kMax, kMax, kMax), -kMax);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(kMax, 2, 1), -1);
}

TEST(DelayTiming, LevelFactorIsTenthsOfDecibelsAboveTheFloor) {
  EXPECT_EQ(LevelFactor(0, -600), 1.0);
  EXPECT_EQ(LevelFactor(-600, -600), 0.0);
  EXPECT_EQ(LevelFactor(-700, -600), 0.0);
  EXPECT_GT(LevelFactor(-599, -600), 0.0);
  EXPECT_NEAR(LevelFactor(-200, -960), 0.1, 1e-15);
  EXPECT_NEAR(LevelFactor(200, -960), 10.0, 1e-13);
  EXPECT_NEAR(LevelFactor(-15, -960), kDirect, 1e-7);
  EXPECT_NEAR(LevelFactor(-60, -600), 0.5011872, 1e-7);  // -6 dB
}

// ---------------------------------------------------------------------------

std::uint32_t LengthFor(std::int32_t time, std::int32_t range, std::uint32_t rate) {
  Block block = kDefaultProgram;
  block[kLeftTime] = time;
  block[kLeftRange] = range;
  DelayEngine engine;
  EXPECT_EQ(engine.Prepare(block.data(), kProcessContinue, rate), S_OK);
  return engine.LeftLine().length;
}

TEST(DelayLineLength, ProgramsGiveTheirLengths) {
  DelayEngine engine;
  ASSERT_EQ(engine.Prepare(kDefaultProgram.data(), kProcessFirst, 44100), S_OK);
  EXPECT_TRUE(engine.Ready());
  EXPECT_EQ(engine.LeftLine().length, kDefaultLength);
  EXPECT_EQ(engine.RightLine().length, kDefaultLength);

  ASSERT_EQ(engine.Prepare(kOneSecondProgram.data(), kProcessFirst, 44100), S_OK);
  EXPECT_EQ(engine.LeftLine().length, 44100u);
  EXPECT_EQ(engine.RightLine().length, 44100u);
  ASSERT_EQ(engine.Prepare(kOneSecondProgram.data(), kProcessFirst, 48000), S_OK);
  EXPECT_EQ(engine.LeftLine().length, 48000u);
  EXPECT_EQ(engine.RightLine().length, 48000u);
}

TEST(DelayLineLength, ExtremesOfTimeAndRate) {
  EXPECT_EQ(LengthFor(1, 0, 44100), 4u);
  EXPECT_EQ(LengthFor(15000, 2, 48000), 72000u);
  EXPECT_EQ(LengthFor(1, 0, 5000), 1u);   // 0.5 rounds up
  EXPECT_EQ(LengthFor(1, 0, 4000), 1u);   // would round to 0
  EXPECT_EQ(LengthFor(15000, 2, 0), 1u);  // no rate at all
}

TEST(DelayLineLength, SidesAreIndependent) {
  Block block = kDefaultProgram;
  block[kRightTime] = 300;  // 100 = 10 ms
  DelayEngine engine;
  ASSERT_EQ(engine.Prepare(block.data(), kProcessFirst, 44100), S_OK);
  EXPECT_EQ(engine.LeftLine().length, kDefaultLength);
  EXPECT_EQ(engine.RightLine().length, 441u);
}

TEST(DelayLineLength, OneSampleLineEchoesOnTheNextFrame) {
  Block block = kDefaultProgram;
  block[kLeftTime] = block[kRightTime] = 1;
  DelayEngine engine;
  ASSERT_EQ(engine.Prepare(block.data(), kProcessFirst, 1000), S_OK);
  ASSERT_EQ(engine.LeftLine().length, 1u);
  const Output run = Process(engine, StereoImpulse(4), 2);
  EXPECT_NEAR(run.out[0], kDirect, 1e-7);
  EXPECT_NEAR(run.out[2], kFirstEcho, 1e-7);
  EXPECT_NEAR(run.out[4], kSecondEcho, 1e-7);
  EXPECT_NEAR(run.out[7], kThirdEcho, 1e-7);
}

// ---------------------------------------------------------------------------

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
std::vector<std::size_t> SoundingFrames(const std::vector<float>& out, int channel) {
  std::vector<std::size_t> frames;
  for (std::size_t i = 0; 2 * i < out.size(); ++i) {
    if (out[2 * i + channel] != 0.0f) frames.push_back(i);
  }
  return frames;
}

using ImpulseResponse = DefaultEngine;

TEST_F(ImpulseResponse, DirectThenEchoesEveryLineLength) {
  const Output run = Process(engine_, StereoImpulse(3 * kDefaultLength + 10), 2);
  const std::vector<std::size_t> expected = {0, kDefaultLength, 2 * kDefaultLength,
                                             3 * kDefaultLength};
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(SoundingFrames(run.out, channel), expected);
    EXPECT_NEAR(run.out[channel], kDirect, 1e-7);
    EXPECT_NEAR(run.out[2 * expected[1] + channel], kFirstEcho, 1e-7);
    EXPECT_NEAR(run.out[2 * expected[2] + channel], kSecondEcho, 1e-7);
    EXPECT_NEAR(run.out[2 * expected[3] + channel], kThirdEcho, 1e-7);
  }
}

TEST_F(ImpulseResponse, MonoInputFeedsBothSides) {
  std::vector<float> in(kDefaultLength + 1, 0.0f);
  in[0] = 1.0f;
  const Output run = Process(engine_, in, 1);
  EXPECT_NEAR(run.out[0], kDirect, 1e-7);
  EXPECT_EQ(run.out[0], run.out[1]);
  EXPECT_NEAR(run.out[2 * kDefaultLength], kFirstEcho, 1e-7);
  EXPECT_EQ(run.out[2 * kDefaultLength], run.out[2 * kDefaultLength + 1]);
}

TEST_F(ImpulseResponse, MixOffRemovesTheDirectSignalOnly) {
  Block block = kDefaultProgram;
  block[kMix] = -600;
  Prepare(block, kProcessContinue);
  EXPECT_EQ(engine_.DirectGain(), 0.0);
  const Output run = Process(engine_, StereoImpulse(kDefaultLength + 1, 0.75f), 2);
  EXPECT_EQ(run.out[0], 0.0f);
  EXPECT_EQ(run.out[1], 0.0f);
  EXPECT_NEAR(run.out[2 * kDefaultLength], 0.75f * kFirstEcho, 1e-7);
}

TEST_F(ImpulseResponse, LeftLevelOffStopsNewLeftEchoes) {
  Block block = kDefaultProgram;
  block[kLeftDelayLevel] = -600;
  Prepare(block, kProcessContinue);
  const Output run = Process(engine_, StereoImpulse(2 * kDefaultLength + 1), 2);
  EXPECT_EQ(SoundingFrames(run.out, 0), std::vector<std::size_t>{0});
  EXPECT_NEAR(run.out[2 * kDefaultLength + 1], kFirstEcho, 1e-7);
}

TEST_F(ImpulseResponse, LeftLevelOffStillRecirculatesTheLine) {
  Process(engine_, StereoImpulse(1), 2);
  Block block = kDefaultProgram;
  block[kLeftDelayLevel] = -600;
  Prepare(block, kProcessContinue);
  const Output run = Process(engine_, StereoImpulse(2 * kDefaultLength, 0.0f), 2);
  EXPECT_NEAR(run.out[2 * (kDefaultLength - 1)], kFirstEcho, 1e-7);
  EXPECT_NEAR(run.out[2 * (2 * kDefaultLength - 1)], kSecondEcho, 1e-7);
}

TEST_F(ImpulseResponse, FullSpinKeepsTheEchoForever) {
  Block block = kDefaultProgram;
  block[kLeftTime] = block[kRightTime] = 1;
  block[kLeftSpin] = 100;
  Prepare(block, kProcessFirst);
  const Output run = Process(engine_, StereoImpulse(4000), 2);
  EXPECT_NEAR(run.out[2 * 3996], kFirstEcho, 1e-7);  // lines of 4
  EXPECT_EQ(run.out[2 * 3996], run.out[2 * 4]);
  EXPECT_FALSE(engine_.TailFinished());
}

// ---------------------------------------------------------------------------

using LineContents = DefaultEngine;

TEST_F(LineContents, ChangingEitherTimeEmptiesBothLines) {
  Process(engine_, StereoImpulse(100), 2);
  ASSERT_FALSE(AllZero(engine_.LeftLine()));
  Block block = kDefaultProgram;
  block[kRightTime] = 14523;  // 4841
  Prepare(block, kProcessContinue);
  EXPECT_EQ(engine_.LeftLine().length, kDefaultLength);
  EXPECT_TRUE(AllZero(engine_.LeftLine()));
  EXPECT_TRUE(AllZero(engine_.RightLine()));
  const Output run = Process(engine_, StereoImpulse(2 * kDefaultLength, 0.0f), 2);
  EXPECT_TRUE(SoundingFrames(run.out, 0).empty());
  EXPECT_TRUE(SoundingFrames(run.out, 1).empty());
}

TEST_F(LineContents, ChangingRangeEmptiesBothLines) {
  Process(engine_, StereoImpulse(1), 2);
  Block block = kDefaultProgram;
  block[kLeftRange] = 1;
  Prepare(block, kProcessContinue);
  EXPECT_TRUE(AllZero(engine_.LeftLine()));
  EXPECT_TRUE(AllZero(engine_.RightLine()));
}

TEST_F(LineContents, ChangingSpinKeepsTheEchoes) {
  Process(engine_, StereoImpulse(1), 2);
  Block block = kDefaultProgram;
  block[kLeftSpin] = 50;
  Prepare(block, kProcessContinue);
  const Output run = Process(engine_, StereoImpulse(2 * kDefaultLength, 0.0f), 2);
  const std::size_t first = kDefaultLength - 1;
  const std::size_t second = 2 * kDefaultLength - 1;
  EXPECT_NEAR(run.out[2 * first], kFirstEcho, 1e-7);
  EXPECT_NEAR(run.out[2 * first + 1], kFirstEcho, 1e-7);
  EXPECT_NEAR(run.out[2 * second], 0.5f * kFirstEcho, 1e-7);
  EXPECT_NEAR(run.out[2 * second + 1], kSecondEcho, 1e-7);
}

TEST_F(LineContents, FirstBlockModeClearsLinesOfUnchangedLength) {
  Process(engine_, StereoImpulse(1), 2);
  Prepare(kDefaultProgram, kProcessContinue);
  EXPECT_FALSE(AllZero(engine_.LeftLine()));
  Prepare(kDefaultProgram, kProcessDrain);
  EXPECT_FALSE(AllZero(engine_.RightLine()));
  Prepare(kDefaultProgram, kProcessFirst);
  EXPECT_TRUE(AllZero(engine_.LeftLine()));
  EXPECT_TRUE(AllZero(engine_.RightLine()));
}

TEST_F(LineContents, PositionsSurviveReallocationLimitedToTheLength) {
  Process(engine_, StereoImpulse(10000, 0.0f), 2);
  EXPECT_EQ(engine_.LeftLine().position, 10000u);
  engine_.Free();
  EXPECT_FALSE(engine_.Ready());
  EXPECT_EQ(engine_.LeftLine().buffer.get(), nullptr);
  Prepare(kDefaultProgram, kProcessFirst);
  EXPECT_EQ(engine_.LeftLine().position, 10000u);
  EXPECT_EQ(engine_.RightLine().position, 10000u);

  Block block = kDefaultProgram;
  block[kLeftTime] = 1;  // 4 samples
  Prepare(block, kProcessFirst);
  EXPECT_EQ(engine_.LeftLine().position, 3u);
  EXPECT_EQ(engine_.RightLine().position, 10000u);
  Prepare(kDefaultProgram, kProcessFirst);
  EXPECT_EQ(engine_.LeftLine().position, 3u);
}

TEST_F(LineContents, ProcessWithoutLinesPassesTheDirectSignal) {
  engine_.Free();
  std::vector<float> in = {0.5f, -0.25f, 1.0f, 0.0f};
  const Output run = Process(engine_, in, 2, true);
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(run.out[i], static_cast<float>(in[i] * engine_.DirectGain()));
    EXPECT_EQ(run.taps[i], 0.0f);
  }
  DelayEngine never;
  const Output silent = Process(never, in, 2);
  EXPECT_TRUE(SoundingFrames(silent.out, 0).empty());
  never.Clear();
  EXPECT_TRUE(never.TailFinished());
}

// ---------------------------------------------------------------------------

using ToneFilter = DefaultEngine;

TEST_F(ToneFilter, HalfToneLowPassesEachPassAndTapsSeeTheRawLine) {
  Block block = kDefaultProgram;
  block[kLeftTone] = 50;
  Prepare(block, kProcessContinue);
  const Output run = Process(engine_, StereoImpulse(2 * kDefaultLength + 40), 2, true);

  const std::size_t echo = kDefaultLength;
  EXPECT_NEAR(run.taps[2 * echo], kFirstEcho, 1e-7);
  EXPECT_NEAR(run.out[2 * echo], 0.5f * kFirstEcho, 1e-7);
  EXPECT_NEAR(run.out[2 * (echo + 1)], 0.25f * kFirstEcho, 1e-7);
  // The right side keeps its unfiltered echo.
  EXPECT_NEAR(run.out[2 * echo + 1], kFirstEcho, 1e-7);
  EXPECT_EQ(run.out[2 * (echo + 1) + 1], 0.0f);

  // Every left output is one step of y += 0.5 (x - y) over the raw line value.
  double y = 0.0;
  for (std::size_t i = 1; 2 * i < run.out.size(); ++i) {
    y = y + 0.5 * (static_cast<double>(run.taps[2 * i]) - y);
    ASSERT_NEAR(run.out[2 * i], y, 1e-7) << "frame " << i;
  }
  EXPECT_GT(run.taps[2 * (2 * echo + 1)], 0.0f);  // the smeared second pass
}

TEST_F(ToneFilter, StateCarriesOverUntilReset) {
  Block block = kDefaultProgram;
  block[kLeftTone] = block[kRightTone] = 50;
  Prepare(block, kProcessContinue);
  Process(engine_, StereoImpulse(kDefaultLength + 1), 2);
  const Output carried = Process(engine_, StereoImpulse(1, 0.0f), 2);
  EXPECT_NEAR(carried.out[0], 0.25f * kFirstEcho, 1e-7);
  EXPECT_EQ(carried.out[0], carried.out[1]);
  engine_.ResetToneStates();
  const Output reset = Process(engine_, StereoImpulse(1, 0.0f), 2);
  EXPECT_EQ(reset.out[0], 0.0f);
  EXPECT_EQ(reset.out[1], 0.0f);
}

// ---------------------------------------------------------------------------

using MonoFlush = DefaultEngine;

// Stores one frame's new value and returns what landed in the left line.
double StoredAfterOneFrame(DelayEngine& engine, float input, std::uint32_t channels) {
  const std::uint32_t position = engine.LeftLine().position;
  std::vector<float> in(channels, input);
  Process(engine, in, channels);
  return engine.LeftLine().buffer[position];
}

TEST_F(MonoFlush, TinyNewValuesBecomeZeroOnlyInMono) {
  EXPECT_EQ(StoredAfterOneFrame(engine_, 1e-9f, 1), 0.0);
  EXPECT_EQ(StoredAfterOneFrame(engine_, -1e-9f, 1), 0.0);
  EXPECT_NE(StoredAfterOneFrame(engine_, 1e-9f, 2), 0.0);
  EXPECT_NE(StoredAfterOneFrame(engine_, -1e-9f, 2), 0.0);
  EXPECT_NE(StoredAfterOneFrame(engine_, 1e-8f, 1), 0.0);
}

TEST_F(MonoFlush, DecayingTailIsCutAtTwoToTheMinus30) {
  Block block = kDefaultProgram;
  block[kLeftSpin] = block[kRightSpin] = 50;
  Prepare(block, kProcessContinue);
  const double threshold = std::ldexp(1.0, -30);
  const double line[] = {2 * threshold, std::nextafter(2 * threshold, 0.0), 2 * threshold,
                         std::nextafter(2 * threshold, 0.0)};
  for (std::uint32_t i = 0; i < 4; ++i) engine_.LeftLine().buffer[i] = line[i];
  // Positions are 0 after SetUp: frames 0 and 1 mono, frames 2 and 3 stereo.
  Process(engine_, std::vector<float>(2, 0.0f), 1);
  Process(engine_, std::vector<float>(4, 0.0f), 2);
  EXPECT_EQ(engine_.LeftLine().buffer[0], threshold);
  EXPECT_EQ(engine_.LeftLine().buffer[1], 0.0);
  EXPECT_EQ(engine_.LeftLine().buffer[2], threshold);
  EXPECT_EQ(engine_.LeftLine().buffer[3], std::nextafter(threshold, 0.0));
}

// ---------------------------------------------------------------------------

using TailTest = DefaultEngine;

TEST_F(TailTest, SmallAndNonFiniteValuesCountAsSilence) {
  EXPECT_TRUE(engine_.TailFinished());
  const double inf = std::numeric_limits<double>::infinity();
  engine_.LeftLine().buffer[5] = 0.00001;
  engine_.RightLine().buffer[7] = -0.00001;
  engine_.LeftLine().buffer[9] = std::numeric_limits<double>::quiet_NaN();
  engine_.RightLine().buffer[11] = inf;
  engine_.RightLine().buffer[kDefaultLength - 1] = -inf;
  EXPECT_TRUE(engine_.TailFinished());
  engine_.RightLine().buffer[kDefaultLength - 2] = -0.0000101;
  EXPECT_FALSE(engine_.TailFinished());
  engine_.RightLine().buffer[kDefaultLength - 2] = 0.0;
  engine_.LeftLine().buffer[kDefaultLength - 1] = 0.0000101;
  EXPECT_FALSE(engine_.TailFinished());
  engine_.Free();
  EXPECT_TRUE(engine_.TailFinished());
}

TEST_F(TailTest, ImpulseTailDiesAway) {
  Process(engine_, StereoImpulse(1), 2);
  EXPECT_FALSE(engine_.TailFinished());
  // 0.176 × 0.3^8 > 1e-5 > 0.176 × 0.3^9
  Process(engine_, StereoImpulse(8 * kDefaultLength, 0.0f), 2);
  EXPECT_FALSE(engine_.TailFinished());
  Process(engine_, StereoImpulse(kDefaultLength, 0.0f), 2);
  EXPECT_TRUE(engine_.TailFinished());
}

// ---------------------------------------------------------------------------
// The engine splits blocks at wrap points and specialises its loop; this plain
// frame-by-frame model is what every split and every variant must equal bit
// for bit.

struct ReferenceDelay {
  struct Side {
    std::vector<double> line;
    std::uint32_t position = 0;
    double send = 0, feedback = 0, coefficient = 1, state = 0;
    bool toneOn = false;
  };
  double direct = 0;
  Side left, right;

  void Prepare(const Block& b, ProcessMode mode, const DelayEngine& sized) {
    const double g = std::pow(10.0, b[kGain] * 0.005);
    auto level = [](std::int32_t v) { return v > -600 ? std::pow(10.0, v * 0.005) : 0.0; };
    direct = level(b[kMix]) * g;
    const DelayLine* lines[2] = {&sized.LeftLine(), &sized.RightLine()};
    Side* sides[2] = {&left, &right};
    const bool sameLengths =
        left.line.size() == lines[0]->length && right.line.size() == lines[1]->length;
    for (int s = 0; s < 2; ++s) {
      Side& side = *sides[s];
      side.send = g * level(b[kLeftDelayLevel + s]);
      side.feedback = b[kLeftSpin + s] * 0.01;
      side.coefficient = b[kLeftTone + s] * 0.01;
      side.toneOn = b[kLeftTone + s] != 100;
      if (!sameLengths || mode == kProcessFirst) {
        side.line.assign(lines[s]->length, 0.0);
        side.position = std::min<std::uint32_t>(side.position, lines[s]->length - 1);
      }
    }
  }

  void Process(const float* in, float* out, std::uint32_t frames, std::uint32_t channels,
               float* taps) {
    for (std::uint32_t f = 0; f < frames; ++f) {
      const double x[2] = {in[f * channels], in[f * channels + channels - 1]};
      Side* sides[2] = {&left, &right};
      for (int s = 0; s < 2; ++s) {
        Side& side = *sides[s];
        double d = side.line[side.position];
        if (taps) taps[2 * f + s] = static_cast<float>(d);
        if (side.toneOn) d = side.state = side.state + (d - side.state) * side.coefficient;
        double next = x[s] * side.send + d * side.feedback;
        if (channels == 1 && std::fabs(next) < 9.313225746154785e-10) next = 0.0;
        out[2 * f + s] = static_cast<float>(x[s] * direct + d);
        side.line[side.position] = next;
        if (++side.position == side.line.size()) side.position = 0;
      }
    }
  }
};

Block RandomBlock(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Block b{};
  b[kMix] = pick(-620, 0);
  b[kLeftDelayLevel] = pick(-620, 0);
  b[kRightDelayLevel] = pick(-620, 0);
  b[kLeftTime] = pick(1, 400);  // short lines wrap often
  b[kRightTime] = pick(1, 400);
  b[kLeftSpin] = pick(0, 100);
  b[kRightSpin] = pick(0, 100);
  b[kLeftTone] = pick(0, 2) == 0 ? 100 : pick(1, 100);
  b[kRightTone] = pick(0, 2) == 0 ? 100 : pick(1, 100);
  b[kGain] = pick(-200, 200);
  b[kLeftRange] = pick(0, 2);
  b[kRightRange] = pick(0, 2);
  return b;
}

std::vector<float> RandomSignal(std::mt19937& rng, std::size_t values) {
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-40, 0);
  std::vector<float> signal(values);
  for (float& v : signal) v = std::ldexp(sample(rng), exponent(rng) % 3 == 0 ? exponent(rng) : 0);
  return signal;
}

::testing::AssertionResult SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) {
      return ::testing::AssertionFailure() << "value " << i << ": " << a[i] << " vs " << b[i];
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameLine(const DelayLine& line, const ReferenceDelay::Side& side) {
  if (line.length != side.line.size() || line.position != side.position) {
    return ::testing::AssertionFailure() << "length or position differs";
  }
  for (std::uint32_t i = 0; i < line.length; ++i) {
    if (std::bit_cast<std::uint64_t>(line.buffer[i]) !=
        std::bit_cast<std::uint64_t>(side.line[i])) {
      return ::testing::AssertionFailure() << "line value " << i << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

constexpr std::uint32_t kRates[] = {8000, 22050, 44100, 48000};

TEST(SplitBlocks, AnySplitEqualsOneBlockAndThePlainLoop) {
  std::mt19937 rng(20240611);
  for (int trial = 0; trial < 48; ++trial) {
    SCOPED_TRACE(trial);
    const Block block = RandomBlock(rng);
    const std::uint32_t rate = kRates[trial % 4];
    const std::uint32_t channels = 1 + trial % 2;
    const bool taps = trial % 3 != 0;
    const std::uint32_t frames = 3000;
    const std::vector<float> in = RandomSignal(rng, frames * channels);

    DelayEngine whole, split;
    ASSERT_EQ(whole.Prepare(block.data(), kProcessFirst, rate), S_OK);
    ASSERT_EQ(split.Prepare(block.data(), kProcessFirst, rate), S_OK);
    ReferenceDelay reference;
    reference.Prepare(block, kProcessFirst, whole);

    std::vector<float> wholeOut(2 * frames), splitOut(2 * frames), refOut(2 * frames);
    std::vector<float> splitTaps(2 * frames), refTaps(2 * frames);
    whole.Process(in.data(), wholeOut.data(), frames, channels);
    reference.Process(in.data(), refOut.data(), frames, channels, refTaps.data());

    // Pieces of 1 frame, of the shorter line's length give or take one, and random.
    const std::uint32_t shorter = std::min(whole.LeftLine().length, whole.RightLine().length);
    const std::uint32_t sizes[] = {1,
                                   2,
                                   shorter - 1 + (shorter == 1),
                                   shorter,
                                   shorter + 1,
                                   7,
                                   std::uniform_int_distribution<std::uint32_t>(1, 700)(rng)};
    std::uint32_t done = 0;
    for (std::size_t piece = 0; done < frames; ++piece) {
      const std::uint32_t count = std::min(sizes[piece % std::size(sizes)], frames - done);
      split.Process(in.data() + done * channels, splitOut.data() + 2 * done, count, channels,
                    taps ? splitTaps.data() + 2 * done : nullptr);
      done += count;
    }

    EXPECT_TRUE(SameBits(wholeOut, refOut));
    EXPECT_TRUE(SameBits(splitOut, refOut));
    if (taps) {
      EXPECT_TRUE(SameBits(splitTaps, refTaps));
    }
    EXPECT_TRUE(SameLine(split.LeftLine(), reference.left));
    EXPECT_TRUE(SameLine(split.RightLine(), reference.right));
  }
}

TEST(SplitBlocks, ParameterChangesBetweenBlocksMatchThePlainLoop) {
  std::mt19937 rng(77);
  for (int trial = 0; trial < 16; ++trial) {
    SCOPED_TRACE(trial);
    Block block = RandomBlock(rng);
    const std::uint32_t rate = kRates[trial % 4];
    DelayEngine engine;
    ReferenceDelay reference;
    ASSERT_EQ(engine.Prepare(block.data(), kProcessFirst, rate), S_OK);
    reference.Prepare(block, kProcessFirst, engine);

    for (int change = 0; change < 12; ++change) {
      const std::uint32_t channels = std::uniform_int_distribution<std::uint32_t>(1, 2)(rng);
      const std::uint32_t frames = std::uniform_int_distribution<std::uint32_t>(1, 900)(rng);
      const std::vector<float> in = RandomSignal(rng, frames * channels);
      std::vector<float> out(2 * frames), refOut(2 * frames), refTaps(2 * frames);
      engine.Process(in.data(), out.data(), frames, channels);
      reference.Process(in.data(), refOut.data(), frames, channels, refTaps.data());
      ASSERT_TRUE(SameBits(out, refOut)) << "change " << change;

      // Mostly coefficient changes, which keep the lines; now and then a new time.
      const Block next = RandomBlock(rng);
      const int field = std::uniform_int_distribution<int>(0, kRightRange)(rng);
      block[field] = next[field];
      const auto mode = static_cast<ProcessMode>(std::uniform_int_distribution<int>(0, 2)(rng));
      ASSERT_EQ(engine.Prepare(block.data(), mode, rate), S_OK);
      reference.Prepare(block, mode, engine);
    }
    EXPECT_TRUE(SameLine(engine.LeftLine(), reference.left));
    EXPECT_TRUE(SameLine(engine.RightLine(), reference.right));
  }
}

}  // namespace
}  // namespace velmora::echorin
