// The delay engine's paths: the tone filter, the mono flush to zero, the
// tail test, and every split and specialised loop against a plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "delay_engine_test_support.h"
#include "effects/echorin/delay_engine.h"
#include "effects/echorin/echorin_fields.h"
#include "maths/maths.h"

namespace velmora::echorin {
namespace {

using namespace testing;

using ToneFilter = DefaultEngine;

// With the left tone at 50 the left filter's coefficient is 0.5, so the first echo comes out
// halved (0 + 0.5 × (kFirstEcho − 0)) and the next frame quartered (0.5k + 0.5 × (0 − 0.5k)),
// while the right side keeps its tone off and passes the echo once.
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
  // Frame 0 is skipped because its output also carries the input times the direct level, which the
  // filter step alone does not model.
  for (std::size_t i = 1; 2 * i < run.out.size(); ++i) {
    y = y + 0.5 * (static_cast<double>(run.taps[2 * i]) - y);
    ASSERT_NEAR(run.out[2 * i], y, 1e-7) << "frame " << i;
  }
  // This tap is above zero only because the line is fed the filtered value times the feedback: the
  // 0.25 × kFirstEcho left at frame echo + 1 comes round again one line length later.
  EXPECT_GT(run.taps[2 * (2 * echo + 1)], 0.0f);  // the smeared second pass
}

// The impulse run ends on the echo frame, leaving each filter's state at 0.5 × kFirstEcho; the
// next call's first frame reads silence from the line, so only a carried state can give 0.25 ×
// kFirstEcho.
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
  // The position is read before processing because Process writes at it and then moves it on by
  // one.
  const std::uint32_t position = engine.LeftLine().position;
  std::vector<float> in(channels, input);
  Process(engine, in, channels);
  return engine.LeftLine().buffer[position];
}

// The flush looks at the stored value, input times send plus feedback, not at the input: with the
// default send, 1e-9 falls under 2^-30 (about 9.3e-10) and is zeroed in mono, while 1e-8 stays
// above it.
TEST_F(MonoFlush, TinyNewValuesBecomeZeroOnlyInMono) {
  EXPECT_EQ(StoredAfterOneFrame(engine_, 1e-9f, 1), 0.0);
  EXPECT_EQ(StoredAfterOneFrame(engine_, -1e-9f, 1), 0.0);
  EXPECT_NE(StoredAfterOneFrame(engine_, 1e-9f, 2), 0.0);
  EXPECT_NE(StoredAfterOneFrame(engine_, -1e-9f, 2), 0.0);
  EXPECT_NE(StoredAfterOneFrame(engine_, 1e-8f, 1), 0.0);
}

// Spin 50 makes the feedback 0.5, so with silent input each stored value is half the old one;
// halving is exact, so 2^-29 gives 2^-30 and the float just under 2^-29 gives the float just under
// 2^-30.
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

// The limit lies between 1e-5 and 1.01e-5, and NaN and infinities never count as sound; the last
// indices are set to show that both lines are scanned to their ends.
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
  // Once freed, the engine reports its tail as finished.
  engine_.Free();
  EXPECT_TRUE(engine_.TailFinished());
}

TEST_F(TailTest, ImpulseTailDiesAway) {
  Process(engine_, StereoImpulse(1), 2);
  EXPECT_FALSE(engine_.TailFinished());
  // 0.176 × 0.3^8 > 1e-5 > 0.176 × 0.3^9
  Process(engine_, StereoImpulse(8 * kDefaultLength, 0.0f), 2);
  EXPECT_FALSE(engine_.TailFinished());
  // One more line length of silence takes every echo through one more pass of feedback, which
  // brings the loudest value under the limit.
  Process(engine_, StereoImpulse(kDefaultLength, 0.0f), 2);
  EXPECT_TRUE(engine_.TailFinished());
}

// ---------------------------------------------------------------------------
// The engine splits blocks at wrap points and specialises its loop; this plain
// frame-by-frame model is what every split and every variant must equal bit
// for bit.

struct ReferenceDelay {
  // One channel of the model: its line, the index read and then overwritten each frame, and a
  // one-pole tone filter whose state carries from frame to frame.
  struct Side {
    std::vector<double> line;
    std::uint32_t position = 0;
    double send = 0, feedback = 0, coefficient = 1, state = 0;
    bool toneOn = false;
  };
  double direct = 0;
  Side left, right;

