// The delay engine: line lengths from times and rates, the impulse
// response, and what happens to the lines' contents as settings change.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "delay_engine_test_support.h"
#include "effects/echorin/delay_engine.h"
#include "effects/echorin/echorin_fields.h"

namespace velmora::echorin {
namespace {

using namespace testing;

// EffectiveTime divides the raw time by 3 for range 0 and takes two thirds of it for range 1, in
// integer arithmetic: 14520 / 3 = 4840 and 15000 * 2 / 3 = 10000. Range 2 passes the raw value
// through.
TEST(DelayTiming, EffectiveTimeFollowsRange) {
  EXPECT_EQ(EffectiveTime(14520, 0), 4840);
  EXPECT_EQ(EffectiveTime(15000, 0), 5000);
  EXPECT_EQ(EffectiveTime(15000, 1), 10000);
  EXPECT_EQ(EffectiveTime(15000, 2), 15000);
  EXPECT_EQ(EffectiveTime(5, 1), 3);  // 10 / 3 truncates
  EXPECT_EQ(EffectiveTime(15000, 3), 15000);
  // A range outside 0 to 2, here 3 or -1, leaves the raw time unchanged, as range 2 does.
  EXPECT_EQ(EffectiveTime(15000, -1), 15000);
  // Results below 1 are raised to 1.
  EXPECT_EQ(EffectiveTime(1, 0), 1);
  EXPECT_EQ(EffectiveTime(2, 0), 1);
  EXPECT_EQ(EffectiveTime(1, 1), 1);
}

// MulDiv rounds the exact quotient to the nearest integer, and an exact half moves away from zero.
// The result's sign comes from all three operands: -5 * -1 / -2 is -2.5, which gives -3.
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

// Both 2000000000 * 3 and kMax * kMax overflow 32 bits, yet their quotients fit, so the product
// must be held wider. The expectations also show that a zero divisor returns -1, and so does a
// quotient that doesn't fit in 32 bits, such as kMax * 2.
TEST(DelayTiming, MulDivUsesAWideProductAndReportsFailures) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(MulDiv(2000000000, 3, 4), 1500000000);
  EXPECT_EQ(MulDiv(kMax, kMax, kMax), kMax);
  EXPECT_EQ(MulDiv(-kMax, kMax, kMax), -kMax);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(kMax, 2, 1), -1);
}

// The level is in tenths of a decibel, so -200 is -20 dB, a factor of 0.1. A level at or below the
// floor gives exactly 0, and anything above the floor gives more than 0. kDirect is the default
// program's gain of -15, which is -1.5 dB.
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
  // Returns the left line's length for a time and range, with every other field taken from the
  // default program.
  Block block = kDefaultProgram;
  block[kLeftTime] = time;
  block[kLeftRange] = range;
  DelayEngine engine;
  // A fresh engine still allocates its lines when the mode is kProcessContinue.
  EXPECT_EQ(engine.Prepare(block.data(), kProcessContinue, rate), S_OK);
  return engine.LeftLine().length;
}

// The default time 14520 at range 0 is 4840 tenths of a millisecond, and MulDiv(4840, 44100,
// 10000) rounds 21344.4 to kDefaultLength. The one-second program's 15000 at range 1 is 10000,
// exactly one second at either rate.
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

// Effective time 1 at 44100 Hz gives 4.41, which rounds to 4. 15000 at range 2 and 48000 Hz gives
// 72000. When the rounded length would be 0, it is raised to 1.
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

// Time 1 at 1000 Hz gives 0.1 samples, which is raised to a one-sample line. Echoes then land on
// frames 1, 2 and 3: out[2] and out[4] are left samples, and out[7] is the right sample of frame
// 3.
TEST(DelayLineLength, OneSampleLineEchoesOnTheNextFrame) {
  Block block = kDefaultProgram;
  block[kLeftTime] = block[kRightTime] = 1;
  DelayEngine engine;
  ASSERT_EQ(engine.Prepare(block.data(), kProcessFirst, 1000), S_OK);
  ASSERT_EQ(engine.LeftLine().length, 1u);
  const Output run = Process(engine, StereoImpulse(4), 2);
  EXPECT_NEAR(run.out[0], kDirect, 1e-7);
  // Each echo is 0.3 of the one before, because the default spin of 30 is a 30 % recirculation:
  // 0.1757924 * 0.3 = 0.0527377. The first echo is the gain factor times the -13.6 dB delay level.
  EXPECT_NEAR(run.out[2], kFirstEcho, 1e-7);
  EXPECT_NEAR(run.out[4], kSecondEcho, 1e-7);
  EXPECT_NEAR(run.out[7], kThirdEcho, 1e-7);
}

using ImpulseResponse = DefaultEngine;

