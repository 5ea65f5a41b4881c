// The compressors work a block through in spans, stage by stage, and raise
// their gains several at a time. Whatever the block size, however the
// channels lie in memory, and whether the gains and frames go two or four
// lanes at a time, the output and the meters are the same to the bit:
// one frame per call (every power raised alone), odd sizes (spans and lanes
// cut anywhere) and whole blocks agree, on dense noise driven 12 to 18 dB
// into the threshold, where every frame computes a gain, with a few damaged
// samples among it.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "effects/tavelin/soft_gains.h"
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

// A few samples a damaged stream might hold, where spans and lanes fall
// differently: no number, infinities, a level beyond the detectors' limit
// and a subnormal.
void Damage(std::vector<float>& data, int channels) {
  const std::size_t c = static_cast<std::size_t>(channels);
  data[1001 * c] = std::nanf("");
  data[5003 * c + c - 1] = INFINITY;
  data[9001 * c] = -INFINITY;
  data[20002 * c + c - 1] = 3000.0f;
  data[30001 * c] = 1e-40f;
}

// How the engine is handed the buffer: interleaved (mono in place), the
// two channels in buffers of their own, or interleaved among a third
// channel the engine does not touch.
enum class Layout { kInterleaved, kPlanar, kStrideThree };

// Runs `engine` over the interleaved buffer `data` in blocks of `block`
// frames, handed over as `layout` says.
template <typename Engine>
void Run(Engine& engine, std::vector<float>& data, int channels, std::size_t block, Layout layout) {
  if (channels == 1 || layout == Layout::kInterleaved) {
    InBlocks(data, channels, block, [&](float* b, std::int32_t n, bool first) {
      if (channels == 2) {
        ASSERT_EQ(engine.ProcessStereo(b, b + 1, n, 2, first, false), n);
      } else {
        ASSERT_EQ(engine.ProcessMono(b, n, first, false), n);
      }
    });
    return;
  }
  const std::size_t frames = data.size() / 2;
  const std::size_t stride = layout == Layout::kPlanar ? 1 : 3;
  std::vector<float> l(frames * stride, 7.0f), r(frames * stride, 7.0f);
  float* right = layout == Layout::kPlanar ? r.data() : l.data() + 1;
  for (std::size_t i = 0; i < frames; ++i) {
    l[i * stride] = data[2 * i];
    right[i * stride] = data[2 * i + 1];
  }
  for (std::size_t at = 0; at < frames; at += block) {
    const auto n = static_cast<std::int32_t>(std::min(block, frames - at));
    ASSERT_EQ(engine.ProcessStereo(l.data() + at * stride, right + at * stride, n,
                                   static_cast<std::int32_t>(stride), at == 0, false),
              n);
  }
  for (std::size_t i = 0; i < frames; ++i) {
    data[2 * i] = l[i * stride];
    data[2 * i + 1] = right[i * stride];
    // The third channel is left as it was.
    if (stride == 3) {
      ASSERT_EQ(l[i * stride + 2], 7.0f) << "frame " << i;
    }
  }
}

// Runs a fresh engine (set up by `set`) over damaged noise in blocks of
// each size and in each layout; every run must give the bits and the
// meters (`meters`) of whole interleaved blocks. `reduced` tells whether
// the engine ended with its gain computed.
template <typename Engine>
void SameForEveryBlock(int channels, const std::function<void(Engine&)>& set,
                       const std::function<bool(Engine&)>& reduced,
                       const std::function<std::vector<float>(Engine&)>& meters) {
  struct Result {
    std::vector<float> samples;
    std::vector<float> meters;
    std::size_t block;
    std::string label;
  };
  std::vector<Result> results;
  // Two lanes everywhere, then four and eight where the processor has
  // them; the last output (whole interleaved blocks, the widest lanes) is
  // the reference.
  const bool four = maths::lanes::FourLanes();
  const bool eight = maths::lanes::EightLanes();
  const int passes = eight ? 3 : four ? 2 : 1;
  static const char* const kWidths[] = {", two lanes", ", four lanes", ", eight lanes"};
  for (int pass = 0; pass < passes; ++pass) {
    maths::lanes::AllowFourLanes(pass >= 1);
    maths::lanes::AllowEightLanes(pass == 2);
    for (const Layout layout : {Layout::kPlanar, Layout::kStrideThree, Layout::kInterleaved}) {
      if (channels == 1 && layout != Layout::kInterleaved) continue;
      for (const std::size_t block : kBlocks) {
        if (layout != Layout::kInterleaved && block == 1) continue;
        Engine engine;
        set(engine);
        engine.Restart();
        ASSERT_TRUE(engine.Start());
        std::vector<float> data = Dense(channels);
        Damage(data, channels);
        Run(engine, data, channels, block, layout);
        EXPECT_TRUE(reduced(engine)) << "block " << block;
        results.push_back({std::move(data), meters(engine), block,
                           "block " + std::to_string(block) + ", layout " +
                               std::to_string(static_cast<int>(layout)) +
                               kWidths[pass]});
      }
    }
  }
  maths::lanes::AllowFourLanes(four);
  maths::lanes::AllowEightLanes(eight);
  const Result& whole = results.back();
  for (const Result& r : results) {
    for (std::size_t i = 0; i < whole.samples.size(); ++i) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(r.samples[i]), std::bit_cast<std::uint32_t>(whole.samples[i]))
          << r.label << ", sample " << i;
    }
    // A meter may show the last block alone, so runs compare with the
    // last run in blocks of the same size.
    const auto same = std::find_if(results.rbegin(), results.rend(),
                                   [&](const Result& o) { return o.block == r.block; });
    for (std::size_t m = 0; m < r.meters.size(); ++m) {
      EXPECT_EQ(r.meters[m], same->meters[m]) << r.label << ", meter " << m;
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
            },
            [](MasteringEngine& e) {
              std::vector<float> m;
              for (std::int32_t slot = 0; slot < 6; ++slot) m.push_back(e.PeekMeter(slot));
              return m;
            });
      }
    }
  }
}

