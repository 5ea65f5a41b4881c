// Tavelin's compressor engine: static gains of both knees, the detectors, the
// limiter and clip, the programme-dependent release, the meter modes, and
// what it does without a rate or with bad samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "compressor_test_support.h"
#include "effects/tavelin/compressor_engine.h"
#include "maths/maths.h"

namespace velmora::tavelin {
namespace {

using testing::InBlocks;
using testing::PeakMagnitude;
using testing::Sine;
using testing::Square;

constexpr double kRate = 44100.0;

class TavelinEngineTest : public ::testing::Test {
 protected:
  CompressorEngine engine;

  void SetUp() override { Connect(); }
  void Connect(float rate = 44100.0f) {
    engine.SetSampleRate(rate);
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

TEST_F(TavelinEngineTest, RatioOneLeavesOnlyTheGains) {
  engine.SetValue(kRatio, 100);
  engine.SetValue(kKnee, kKneeHard);
  engine.SetValue(kThreshold, -6000);
  engine.SetValue(kInputGain, 600);
  engine.SetValue(kOutputGain, -300);
  engine.SetValue(kAttack, 10);
  std::vector<float> in = Sine(20000, 440.0, 0.9, kRate);
  for (std::size_t i = 0; i < in.size(); i += 7) in[i] *= -1.7f;
  std::vector<float> out = in;
  Stereo(out);
  const double mk = engine.ParameterValue(kInputGain) * engine.ParameterValue(kOutputGain);
  EXPECT_NEAR(mk, maths::pow(10.0, 300.0 / 2000.0), 1e-12);
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(out[i], static_cast<float>(in[i] * 1.0 * mk)) << i;
  }
}

TEST_F(TavelinEngineTest, HardKneeStaticGainOnASteadySquare) {
  engine.SetValue(kRatio, 400);
  engine.SetValue(kThreshold, -2000);
  engine.SetValue(kKnee, kKneeHard);
  engine.SetValue(kDetector, kDetectorPeak);
  engine.SetValue(kInputGain, 600);
  engine.SetValue(kOutputGain, -200);
  std::vector<float> out = Square(2 * 44100, 50.0, 1.0, kRate);
  Stereo(out);
  // The envelope converges to Gi; the gain is (Gi / T)^(1/4 - 1), and the
  // output carries Gi and Go besides.
  const double gi = maths::pow(10.0, 600 / 2000.0);
  const double go = maths::pow(10.0, -200 / 2000.0);
  const double t = maths::pow(10.0, -2000 / 2000.0);
  EXPECT_NEAR(engine.Inspect().envelope, gi, 1e-6);
  const double expected = maths::pow(gi / t, 0.25 - 1.0) * gi * go;
  for (std::size_t i = out.size() - 2000; i < out.size(); ++i) {
    ASSERT_NEAR(std::fabs(out[i]), expected, 1e-6) << i;
  }
}

TEST_F(TavelinEngineTest, RmsDetectionSeesTheSineAtItsRms) {
  engine.SetValue(kRatio, 400);
  engine.SetValue(kThreshold, -2000);
  engine.SetValue(kKnee, kKneeHard);
  engine.SetValue(kAttack, 10);
  engine.SetValue(kRelease, 500);
  EXPECT_EQ(engine.Inspect().ringSize, 220);  // 5 ms at 44.1 kHz
  // 1 kHz fills the 5 ms window with whole periods (almost): d = 1/sqrt(2).
  std::vector<float> out = Sine(44100, 1000.0, 1.0, kRate);
  Stereo(out);
  EXPECT_NEAR(engine.Inspect().envelope, std::sqrt(0.5), 0.005);
  const double gain = maths::pow(std::sqrt(0.5) / 0.1, -0.75);
  EXPECT_NEAR(PeakMagnitude(out, out.size() - 4410), gain, 0.01 * gain);
}

TEST_F(TavelinEngineTest, SoftKneeAtZeroDecibelsNeverCompressesBelowFullScale) {
  engine.SetValue(kRatio, 3000);
  engine.SetValue(kThreshold, 0);
  engine.SetValue(kKnee, kKneeSoft);
  engine.SetValue(kDetector, kDetectorPeak);
  engine.SetValue(kAttack, 10);
  const std::vector<float> sine = Sine(20000, 440.0, 0.999, kRate);
  const std::vector<float> square = Square(20000, 100.0, 1.0, kRate);
  for (const auto* in : {&sine, &square}) {
    std::vector<float> out = *in;
    Stereo(out);
    EXPECT_EQ(out, *in);
  }
  // Above full scale the knee bends: a 2.0 square comes out lower.
  std::vector<float> hot = Square(20000, 100.0, 2.0, kRate);
  Stereo(hot);
  EXPECT_LT(PeakMagnitude(hot, hot.size() - 100), 1.9f);
  EXPECT_GT(PeakMagnitude(hot, hot.size() - 100), 1.0f);
}

TEST_F(TavelinEngineTest, MeterModeOffIsABitExactBypass) {
  engine.SetValue(kMeterMode, kMeterOff);
  engine.SetValue(kRatio, 3000);
  engine.SetValue(kThreshold, -6000);
  engine.SetValue(kInputGain, 3000);
  engine.SetValue(kWall, 1);
  engine.SetValue(kCeiling, -6000);
  std::vector<float> in = Sine(5000, 440.0, 0.8, kRate);
  in[10] = std::nanf("");
  in[11] = -INFINITY;
  in[12] = -0.0f;
  std::vector<float> stereo = in;
  Stereo(stereo);
  EXPECT_EQ(std::memcmp(stereo.data(), in.data(), in.size() * sizeof(float)), 0);
  std::vector<float> mono = in;
  Mono(mono);
  EXPECT_EQ(std::memcmp(mono.data(), in.data(), in.size() * sizeof(float)), 0);
}

TEST_F(TavelinEngineTest, LimiterAndClipHoldTheCeiling) {
  engine.SetValue(kWall, 1);
  engine.SetValue(kCeiling, -600);
  engine.SetValue(kInputGain, 2000);
  engine.SetValue(kRatio, 100);
  std::vector<float> stereo = Sine(3 * 44100, 200.0, 0.9, kRate);
  for (std::size_t i = 0; i < stereo.size(); i += 997) stereo[i] = 40.0f;
  Stereo(stereo);
  const auto c = static_cast<float>(maths::pow(10.0, -600 * 0.0005));
  EXPECT_LE(PeakMagnitude(stereo), c);
  // The limiter itself pulls the level down, not only the clip: late in the
  // stream most samples sit below the ceiling.
  std::size_t atCeiling = 0;
  for (std::size_t i = stereo.size() / 2; i < stereo.size(); ++i) atCeiling += stereo[i] == c || stereo[i] == -c;
  EXPECT_LT(atCeiling, stereo.size() / 20);

  std::vector<float> mono = Sine(44100, 200.0, 0.9, kRate, 1);
  Mono(mono);
  EXPECT_LE(PeakMagnitude(mono), c);
  // With the limiter off nothing holds the level.
  engine.SetValue(kWall, 0);
  std::vector<float> open = Sine(4410, 200.0, 0.9, kRate);
  Stereo(open);
  EXPECT_GT(PeakMagnitude(open), 2.0f);
}

TEST_F(TavelinEngineTest, AutoReleaseStartsAfterTwentyFourMilliseconds) {
  engine.SetValue(kAutoRelease, 1);
  engine.SetValue(kRelease, 500);  // 5 ms: faster than the programme release
  std::vector<float> one(2, 0.0f);
  Stereo(one);  // prepares
  const double ar = engine.Inspect().release;
  EXPECT_NEAR(ar, 1.0 - maths::pow(10.0, -301.0301 / (5.0 * kRate)), 1e-12);
  // 10 ms, 20 ms and just under 24 ms of gain reduction: still aR.
  EXPECT_EQ(engine.ReleaseCoefficientAt(441), ar);
  EXPECT_EQ(engine.ReleaseCoefficientAt(882), ar);
  EXPECT_EQ(engine.ReleaseCoefficientAt(1058), ar);
  // From then on the release slows with A = 5 (n - F20) ms, up to A = 100.
  const auto slowed = [](double a) {
    return 1.0 - maths::pow(10.0, (-60.20602 / kRate) / maths::pow(100.0, a * 0.005));
  };
  const float ms = static_cast<float>(1000.0 / kRate);
  const double at1059 = slowed(static_cast<float>(5 * (1059 - 882)) * ms);
  EXPECT_EQ(engine.ReleaseCoefficientAt(1059), at1059);
  EXPECT_LT(at1059, ar);
  EXPECT_EQ(engine.ReleaseCoefficientAt(1000000), slowed(100.0));
  engine.SetValue(kAutoRelease, 0);
  Stereo(one);
  EXPECT_EQ(engine.ReleaseCoefficientAt(1000000), ar);
}

TEST_F(TavelinEngineTest, LongGainReductionReleasesMoreSlowly) {
  // How many frames the envelope takes to fall back under the threshold
  // after a burst of the given length.
  const auto releaseFrames = [](bool autoRelease, std::size_t burst) {
    CompressorEngine e;
    e.SetValue(kAutoRelease, autoRelease ? 1 : 0);
    e.SetValue(kRelease, 500);
    e.SetValue(kAttack, 10);
    e.SetValue(kKnee, kKneeHard);
    e.SetValue(kDetector, kDetectorPeak);
    e.SetValue(kThreshold, -2000);
    e.SetSampleRate(44100.0f);
    e.Restart();
    e.Start();
    std::vector<float> loud = Square(burst, 100.0, 1.0, kRate);
    e.ProcessStereo(loud.data(), loud.data() + 1, static_cast<std::int32_t>(burst), 2, false, false);
    std::vector<float> silence(2, 0.0f);
    std::size_t frames = 0;
    while (e.Inspect().envelope > 0.1 && frames < 1000000) {
      e.ProcessStereo(silence.data(), silence.data() + 1, 1, 2, false, false);
      ++frames;
    }
    return frames;
  };
  // 250 frames of reduction and a release of about 730 frames stay under
  // the 24 ms at which the programme release starts; 200 ms do not.
  const std::size_t shortBurst = releaseFrames(true, 250);
  const std::size_t longBurst = releaseFrames(true, 8820);
  EXPECT_EQ(shortBurst, releaseFrames(false, 250));
  EXPECT_EQ(releaseFrames(false, 8820), releaseFrames(false, 250));
  EXPECT_GT(longBurst, 3 * shortBurst);
}

TEST_F(TavelinEngineTest, ReadMeterFallsBySevenTenthsToOneTenth) {
  std::vector<float> block = Sine(2048, 440.0, 0.8, kRate);
  Stereo(block);
  float expected = PeakMagnitude(block);
  for (int read = 0; read < 12; ++read) {
    ASSERT_EQ(engine.ReadMeter(0), expected) << read;
    expected = static_cast<float>(expected * 0.7);
    if (expected < 0.1f) expected = 0.1f;
  }
  EXPECT_EQ(engine.ReadMeter(5), 0.1f);
  std::vector<float> silence(2 * 512, 0.0f);
  Stereo(silence);
  EXPECT_EQ(engine.ReadMeter(0), 0.1f);

  // Input mode shows the raw input, before any gain.
  engine.SetValue(kMeterMode, kMeterInput);
  engine.SetValue(kInputGain, 1200);
  std::vector<float> in = Sine(2048, 440.0, 0.5, kRate);
  const float inputPeak = PeakMagnitude(in);
  Stereo(in);
  EXPECT_EQ(engine.ReadMeter(0), inputPeak);

  // Gain-reduction mode keeps the smallest gain of the block and does not fall.
  engine.SetValue(kMeterMode, kMeterGain);
  engine.SetValue(kThreshold, -2000);
  std::vector<float> hot = Square(8192, 100.0, 1.0, kRate);
  Stereo(hot, 8192);
  const float gr = engine.ReadMeter(0);
  EXPECT_LT(gr, 0.5f);
  EXPECT_EQ(engine.ReadMeter(0), gr);
  engine.ResetMeter();
  EXPECT_EQ(engine.ReadMeter(0), 1.0f);
  engine.SetValue(kMeterMode, kMeterOutput);
  Stereo(silence);
  engine.ResetMeter();
  EXPECT_EQ(engine.Inspect().meter, 0.0f);
}

TEST_F(TavelinEngineTest, WithoutARateOrARingBlocksPassUnchanged) {
  CompressorEngine bare;
  EXPECT_FALSE(bare.Start());
  std::vector<float> data = Sine(512, 440.0, 3.0, kRate);
  const std::vector<float> in = data;
  EXPECT_EQ(bare.ProcessStereo(data.data(), data.data() + 1, 512, 2, true, false), 512);
  EXPECT_EQ(data, in);
  bare.SetSampleRate(100.0f);  // under one frame in 5 ms
  EXPECT_FALSE(bare.Prepare(true));
  EXPECT_EQ(bare.ProcessMono(data.data(), 1024, true, false), 1024);
  EXPECT_EQ(data, in);

  // A new rate recomputes the cached time coefficients.
  const double release44 = engine.ParameterValue(kRelease);
  engine.SetSampleRate(48000.0f);
  EXPECT_NEAR(maths::log(1.0 - engine.ParameterValue(kRelease)) * 48000.0,
              maths::log(1.0 - release44) * 44100.0, 1e-9);

  // A released ring is rebuilt by the next block, reset or not.
  engine.SetValue(kThreshold, -3000);
  engine.Release();
  EXPECT_EQ(engine.Inspect().ringSize, 0);
  EXPECT_EQ(engine.ProcessStereo(data.data(), data.data() + 1, 512, 2, false, false), 512);
  EXPECT_EQ(engine.Inspect().ringSize, 240);
  EXPECT_NE(data, in);
  EXPECT_TRUE(testing::AllFinite(data));
}

TEST_F(TavelinEngineTest, BadSamplesLeaveTheDetectorsUsable) {
  for (const std::int32_t detector : {kDetectorPeak, kDetectorRms}) {
    SCOPED_TRACE(detector);
    const auto run = [&](std::vector<float> data) {
      CompressorEngine e;
      e.SetValue(kDetector, detector);
      e.SetValue(kWall, 1);
      e.SetValue(kThreshold, -2000);
      e.SetSampleRate(44100.0f);
      e.Restart();
      e.ProcessStereo(data.data(), data.data() + 1, static_cast<std::int32_t>(data.size() / 2), 2,
                      false, false);
      EXPECT_TRUE(std::isfinite(e.Inspect().envelope));
      return data;
    };
    std::vector<float> bad = Sine(2 * 44100, 440.0, 0.5, kRate);
    bad[1000] = std::nanf("");
    bad[1001] = INFINITY;
    bad[3000] = 1e30f;
    const std::vector<float> out = run(bad);
    EXPECT_TRUE(testing::AllFinite(out));
    EXPECT_EQ(out[1000], 0.0f);  // no number at all: silence
    // A second later neither the compressor nor the limiter still holds the
    // level down for the spike: the output is what clean input gives.
    const std::vector<float> clean = run(Sine(2 * 44100, 440.0, 0.5, kRate));
    EXPECT_NEAR(PeakMagnitude(out, out.size() - 2000), PeakMagnitude(clean, clean.size() - 2000),
                1e-3);
  }
}

TEST_F(TavelinEngineTest, SeparateBufferFormsAddTheCompressorAlone) {
  engine.SetValue(kRatio, 400);
  engine.SetValue(kThreshold, -2000);
  engine.SetValue(kKnee, kKneeHard);
  engine.SetValue(kDetector, kDetectorPeak);
  engine.SetValue(kAttack, 10);
  engine.SetValue(kWall, 1);
  engine.SetValue(kCeiling, -2000);
  engine.SetValue(kMeterMode, kMeterOff);  // no bypass, no limiter in the stereo form
  const std::vector<float> in = Square(20000, 50.0, 1.0, kRate);
  std::vector<float> out(in.size(), 0.25f);
  ASSERT_EQ(engine.ProcessStereo(in.data(), in.data() + 1, out.data(), out.data() + 1, 20000, 2,
                                 false, false, 1),
            20000);
  EXPECT_NEAR(out.back(), 0.25 + in.back() * maths::pow(10.0, -0.75), 1e-5);
  EXPECT_EQ(engine.Inspect().meter, 0.0f);
}

}  // namespace
}  // namespace velmora::tavelin
