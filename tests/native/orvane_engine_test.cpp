// Orvane's mastering engine at the stream's rate (HARD mode): make-up gain,
// the ceiling, dither, meters, and what it does with bad rates and samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compressor_test_support.h"
#include "dsp/nsp.h"
#include "effects/orvane/mastering_engine.h"
#include "maths/maths.h"

namespace velmora::orvane {
namespace {

using testing::InBlocks;
using testing::PeakMagnitude;
using testing::Sine;
using testing::Square;

constexpr double kRate = 44100.0;
constexpr double kHalfStep = 1.52587890625e-05;

class OrvaneEngineTest : public ::testing::Test {
 protected:
  MasteringEngine engine;

  void SetUp() override { Connect(2); }

  void Connect(std::int32_t channels, float rate = 44100.0f) {
    engine.SetFormat(rate, channels);
    engine.Restart();
    ASSERT_TRUE(engine.Start());
  }

  void Stereo(std::vector<float>& data, std::size_t block = 512) {
    InBlocks(data, 2, block, [&](float* b, std::int32_t n, bool first) {
      EXPECT_EQ(engine.ProcessStereo(b, b + 1, n, 2, first, false), n);
    });
  }
  void Mono(std::vector<float>& data, std::size_t block = 512) {
    InBlocks(data, 1, block, [&](float* b, std::int32_t n, bool first) {
      EXPECT_EQ(engine.ProcessMono(b, n, first, false), n);
    });
  }
};

// Make-up factor M for a ceiling and threshold in hundredths of a dB.
double Makeup(std::int32_t ceiling, std::int32_t threshold) {
  return maths::pow(10.0, (ceiling * 0.01 - threshold * 0.01) * 0.025);
}

TEST_F(OrvaneEngineTest, QuietSineGetsTheMakeupGainTwice) {
  // Threshold -2 dB puts the limiter at -4 dBFS; a sine at -20 dBFS never
  // reaches it, so only the make-up gain acts: +2 dB in all.
  const std::vector<float> in = Sine(44100, 1000.0, 0.1, kRate);
  std::vector<float> out = in;
  Stereo(out);
  const double m = Makeup(0, -200);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto limited = static_cast<float>(in[i] * 1.0 * m);
    ASSERT_EQ(out[i], static_cast<float>(limited * m)) << i;
    ASSERT_NEAR(out[i], in[i] * maths::pow(10.0, 2.0 / 20.0), 1e-7);
  }
  EXPECT_EQ(engine.ReadMeter(kMeterGainLeft), 1.0f);
  EXPECT_EQ(engine.ReadMeter(kMeterGainRight), 1.0f);
  EXPECT_FLOAT_EQ(engine.ReadMeter(kMeterInputLeft), PeakMagnitude(in));
  EXPECT_FLOAT_EQ(engine.ReadMeter(kMeterOutputRight), PeakMagnitude(out));
}

TEST_F(OrvaneEngineTest, InputLevelsScaleEachChannelBeforeTheLimiter) {
  engine.SetValue(kLeftInput, -600);
  engine.SetValue(kRightInput, -1200);
  const std::vector<float> in = Sine(4096, 500.0, 0.1, kRate);
  std::vector<float> out = in;
  Stereo(out);
  const double m = Makeup(0, -200);
  const double g[2] = {maths::pow(10.0, -600 * 0.0005), maths::pow(10.0, -1200 * 0.0005)};
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(out[i], static_cast<float>(static_cast<float>(in[i] * g[i % 2] * 1.0 * m) * m));
  }
}