  // Levels are in tenths of a decibel, 10^(v/200): −60 gives about 0.501, and anything at −600 or
  // below mutes. Line lengths come from the engine already prepared, so the model never works them
  // out itself.
  void Prepare(const Block& b, ProcessMode mode, const DelayEngine& sized) {
    const double g = maths::pow(10.0, b[kGain] * 0.005);
    auto level = [](std::int32_t v) { return v > -600 ? maths::pow(10.0, v * 0.005) : 0.0; };
    direct = level(b[kMix]) * g;
    const DelayLine* lines[2] = {&sized.LeftLine(), &sized.RightLine()};
    Side* sides[2] = {&left, &right};
    // Checked before either side is touched, so if one side's length changed, both lines are
    // cleared; otherwise the lines and positions carry over unless the mode is kProcessFirst.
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
        // A shorter line would leave the old position past its end, so it is clamped to the last
        // index.
        side.position = std::min<std::uint32_t>(side.position, lines[s]->length - 1);
      }
    }
  }

  // Input has 1 or 2 channels, but output and taps are always two interleaved channels; in mono
  // both sides read the same sample, because channels − 1 is 0.
  void Process(const float* in, float* out, std::uint32_t frames, std::uint32_t channels,
               float* taps) {
    for (std::uint32_t f = 0; f < frames; ++f) {
      // A NaN or an infinity is taken as silence.
      const auto sample = [](float v) { return std::isfinite(v) ? static_cast<double>(v) : 0.0; };
      const double x[2] = {sample(in[f * channels]), sample(in[f * channels + channels - 1])};
      Side* sides[2] = {&left, &right};
      for (int s = 0; s < 2; ++s) {
        Side& side = *sides[s];
        double d = side.line[side.position];
        // Taps record the raw line value, before the tone filter.
        if (taps) taps[2 * f + s] = static_cast<float>(d);
        if (side.toneOn) d = side.state = side.state + (d - side.state) * side.coefficient;
        double next = x[s] * side.send + d * side.feedback;
        // 2^-30; only mono input is flushed, and only strictly below it.
        if (channels == 1 && std::fabs(next) < 9.313225746154785e-10) next = 0.0;
        out[2 * f + s] = static_cast<float>(x[s] * direct + d);
        side.line[side.position] = next;
        // The value is written back at the read position before moving on, so each value comes
        // back exactly one line length later.
        if (++side.position == side.line.size()) side.position = 0;
      }
    }
  }
};

// Fields not set stay 0. A tone draw of 0 (one time in three) turns the tone off at 100, and the
// mix and delay levels reach below −600 so the muted case comes up.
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

// Mostly ordinary samples, some tiny, and now and then a NaN, an infinity, a
// subnormal, the largest float or a negative zero.
std::vector<float> RandomSignal(std::mt19937& rng, std::size_t values) {
  using Limits = std::numeric_limits<float>;
  const float odd[] = {Limits::quiet_NaN(),
                       -Limits::quiet_NaN(),
                       std::bit_cast<float>(0x7F800001u),  // signalling NaN
                       Limits::infinity(),
                       -Limits::infinity(),
                       Limits::denorm_min(),
                       -Limits::max(),
                       Limits::max(),
                       -0.0f};
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-40, 0);
  std::uniform_int_distribution<std::size_t> rare(0, 60);
  std::vector<float> signal(values);
  for (float& v : signal) {
    const std::size_t pick = rare(rng);
    v = pick < std::size(odd)
            ? odd[pick]
            : std::ldexp(sample(rng), exponent(rng) % 3 == 0 ? exponent(rng) : 0);
  }
  return signal;
}

