// Orvane's engine call as the filter's in-place step drives it: one buffer
// or two, 16-bit samples through the receive step, and streaming start (14
// when the engine cannot be prepared) and stop.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "compressor_test_support.h"
#include "effects/orvane/orvane_processor.h"

namespace velmora::orvane {
namespace {

constexpr double kRate = 44100.0;

void Configure(MasteringEngine& engine) {
  engine.SetValue(kThreshold, -1500);
  engine.SetValue(kKnee, kKneeSoft);
  engine.SetValue(kRelease, 30);
}

// The engine alone on a copy of the input, as the reference.
std::vector<float> Direct(std::vector<float> data, std::int32_t channels) {
  MasteringEngine engine;
  Configure(engine);
  engine.SetFormat(44100.0f, channels);
  engine.Restart();
  engine.Start();
  return testing::ProcessWhole(engine, std::move(data), channels);
}

TEST(OrvaneProcessorTest, OneBufferOrTwoGiveTheEngineResult) {
  const std::vector<float> in = testing::Sine(3000, 800.0, 1.2, kRate);
  const std::vector<float> expected = Direct(in, 2);
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same);
    OrvaneProcessor processor;
    Configure(processor.Engine());
    processor.SetInputFormat(testing::Wave(kFormatTagFloat, 2, 44100));
    ASSERT_EQ(processor.StartStreaming(), S_OK);
    std::vector<float> source = in;
    std::vector<float> out(in.size(), 9.0f);
    float* target = same ? source.data() : out.data();
    std::uint32_t n = 3000, m = same ? 3000 : 5000;  // spare room: the input decides
    ASSERT_EQ(processor.ProcessFloat(kProcessFirst, source.data(), &n, target, &m), S_OK);
    EXPECT_EQ(n, 3000u);
    EXPECT_EQ(m, 3000u);
    EXPECT_EQ(std::vector<float>(target, target + in.size()), expected);
    if (!same) {
      EXPECT_EQ(source, in);
    }
  }
}

TEST(OrvaneProcessorTest, SixteenBitMonoThroughTheReceiveStep) {
  OrvaneProcessor processor;
  Configure(processor.Engine());
  processor.SetInputFormat(testing::Wave(kFormatTagPcm, 1, 44100));
  ASSERT_EQ(processor.StartStreaming(), S_OK);
  std::vector<float> asFloat;
  const std::vector<std::int16_t> out =
      testing::ReceiveMono16(processor, testing::Sine(2000, 300.0, 0.9, kRate, 1), asFloat);
  ASSERT_EQ(out.size(), 2000u);
  const std::vector<float> expected = Direct(asFloat, 1);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], FloatToInt16Sample(expected[i]));
  EXPECT_EQ(processor.Engine().PeekMeter(kMeterInputRight), 0.0f);  // mono: left meters only
}

TEST(OrvaneProcessorTest, StreamingStartAndStop) {
  OrvaneProcessor bare;  // no format, no rate: the engine cannot be prepared
  EXPECT_EQ(bare.StartStreaming(), 14);
  std::vector<float> data(8, 0.5f);
  std::uint32_t n = 4, m = 4;
  EXPECT_EQ(bare.ProcessFloat(kProcessContinue, data.data(), &n, data.data(), &m),
            VFW_E_NOT_CONNECTED);

  OrvaneProcessor processor;
  processor.SetInputFormat(testing::Wave(kFormatTagFloat, 2, 44100));
  ASSERT_EQ(processor.StartStreaming(), S_OK);
  const EngineFormat format = processor.Engine().GetFormat();
  EXPECT_EQ(format.sampleRate, 44100.0f);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.formatTag, 3);
  std::vector<float> loud = testing::Square(4096, 100.0, 1.0, kRate);
  n = m = 4096;
  ASSERT_EQ(processor.ProcessFloat(kProcessFirst, loud.data(), &n, loud.data(), &m), S_OK);
  EXPECT_LT(processor.Engine().PeekMeter(kMeterGainLeft), 1.0f);
  processor.StopStreaming();
  for (std::int32_t slot = 0; slot < kMeterCount; ++slot) {
    EXPECT_EQ(processor.Engine().PeekMeter(slot), slot >= kMeterGainLeft ? 1.0f : 0.0f);
  }
  // There is no tail: a drain ends at once.
  std::uint32_t capacity = 128;
  EXPECT_EQ(processor.ProcessFloat(kProcessDrain, nullptr, nullptr, loud.data(), &capacity),
            kEngineTailEnded);
  EXPECT_EQ(capacity, 0u);
}

}  // namespace
}  // namespace velmora::orvane