TEST_F(OrvaneEngineTest, FullScaleSquareNeverPassesTheCeiling) {
  engine.SetValue(kCeiling, -600);
  std::vector<float> out = Square(3 * 44100, 100.0, 1.0, kRate);
  Stereo(out, 1000);
  const auto c = static_cast<float>(maths::pow(10.0, -600 * 0.0005));
  EXPECT_LE(PeakMagnitude(out), c);
  EXPECT_EQ(PeakMagnitude(out), c);  // the clip is reached, not undershot
  // The envelope has risen by now, so the limiter does part of the work.
  EXPECT_GT(engine.Inspect().envelope2, engine.Inspect().limiterThreshold);

  // In the first block the limiter has not reacted yet: every frame is cut
  // by the clip alone, and the attenuation meter says by how much.
  MasteringEngine fresh;
  fresh.SetFormat(44100.0f, 2);
  fresh.SetValue(kCeiling, -600);
  fresh.Restart();
  ASSERT_TRUE(fresh.Start());
  std::vector<float> block = Square(512, 100.0, 1.0, kRate);
  ASSERT_EQ(fresh.ProcessStereo(block.data(), block.data() + 1, 512, 2, true, false), 512);
  const double m = Makeup(-600, -200);
  const auto unclipped = static_cast<float>(static_cast<float>(1.0 * 1.0 * m) * m);
  EXPECT_EQ(fresh.ReadMeter(kMeterGainLeft), c / unclipped);
  EXPECT_EQ(fresh.ReadMeter(kMeterGainRight), c / unclipped);
  EXPECT_EQ(PeakMagnitude(block), c);
}

TEST_F(OrvaneEngineTest, DitherAddsShapedNoiseOfHalfAStep) {
  engine.SetValue(kDither, kDitherOn);
  std::vector<float> out(2 * 65536, 0.0f);
  Stereo(out, 4096);

  // The reference: the seeded generator through the -48 dB peaking filter
  // worked out here from its design, scaled to half a 16-bit step.
  NspRandUniState state;
  nspsRandUniInit(0.1f, -1.0f, 1.0f, &state);
  const double w = 3000.0 / (kRate * 0.5) * testing::kTestPi;
  const double a = std::sqrt(0.0039810717055350003);
  const double alpha = maths::sinh(maths::log(2.0) * 0.5 * (w / maths::sin(w)) * 3.0) *
                       std::sqrt((a * a - 1.0) * 0.0039810717055350003 /
                                 (1.5848931924611355e-05 - a * a)) *
                       maths::sin(w);
  const double n = 1.0 + alpha / a;
  const auto b0 = static_cast<float>((1.0 + alpha * a) / n);
  const auto b1 = static_cast<float>(-2.0 * maths::cos(w) / n);
  const auto b2 = static_cast<float>((1.0 - alpha * a) / n);
  const auto a2 = static_cast<float>((1.0 - alpha / a) / n);
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (std::size_t i = 0; i < out.size() / 2; ++i) {
    const float v = nspsRandUni(&state);
    const float y = b0 * v + b1 * x1 + b2 * x2 - b1 * y1 - a2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    const double noise = std::clamp(y * 1.5490794, -1.0, 1.0) * kHalfStep;
    const auto expected = static_cast<float>(0.0f * 0.9999847412109375 + noise);
    ASSERT_EQ(out[2 * i], expected) << i;
    ASSERT_EQ(out[2 * i + 1], expected) << i;
  }
  EXPECT_LE(PeakMagnitude(out), kHalfStep);
  EXPECT_GT(PeakMagnitude(out), 0.2 * kHalfStep);

  // Preparing with reset seeds the generator again: the noise repeats.
  engine.Restart();
  std::vector<float> again(2 * 1000, 0.0f);
  Stereo(again);
  for (std::size_t i = 0; i < again.size(); ++i) ASSERT_EQ(again[i], out[i]);
}

TEST_F(OrvaneEngineTest, DitherOffAddsNothingAndDoesNotScale) {
  std::vector<float> silence(2 * 4096, 0.0f);
  Stereo(silence);
  EXPECT_EQ(PeakMagnitude(silence), 0.0f);

  // With dither on, a full-scale ceiling is still never passed: the scale
  // leaves exactly room for the noise.
  engine.SetValue(kDither, kDitherOn);
  engine.SetValue(kThreshold, 0);
  std::vector<float> loud = Square(44100, 50.0, 4.0, kRate);
  Stereo(loud);
  EXPECT_LE(PeakMagnitude(loud), 1.0f);
  EXPECT_GT(PeakMagnitude(loud), 0.999f);
}