::testing::AssertionResult SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  // Compares bit patterns, so a negative zero or a different NaN counts as different; the first
  // difference is reported.
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) {
      return ::testing::AssertionFailure() << "value " << i << ": " << a[i] << " vs " << b[i];
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameLine(const DelayLine& line, const ReferenceDelay::Side& side) {
  // Positions must match as well, as the next write point depends on them.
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

// Different rates give different line lengths in samples for the same times.
constexpr std::uint32_t kRates[] = {8000, 22050, 44100, 48000};

TEST(SplitBlocks, AnySplitEqualsOneBlockAndThePlainLoop) {
  std::mt19937 rng(20240611);
  // Rates cycle through four values, channels alternate, and every third trial runs without taps.
  for (int trial = 0; trial < 48; ++trial) {
    SCOPED_TRACE(trial);
    const Block block = RandomBlock(rng);
    const std::uint32_t rate = kRates[trial % 4];
    const std::uint32_t channels = 1 + trial % 2;
    const bool taps = trial % 3 != 0;
    const std::uint32_t frames = 3000;
    const std::vector<float> in = RandomSignal(rng, frames * channels);

    // The whole block goes through the two-frame loops, the pieces through the
    // four-frame ones where the processor has them.
    DelayEngine whole, split;
    whole.UseWideLoops(false);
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
      // Pieces cycle through the sizes, so wrap points land at the start, in the middle and at the
      // end of pieces.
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
    engine.UseWideLoops(trial % 2 == 0);
    ReferenceDelay reference;
    ASSERT_EQ(engine.Prepare(block.data(), kProcessFirst, rate), S_OK);
    reference.Prepare(block, kProcessFirst, engine);

    // Each change copies one field from a new random block and prepares again in a random mode
    // among values 0 to 2, so the lines are sometimes kept and sometimes cleared, always the same
    // way in both.
    for (int change = 0; change < 12; ++change) {
      const std::uint32_t channels = std::uniform_int_distribution<std::uint32_t>(1, 2)(rng);
      const std::uint32_t frames = std::uniform_int_distribution<std::uint32_t>(1, 900)(rng);
      const std::vector<float> in = RandomSignal(rng, frames * channels);
      std::vector<float> out(2 * frames), refOut(2 * frames), refTaps(2 * frames);
      engine.Process(in.data(), out.data(), frames, channels);
      reference.Process(in.data(), refOut.data(), frames, channels, refTaps.data());
      // Outputs are compared after every block, the lines only at the end, since they carry over
      // from block to block.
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


// Whatever the variant, a NaN or an infinity at any place in a block, the
// first or last of a stretch included, gives the output, taps and lines that
// a 0 there gives (and the wide loops give what the narrow ones give).
TEST(SplitBlocks, EveryVariantTakesNonFiniteInputAsSilence) {
  using Limits = std::numeric_limits<float>;
  const float poison[] = {Limits::quiet_NaN(), -Limits::infinity(), Limits::infinity(),
                          std::bit_cast<float>(0xFFC00001u)};
  for (const std::uint32_t channels : {1u, 2u}) {
    for (const bool tone : {false, true}) {
      for (const bool taps : {false, true}) {
        SCOPED_TRACE(::testing::Message() << channels << " ch, tone " << tone << ", taps " << taps);
        Block block = kDefaultProgram;
        block[kLeftTime] = 20;  // 29 samples at 44.1 kHz: a wrap within every block
        block[kRightTime] = 27;
        // A high feedback keeps every poisoned frame's effect circulating in the lines over the
        // later blocks.
        block[kLeftSpin] = block[kRightSpin] = 90;
        block[kLeftTone] = tone ? 40 : 100;
        block[kRightTone] = tone ? 70 : 100;
        DelayEngine clean, poisoned;
        // Only the clean engine is kept on the narrow loops, so the comparison also checks wide
        // loops against narrow ones.
        clean.UseWideLoops(false);
        ASSERT_EQ(clean.Prepare(block.data(), kProcessFirst, 44100), S_OK);
        ASSERT_EQ(poisoned.Prepare(block.data(), kProcessFirst, 44100), S_OK);
        std::mt19937 rng(channels * 4 + tone * 2 + taps);
        for (const std::uint32_t frames : {1u, 2u, 3u, 5u, 8u, 31u, 64u}) {
          std::vector<float> in = RandomSignal(rng, std::size_t{frames} * channels);
          // The clean input must be finite, so the non-finite values that RandomSignal puts in are
          // replaced by 0.5.
          for (float& v : in) v = std::isfinite(v) ? v : 0.5f;
          std::vector<float> bad = in;
          // Steps of 1, 2 or 3 put poison on neighbouring samples and across gaps, and the same
          // places get 0 in the clean input.
          for (std::size_t i = 0; i < bad.size(); i += 1 + i % 3) {
            bad[i] = poison[i % std::size(poison)];
            in[i] = 0.0f;
          }
          const Output expected = Process(clean, in, channels, taps);
          const Output got = Process(poisoned, bad, channels, taps);
          ASSERT_TRUE(SameBits(got.out, expected.out)) << frames << " frames";
          ASSERT_TRUE(SameBits(got.taps, expected.taps)) << frames << " frames";
        }
        const std::pair<const DelayLine*, const DelayLine*> lines[] = {
            {&clean.LeftLine(), &poisoned.LeftLine()}, {&clean.RightLine(), &poisoned.RightLine()}};
        // Positions and lines are compared after all the blocks, so any poison left in a line
        // would show.
        for (const auto& [a, b] : lines) {
          ASSERT_EQ(a->position, b->position);
          for (std::uint32_t i = 0; i < a->length; ++i) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(a->buffer[i]),
                      std::bit_cast<std::uint64_t>(b->buffer[i]))
                << "line value " << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora::echorin