TEST_F(ImpulseResponse, DirectThenEchoesEveryLineLength) {
  // 10 frames past the third echo leave room to check that SoundingFrames finds nothing else, and
  // the fourth echo at 4 * kDefaultLength falls outside the block.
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

// With one input channel, the input holds kDefaultLength + 1 frames, but the output is still
// stereo, and both of its sides carry the same direct signal and echo.
TEST_F(ImpulseResponse, MonoInputFeedsBothSides) {
  std::vector<float> in(kDefaultLength + 1, 0.0f);
  in[0] = 1.0f;
  const Output run = Process(engine_, in, 1);
  EXPECT_NEAR(run.out[0], kDirect, 1e-7);
  EXPECT_EQ(run.out[0], run.out[1]);
  EXPECT_NEAR(run.out[2 * kDefaultLength], kFirstEcho, 1e-7);
  EXPECT_EQ(run.out[2 * kDefaultLength], run.out[2 * kDefaultLength + 1]);
}

// A mix at the -600 floor makes DirectGain exactly 0, while the echo still follows the input's
// level, here 0.75.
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

// The lines start empty, so turning the left level off leaves only the direct sample on the left.
// The right echo at frame kDefaultLength still sounds.
TEST_F(ImpulseResponse, LeftLevelOffStopsNewLeftEchoes) {
  Block block = kDefaultProgram;
  block[kLeftDelayLevel] = -600;
  Prepare(block, kProcessContinue);
  const Output run = Process(engine_, StereoImpulse(2 * kDefaultLength + 1), 2);
  EXPECT_EQ(SoundingFrames(run.out, 0), std::vector<std::size_t>{0});
  EXPECT_NEAR(run.out[2 * kDefaultLength + 1], kFirstEcho, 1e-7);
}

// After the single impulse frame has been written into both lines, turning the left level off
// doesn't silence what is already in the left line. That impulse frame advanced the position by
// one, so the echoes come one frame earlier, at kDefaultLength - 1 and 2 * kDefaultLength - 1.
TEST_F(ImpulseResponse, LeftLevelOffStillRecirculatesTheLine) {
  Process(engine_, StereoImpulse(1), 2);
  Block block = kDefaultProgram;
  block[kLeftDelayLevel] = -600;
  Prepare(block, kProcessContinue);
  const Output run = Process(engine_, StereoImpulse(2 * kDefaultLength, 0.0f), 2);
  EXPECT_NEAR(run.out[2 * (kDefaultLength - 1)], kFirstEcho, 1e-7);
  EXPECT_NEAR(run.out[2 * (2 * kDefaultLength - 1)], kSecondEcho, 1e-7);
}

// Time 1 at 44100 Hz gives lines of 4 samples. With spin 100, the echo at frame 3996 (999 line
// lengths) equals the one at frame 4, so the tail never ends.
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

// 14523 / 3 = 4841 gives a right line of 21349 samples. The left length doesn't change, yet both
// lines are emptied, so the following silence produces no echo on either side.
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

// Changing only the left range empties both lines, just as a time change does.
TEST_F(LineContents, ChangingRangeEmptiesBothLines) {
  Process(engine_, StereoImpulse(1), 2);
  Block block = kDefaultProgram;
  block[kLeftRange] = 1;
  Prepare(block, kProcessContinue);
  EXPECT_TRUE(AllZero(engine_.LeftLine()));
  EXPECT_TRUE(AllZero(engine_.RightLine()));
}

// Spin changes keep the lines' contents. Only the left echo's second pass is scaled by the new
// 0.5, while the right side keeps 0.3.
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

// kProcessContinue and kProcessDrain keep the contents when lengths are unchanged, whereas
// kProcessFirst clears them.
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

// 10000 frames leave the write position at 10000, below the default length. Free releases the
// buffers but keeps the positions.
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
  // On a 4-sample line, the kept position 10000 is lowered to 3, the last index. The right line
  // keeps its position.
  EXPECT_EQ(engine_.LeftLine().position, 3u);
  EXPECT_EQ(engine_.RightLine().position, 10000u);
  // Growing the line again doesn't restore the earlier position, because the lowered value is the
  // one that was kept.
  Prepare(kDefaultProgram, kProcessFirst);
  EXPECT_EQ(engine_.LeftLine().position, 3u);
}

// After Free, the output is the input times DirectGain, and the taps are zero. The input holds 2
// stereo frames.
TEST_F(LineContents, ProcessWithoutLinesPassesTheDirectSignal) {
  engine_.Free();
  std::vector<float> in = {0.5f, -0.25f, 1.0f, 0.0f};
  const Output run = Process(engine_, in, 2, true);
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(run.out[i], static_cast<float>(in[i] * engine_.DirectGain()));
    EXPECT_EQ(run.taps[i], 0.0f);
  }
  // An engine that was never prepared writes silence rather than the direct signal. After Clear,
  // it reports its tail as finished.
  DelayEngine never;
  const Output silent = Process(never, in, 2);
  EXPECT_TRUE(SoundingFrames(silent.out, 0).empty());
  never.Clear();
  EXPECT_TRUE(never.TailFinished());
}

}  // namespace
}  // namespace velmora::echorin