TEST_F(OrvaneEngineTest, MonoMovesOnlyItsThreeMeters) {
  Connect(1);
  engine.SetValue(kCeiling, -900);
  std::vector<float> out = Square(8192, 200.0, 0.9, kRate, 1);
  Mono(out);
  EXPECT_GT(engine.PeekMeter(kMeterInputLeft), 0.89f);
  EXPECT_GT(engine.PeekMeter(kMeterOutputLeft), 0.3f);
  EXPECT_LT(engine.PeekMeter(kMeterGainLeft), 1.0f);
  EXPECT_EQ(engine.PeekMeter(kMeterInputRight), 0.0f);
  EXPECT_EQ(engine.PeekMeter(kMeterOutputRight), 0.0f);
  EXPECT_EQ(engine.PeekMeter(kMeterGainRight), 1.0f);
  EXPECT_LE(PeakMagnitude(out), static_cast<float>(maths::pow(10.0, -900 * 0.0005)));
}

TEST_F(OrvaneEngineTest, MetersHoldBetweenReadsAndRestartAfterOne) {
  const std::vector<float> loud = Sine(1024, 440.0, 0.8, kRate);
  const std::vector<float> quiet = Sine(1024, 440.0, 0.1, kRate);
  const std::vector<float> quieter = Sine(1024, 440.0, 0.05, kRate);
  const auto run = [&](std::vector<float> block) { Stereo(block); };

  run(loud);
  run(quiet);
  EXPECT_EQ(engine.ReadMeter(kMeterInputLeft), PeakMagnitude(loud));  // held over the quiet block
  run(quiet);
  EXPECT_EQ(engine.PeekMeter(kMeterInputLeft), PeakMagnitude(quiet));  // a read lets it fall
  run(quieter);
  EXPECT_EQ(engine.PeekMeter(kMeterInputLeft), PeakMagnitude(quiet));  // unread, it only rises

  // Attenuation: the deepest cut is held, and after a read a quiet block
  // brings it back to 1.0.
  engine.SetValue(kCeiling, -1200);
  run(Square(1024, 100.0, 4.0, kRate));
  const float cut = engine.PeekMeter(kMeterGainLeft);
  EXPECT_LT(cut, 0.5f);
  const std::vector<float> soft = Sine(1024, 440.0, 0.01, kRate);
  run(soft);
  EXPECT_EQ(engine.ReadMeter(kMeterGainLeft), cut);
  run(soft);
  EXPECT_EQ(engine.ReadMeter(kMeterGainLeft), 1.0f);

  engine.ResetMeters();
  for (std::int32_t slot = 0; slot < kMeterCount; ++slot) {
    EXPECT_EQ(engine.ReadMeter(slot), slot >= kMeterGainLeft ? 1.0f : 0.0f) << slot;
  }
  EXPECT_EQ(engine.ReadMeter(6), 0.0f);
  EXPECT_EQ(engine.ReadMeter(-1), 0.0f);
}

TEST_F(OrvaneEngineTest, EveryReleaseValueKeepsEnvelopesAndOutputFinite) {
  for (const std::int32_t release : {1, 2, 100, 3066, 60000, 100000}) {
    for (const std::int32_t knee : {kKneeHard, kKneeSoft}) {
      SCOPED_TRACE(release);
      SCOPED_TRACE(knee);
      engine.SetValue(kRelease, release);
      engine.SetValue(kKnee, knee);
      engine.SetValue(kThreshold, -3000);
      engine.SetValue(kDither, kDitherOn);
      engine.Restart();
      std::vector<float> out = Sine(8192, 300.0, 1.0, kRate);
      Stereo(out);
      EXPECT_TRUE(testing::AllFinite(out));
      const MasteringEngine::State s = engine.Inspect();
      EXPECT_TRUE(std::isfinite(s.envelope1) && std::isfinite(s.envelope2));
      EXPECT_LE(PeakMagnitude(out), 1.0f);
      // The slowest settings never let the envelope rise at all.
      if (release == 100000) {
        EXPECT_EQ(s.envelope2, 0.0);
      }
      if (release <= 100) {
        EXPECT_GT(s.envelope2, 0.0);
      }
    }
  }
}