TEST(CompressorSpans, TavelinGivesTheSameBitsInBlocksOfAnySize) {
  using namespace tavelin;
  // At 1:1 the hard knee's exponent is 0, which its power table does not
  // take: its gains come one at a time, and the limiter's beside them too.
  const struct {
    std::int32_t detector, knee, wall, autoRelease, meter, threshold, ratio;
  } settings[] = {
      {kDetectorRms, kKneeSoft, 0, 0, kMeterOutput, -2400, 200},
      {kDetectorPeak, kKneeSoft, 0, 0, kMeterOutput, -1800, 200},
      {kDetectorRms, kKneeHard, 1, 0, kMeterGain, -1800, 200},
      {kDetectorPeak, kKneeHard, 1, 1, kMeterInput, -2400, 200},
      {kDetectorPeak, kKneeSoft, 1, 1, kMeterGain, -1800, 200},
      {kDetectorPeak, kKneeHard, 1, 0, kMeterOutput, -1800, 100},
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
            e.SetValue(kRatio, s.ratio);
            e.SetValue(kThreshold, s.threshold);
            e.SetSampleRate(kRate);
          },
          [](CompressorEngine& e) { return e.Inspect().aboveCount > 0; },
          [](CompressorEngine& e) { return std::vector<float>{e.Inspect().meter}; });
    }
  }
}


// The soft knee's gains, which the outputs above show only after rounding
// to float: lane by lane they must be the bits of the knee's formula for
// each envelope, whatever the lanes around it hold. The envelopes range
// from under the knee's start to the detectors' limit, sets of lanes
// mixing the two, with values whose powers the lanes' cheap passes leave
// to the one-at-a-time functions (a subnormal's, an envelope of 1).
template <typename Raise>
void SoftGainsAreEachFramesOwn(const char* label, Raise raise) {
  SCOPED_TRACE(label);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const double ratio : {1.0, 2.0, 30.0}) {
    const double kneeStart = 0.0631 * std::log10(39.0 * 0.0631 + 1.0) / std::log10(40.0);
    for (const std::int32_t n : {1, 3, 4, 7, 255, tavelin::kSpanFrames}) {
      std::vector<double> given(static_cast<std::size_t>(n));
      for (std::size_t i = 0; i < given.size(); ++i) {
        const double u = unit(rng);
        given[i] = u < 0.2   ? kneeStart * u * 5.0                // under the start
                   : u < 0.3 ? kneeStart * (1.0 + 1e-9 * u)       // just over it
                   : u < 0.9 ? kneeStart * std::pow(16.0, u * 4)  // well into it
                             : 1000.0 * u;
      }
      if (n > 3) {
        given[1] = 1.0;
        given[2] = 5e-324;
      }
      struct Given {
        const double* v;
        std::int32_t calls;
        double operator()(std::int32_t i) {
          ++calls;
          return v[i];
        }
      } follow{given.data(), 0};
      std::vector<double> envelopes(given.size()), gains(given.size());
      raise(envelopes.data(), gains.data(), n, kneeStart, ratio, follow);
      ASSERT_EQ(follow.calls, n);
      for (std::size_t i = 0; i < given.size(); ++i) {
        const double e = given[i];
        const double expected = e > kneeStart ? tavelin::SoftGain(e, kneeStart, ratio) : 1.0;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(envelopes[i]), std::bit_cast<std::uint64_t>(e));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(gains[i]), std::bit_cast<std::uint64_t>(expected))
            << "ratio " << ratio << ", frame " << i << " of " << n << ", envelope " << e;
      }
    }
  }
}

// Both arrangements of the passes: the logarithms beside the envelopes
// (for the peak detector) or beside the start's powers (for RMS).
template <bool kLogsBeside>
void SoftGainsInEveryWidthAreEachFramesOwn() {
  SCOPED_TRACE(kLogsBeside ? "logarithms beside the envelopes" : "logarithms after them");
  SoftGainsAreEachFramesOwn(
      "two lanes", [](double* e, double* g, std::int32_t n, double k, double r, auto& f) {
        tavelin::SoftGains<maths::lanes::Pairs, kLogsBeside>(e, g, n, k, r, f);
      });
#if VELMORA_FOUR_LANES
  if (maths::lanes::FourLanes()) {
    SoftGainsAreEachFramesOwn(
        "four lanes", [](double* e, double* g, std::int32_t n, double k, double r, auto& f) {
          tavelin::SoftGainsFour<kLogsBeside>(e, g, n, k, r, f);
        });
  }
  if (maths::lanes::EightLanes()) {
    SoftGainsAreEachFramesOwn(
        "eight lanes", [](double* e, double* g, std::int32_t n, double k, double r, auto& f) {
          tavelin::SoftGainsEight<kLogsBeside>(e, g, n, k, r, f);
        });
  }
#endif
}

TEST(CompressorSpans, TavelinSoftKneeGainsAreEachFramesOwn) {
  SoftGainsInEveryWidthAreEachFramesOwn<true>();
  SoftGainsInEveryWidthAreEachFramesOwn<false>();
}

}  // namespace
}  // namespace velmora
