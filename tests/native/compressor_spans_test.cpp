// The compressors work a block through in spans, stage by stage, and raise
// their gains several at a time. Whatever the block size, and whether the
// gains go two or four lanes at a time, the output is the same to the bit:
// one frame per call (every power raised alone), odd sizes (spans and lanes
// cut anywhere) and whole blocks agree, on dense noise driven 12 to 18 dB
// into the threshold, where every frame computes a gain.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "compressor_test_support.h"
#include "effects/orvane/mastering_engine.h"
#include "effects/tavelin/compressor_engine.h"
#include "maths/pairs.h"

namespace velmora {
namespace {

using testing::InBlocks;

constexpr float kRate = 44100.0f;
constexpr std::size_t kFrames = 88200;
constexpr std::size_t kBlocks[] = {1, 3, 257, 4096};

// White noise plus low-passed copies, more energy low than high as in
// music, each channel its own, peaking at full scale.
std::vector<float> Dense(int channels) {
  std::mt19937 rng(5);
  std::normal_distribution<double> white(0.0, 1.0);
  std::vector<double> raw(kFrames * static_cast<std::size_t>(channels));
  double state[2][2] = {};
  double largest = 0.0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const double w = white(rng);
    double* s = state[i % static_cast<std::size_t>(channels)];
    s[0] = 0.99 * s[0] + 0.01 * w;
    s[1] = 0.999 * s[1] + 0.001 * w;
    raw[i] = w + 14.0 * s[0] + 45.0 * s[1];
    largest = std::max(largest, std::fabs(raw[i]));
  }
  std::vector<float> out(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) out[i] = static_cast<float>(raw[i] / largest);
  return out;
}

// Runs a fresh engine (set up by `set`) over the noise in blocks of each
// size; every size must give the bits of whole blocks. `reduced` tells
// whether the engine ended with its gain computed.
template <typename Engine>
void SameForEveryBlock(int channels, const std::function<void(Engine&)>& set,
                       const std::function<bool(Engine&)>& reduced) {
  std::vector<std::vector<float>> outputs;
  std::vector<std::string> labels;
  // Two lanes everywhere, then four where the processor has them; the
  // last output (whole blocks, the widest lanes) is the reference.
  const bool four = maths::lanes::FourLanes();
  for (int pass = 0; pass < (four ? 2 : 1); ++pass) {
    maths::lanes::AllowFourLanes(pass == 1);
    for (const std::size_t block : kBlocks) {
      Engine engine;
      set(engine);
      engine.Restart();
      ASSERT_TRUE(engine.Start());
      std::vector<float> data = Dense(channels);
      InBlocks(data, channels, block, [&](float* b, std::int32_t n, bool first) {
        if (channels == 2) {
          ASSERT_EQ(engine.ProcessStereo(b, b + 1, n, 2, first, false), n);
        } else {
          ASSERT_EQ(engine.ProcessMono(b, n, first, false), n);
        }
      });
      EXPECT_TRUE(reduced(engine)) << "block " << block;
      outputs.push_back(std::move(data));
      labels.push_back("block " + std::to_string(block) +
                       (pass == 1 ? ", four lanes" : ", two lanes"));
    }
  }
  maths::lanes::AllowFourLanes(four);
  const std::vector<float>& whole = outputs.back();
  for (std::size_t k = 0; k + 1 < outputs.size(); ++k) {
    for (std::size_t i = 0; i < whole.size(); ++i) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(outputs[k][i]), std::bit_cast<std::uint32_t>(whole[i]))
          << labels[k] << ", sample " << i;
    }
  }
}

TEST(CompressorSpans, OrvaneGivesTheSameBitsInBlocksOfAnySize) {
  using namespace orvane;
  for (const std::int32_t knee : {kKneeHard, kKneeSoft}) {
    for (const std::int32_t dither : {kDitherOn, kDitherOff}) {
      for (const int channels : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "knee " << knee << ", dither " << dither << ", channels " << channels);
        SameForEveryBlock<MasteringEngine>(
            channels,
            [&](MasteringEngine& e) {
              e.SetValue(kKnee, knee);
              e.SetValue(kDither, dither);
              e.SetValue(kThreshold, -1800);
              e.SetValue(kThresholdRight, -1800);
              e.SetFormat(kRate, channels);
            },
            [](MasteringEngine& e) {
              const MasteringEngine::State s = e.Inspect();
              return s.envelope2 > s.limiterThreshold;
            });
      }
    }
  }
}

TEST(CompressorSpans, TavelinGivesTheSameBitsInBlocksOfAnySize) {
  using namespace tavelin;
  const struct {
    std::int32_t detector, knee, wall, autoRelease, meter, threshold;
  } settings[] = {
      {kDetectorRms, kKneeSoft, 0, 0, kMeterOutput, -2400},
      {kDetectorPeak, kKneeSoft, 0, 0, kMeterOutput, -1800},
      {kDetectorRms, kKneeHard, 1, 0, kMeterGain, -1800},
      {kDetectorPeak, kKneeHard, 1, 1, kMeterInput, -2400},
      {kDetectorPeak, kKneeSoft, 1, 1, kMeterGain, -1800},
  };
  for (const auto& s : settings) {
    for (const int channels : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "detector " << s.detector << ", knee " << s.knee << ", wall "
                                        << s.wall << ", channels " << channels);
      SameForEveryBlock<CompressorEngine>(
          channels,
          [&](CompressorEngine& e) {
            e.SetValue(kDetector, s.detector);
            e.SetValue(kKnee, s.knee);
            e.SetValue(kWall, s.wall);
            e.SetValue(kAutoRelease, s.autoRelease);
            e.SetValue(kMeterMode, s.meter);
            e.SetValue(kCeiling, -100);
            e.SetValue(kRatio, 200);
            e.SetValue(kThreshold, s.threshold);
            e.SetSampleRate(kRate);
          },
          [](CompressorEngine& e) { return e.Inspect().aboveCount > 0; });
    }
  }
}

}  // namespace
}  // namespace velmora