TEST_F(OrvaneEngineTest, BadSamplesNeitherStickNorPassTheCeiling) {
  engine.SetValue(kCeiling, -300);
  const std::vector<float> clean = Sine(4 * 4096, 440.0, 0.5, kRate);
  std::vector<float> out = clean;
  out[100] = std::nanf("");
  out[101] = INFINITY;
  out[300] = -INFINITY;
  out[301] = 1e38f;
  Stereo(out);
  EXPECT_TRUE(testing::AllFinite(out));
  EXPECT_LE(PeakMagnitude(out), static_cast<float>(maths::pow(10.0, -300 * 0.0005)));
  EXPECT_EQ(out[100], 0.0f);  // no number at all: silence
  EXPECT_TRUE(std::isfinite(engine.Inspect().envelope2));
  EXPECT_NEAR(engine.ReadMeter(kMeterInputLeft), 0.5f, 1e-6f);  // the bad values are no level
  // The spike does not hold the gain down: the end is what clean input gives.
  MasteringEngine reference;
  reference.SetValue(kCeiling, -300);
  reference.SetFormat(44100.0f, 2);
  reference.Restart();
  std::vector<float> expected = clean;
  reference.ProcessStereo(expected.data(), expected.data() + 1, 4 * 4096, 2, true, false);
  EXPECT_EQ(out.back(), expected.back());
}

TEST_F(OrvaneEngineTest, WithoutARateBlocksPassUnchanged) {
  MasteringEngine bare;
  EXPECT_FALSE(bare.Start());
  EXPECT_FALSE(bare.Prepare(true));
  std::vector<float> data = Sine(512, 440.0, 0.5, kRate);
  const std::vector<float> in = data;
  EXPECT_EQ(bare.ProcessStereo(data.data(), data.data() + 1, 512, 2, true, false), 512);
  EXPECT_EQ(data, in);
  EXPECT_EQ(bare.ProcessMono(data.data(), 1024, false, false), 1024);
  EXPECT_EQ(data, in);
  EXPECT_FALSE(bare.Inspect().ready);
  // Skip processes nothing.
  EXPECT_EQ(engine.ProcessStereo(data.data(), data.data() + 1, 512, 2, false, true), 0);
  EXPECT_EQ(data, in);
}

TEST_F(OrvaneEngineTest, ReleaseAndCeilingKeepACachedMappedValue) {
  const double fs = 44100.0;
  const double p = maths::log10((100.0 - 1.0) / 99999.0 * 999.0 + 1.0) / 3.0;
  const double expected = 1.0 - maths::pow(10.0, -301.0301 / (0.5 * maths::pow(1000.0, p)) / fs);
  EXPECT_NEAR(engine.ParameterValue(kRelease), expected, 1e-14);
  EXPECT_NEAR(engine.ParameterValue(kCeiling), maths::pow(10.0, 1.5), 1e-12);
  EXPECT_EQ(engine.ParameterValue(kThreshold), 0.0);  // not a mapped parameter

  // Cached until the parameter changes, or the rate it depends on.
  engine.SetFormat(48000.0f, 2);
  EXPECT_NEAR(engine.ParameterValue(kRelease),
              1.0 - maths::pow(10.0, -301.0301 / (0.5 * maths::pow(1000.0, p)) / 48000.0), 1e-14);
  engine.SetValue(kCeiling, -3000);
  EXPECT_NEAR(engine.ParameterValue(kCeiling), maths::pow(10.0, -1.5), 1e-12);
}

}  // namespace
}  // namespace velmora::orvane
