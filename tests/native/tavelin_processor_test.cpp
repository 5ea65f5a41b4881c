// Tavelin's engine call as the filter's in-place step drives it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "compressor_test_support.h"
#include "effects/tavelin/tavelin_processor.h"

namespace velmora::tavelin {
namespace {

constexpr double kRate = 44100.0;

// Both the processors and the direct reference use these settings, so their outputs can be
// required to match exactly: ratio 800, threshold -2400, limiter on with ceiling -100, auto
// release, and input gain 900.
void Configure(CompressorEngine& engine) {
  engine.SetValue(kRatio, 800);
  engine.SetValue(kThreshold, -2400);
  engine.SetValue(kWall, 1);
  engine.SetValue(kCeiling, -100);
  engine.SetValue(kAutoRelease, 1);
  engine.SetValue(kInputGain, 900);
}

// The reference result. A fresh engine at 44.1 kHz runs over the whole buffer in one go, and the
// processor's output must equal it exactly. It takes the data by value, so the caller's copy stays
// untouched.
std::vector<float> Direct(std::vector<float> data, std::int32_t channels) {
  CompressorEngine engine;
  Configure(engine);
  engine.SetSampleRate(44100.0f);
  engine.Restart();
  engine.Start();
  return testing::ProcessWhole(engine, std::move(data), channels);
}

TEST(TavelinProcessorTest, OneBufferOrTwoAndSixteenBitMono) {
  const std::vector<float> in = testing::Sine(5000, 600.0, 0.8, kRate);
  const std::vector<float> expected = Direct(in, 2);
  // With same true, the filter processes in place, with source and target as one buffer. With
  // false, it writes into a separate buffer. Both must give the direct engine's output bit for
  // bit.
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same);
    TavelinProcessor processor;
    Configure(processor.Engine());
    processor.SetInputFormat(testing::Wave(kFormatTagFloat, 2, 44100));
    ASSERT_EQ(processor.StartStreaming(), S_OK);
    std::vector<float> source = in;
    std::vector<float> out(in.size());
    float* target = same ? source.data() : out.data();
    // Both counts go in by pointer. The target count must come back as 5000, so the whole block is
    // written.
    std::uint32_t n = 5000, m = 5000;
    ASSERT_EQ(processor.ProcessFloat(kProcessFirst, source.data(), &n, target, &m), S_OK);
    EXPECT_EQ(m, 5000u);
    EXPECT_EQ(std::vector<float>(target, target + in.size()), expected);
  }

  TavelinProcessor mono;
  Configure(mono.Engine());
  mono.SetInputFormat(testing::Wave(kFormatTagPcm, 1, 44100));
  ASSERT_EQ(mono.StartStreaming(), S_OK);
  std::vector<float> asFloat;
  // The input goes through the processor as 16-bit mono PCM. asFloat receives the float samples
  // the engine saw. The reference runs those same floats through a direct engine and converts each
  // one with FloatToInt16Sample, and every 16-bit output must equal that.
  const std::vector<std::int16_t> out =
      testing::ReceiveMono16(mono, testing::Sine(3000, 250.0, 0.7, kRate, 1), asFloat);
  ASSERT_EQ(out.size(), 3000u);
  const std::vector<float> reference = Direct(asFloat, 1);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], FloatToInt16Sample(reference[i]));
}

TEST(TavelinProcessorTest, StartFailsWithFourteenAndStopResetsTheMeter) {
  TavelinProcessor bare;
  // Without an input format, starting fails and returns 14 rather than S_OK.
  EXPECT_EQ(bare.StartStreaming(), 14);

  TavelinProcessor processor;
  processor.SetInputFormat(testing::Wave(kFormatTagFloat, 2, 48000));
  ASSERT_EQ(processor.StartStreaming(), S_OK);
  EXPECT_EQ(processor.Engine().Inspect().ringSize, 240);  // 5 ms at 48 kHz
  std::vector<float> data = testing::Sine(2048, 440.0, 0.6, 48000.0);
  std::uint32_t n = 2048, m = 2048;
  ASSERT_EQ(processor.ProcessFloat(kProcessFirst, data.data(), &n, data.data(), &m), S_OK);
  EXPECT_GT(processor.Engine().Inspect().meter, 0.5f);
  // The processed block left the meter above 0.5, and stopping must bring it back to zero.
  processor.StopStreaming();
  EXPECT_EQ(processor.Engine().Inspect().meter, 0.0f);
}

}  // namespace
}  // namespace velmora::tavelin
