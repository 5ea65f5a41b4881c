// Orvane's SOFT mode: both stages at twice the rate between the resamplers,
// the resamplers' delay, their lockstep pair and their rebuild on a new rate.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "compressor_test_support.h"
#include "effects/orvane/mastering_engine.h"
#include "effects/orvane/polyphase_resampler.h"
#include "maths/maths.h"
#include "tests/maths/lane_widths.h"

namespace velmora::orvane {
namespace {

using testing::InBlocks;
using testing::PeakMagnitude;
using testing::Sine;

constexpr double kRate = 44100.0;

void Connect(MasteringEngine& engine, float rate, std::int32_t channels = 2) {
  engine.SetFormat(rate, channels);
  engine.Restart();
  ASSERT_TRUE(engine.Start());
}

std::vector<float> RunStereo(MasteringEngine& engine, std::vector<float> data, std::size_t block) {
  InBlocks(data, 2, block, [&](float* b, std::int32_t n, bool first) {
    EXPECT_EQ(engine.ProcessStereo(b, b + 1, n, 2, first, false), n);
  });
  return data;
}

// A loud, changing programme: a swept sine with bursts.
std::vector<float> Programme(std::size_t frames) {
  std::vector<float> out(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double burst = (i / 3000) % 3 == 0 ? 1.6 : 0.3;
    out[2 * i] = static_cast<float>(burst * std::sin(2.0 * testing::kTestPi * (200.0 + 3000.0 * t) * t));
    out[2 * i + 1] = static_cast<float>(0.7 * burst * std::sin(2.0 * testing::kTestPi * 330.0 * t));
  }
  return out;
}

TEST(OrvaneSoft, StagesRunOnTwiceAsManyFramesAndReturnTheBlock) {
  MasteringEngine engine;
  engine.SetValue(kKnee, kKneeSoft);
  engine.SetValue(kRelease, 10);
  Connect(engine, 44100.0f);
  std::vector<float> loud = Sine(512, 700.0, 1.0, kRate);
  ASSERT_EQ(engine.ProcessStereo(loud.data(), loud.data() + 1, 512, 2, true, false), 512);
  // The first silent block still hears the resamplers' history; the second
  // runs on true silence, where the envelope only falls, once per frame of
  // the doubled rate.
  std::vector<float> tail(2 * 512, 0.0f);
  ASSERT_EQ(engine.ProcessStereo(tail.data(), tail.data() + 1, 512, 2, false, false), 512);
  EXPECT_GT(PeakMagnitude(tail), 0.1f);  // the delayed end of the loud block
  const MasteringEngine::State before = engine.Inspect();
  ASSERT_GT(before.envelope2, 0.0);
  std::vector<float> silence(2 * 512, 0.0f);
  ASSERT_EQ(engine.ProcessStereo(silence.data(), silence.data() + 1, 512, 2, false, false), 512);
  double e1 = before.envelope1;
  double e2 = before.envelope2;
  for (int i = 0; i < 1024; ++i) {
    e1 = e1 * (1.0 - 0.0001841764560172);
    e2 = e2 * (1.0 - 0.0001841764560172);
  }
  EXPECT_EQ(engine.Inspect().envelope1, e1);
  EXPECT_EQ(engine.Inspect().envelope2, e2);
  EXPECT_EQ(PeakMagnitude(silence), 0.0f);

  // A block far beyond the first allocations grows the buffers and is
  // returned whole.
  std::vector<float> big = Sine(100000, 440.0, 0.5, kRate);
  EXPECT_EQ(engine.ProcessStereo(big.data(), big.data() + 1, 100000, 2, false, false), 100000);
  EXPECT_TRUE(testing::AllFinite(big));
}

TEST(OrvaneSoft, OutputIsDelayedByTheResamplers) {
  MasteringEngine engine;
  engine.SetValue(kKnee, kKneeSoft);
  engine.SetValue(kThreshold, 0);  // no compression, make-up 1
  Connect(engine, 44100.0f);
  const std::int32_t delay = engine.Inspect().resamplerDelay;
  EXPECT_EQ(delay, 29 + 29);  // 59 taps up, 117 down at 44.1 kHz

  std::vector<float> impulse(2 * 1024, 0.0f);
  impulse[2 * 100] = 0.05f;
  impulse[2 * 100 + 1] = -0.05f;
  const std::vector<float> out = RunStereo(engine, impulse, 1024);
  std::size_t peak = 0;
  for (std::size_t i = 0; i < 1024; ++i) {
    if (std::fabs(out[2 * i]) > std::fabs(out[2 * peak])) peak = i;
  }
  EXPECT_EQ(peak, 100u + static_cast<std::size_t>(delay));
  EXPECT_NEAR(out[2 * peak], 0.05f, 0.0025f);
  EXPECT_EQ(out[2 * peak + 1], -out[2 * peak]);
  // Nothing arrives before the first taps reach the impulse.
  EXPECT_EQ(PeakMagnitude(out, 0, 2 * 100), 0.0f);

  // The response over frequency is checked against numpy by
  // orvane_resampler_response.py.
}

TEST(OrvaneSoft, BlockSizeDoesNotChangeTheOutput) {
  const std::vector<float> in = Programme(20000);
  std::vector<std::vector<float>> outputs;
  for (const std::size_t block : {4096u, 512u, 37u, 1u}) {
    MasteringEngine engine;
    engine.SetValue(kKnee, kKneeSoft);
    engine.SetValue(kRelease, 5);
    engine.SetValue(kThreshold, -1200);
    engine.SetValue(kCeiling, -100);
    engine.SetValue(kDither, kDitherOn);
    Connect(engine, 44100.0f);
    outputs.push_back(RunStereo(engine, in, block));
  }
  for (std::size_t k = 1; k < outputs.size(); ++k) {
    ASSERT_EQ(outputs[k].size(), outputs[0].size());
    for (std::size_t i = 0; i < outputs[0].size(); ++i) ASSERT_EQ(outputs[k][i], outputs[0][i]) << k << " " << i;
  }
  // The programme was compressed: the bursts come out well below their level.
  EXPECT_LE(PeakMagnitude(outputs[0]), static_cast<float>(maths::pow(10.0, -100 * 0.0005)) + 1.6e-5f);
}

TEST(OrvaneSoft, MonoIsTheLeftChannelOfAnEvenStereoStream) {
  for (const std::int32_t knee : {kKneeHard, kKneeSoft}) {
    SCOPED_TRACE(knee);
    const std::vector<float> stereo = Sine(6000, 900.0, 1.3, kRate);
    std::vector<float> mono(6000);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = stereo[2 * i];

    MasteringEngine a;
    MasteringEngine b;
    for (MasteringEngine* e : {&a, &b}) {
      e->SetValue(kKnee, knee);
      e->SetValue(kRelease, 20);
      e->SetValue(kThreshold, -900);
      e->SetValue(kDither, kDitherOn);
    }
    Connect(a, 44100.0f, 2);
    Connect(b, 44100.0f, 1);
    const std::vector<float> left = RunStereo(a, stereo, 700);
    InBlocks(mono, 1, 700, [&](float* p, std::int32_t n, bool first) {
      EXPECT_EQ(b.ProcessMono(p, n, first, false), n);
    });
    for (std::size_t i = 0; i < mono.size(); ++i) ASSERT_EQ(mono[i], left[2 * i]) << i;
  }
}

TEST(OrvaneSoft, ANewRateRebuildsTheResamplers) {
  const std::vector<float> in = Programme(9000);
  MasteringEngine moved;
  moved.SetValue(kKnee, kKneeSoft);
  Connect(moved, 44100.0f);
  RunStereo(moved, in, 1024);
  moved.SetFormat(48000.0f, 2);
  moved.Restart();
  ASSERT_TRUE(moved.Start());
  const std::vector<float> after = RunStereo(moved, in, 1024);

  MasteringEngine fresh;
  fresh.SetValue(kKnee, kKneeSoft);
  Connect(fresh, 48000.0f);
  const std::vector<float> expected = RunStereo(fresh, in, 1024);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(after[i], expected[i]) << i;

  // Released resamplers come back at the next block, with or without reset.
  moved.ReleaseBuffers();
  EXPECT_FALSE(moved.Inspect().ready);
  std::vector<float> block = Sine(256, 440.0, 0.2, kRate);
  EXPECT_EQ(moved.ProcessStereo(block.data(), block.data() + 1, 256, 2, false, false), 256);
  EXPECT_TRUE(moved.Inspect().ready);
  EXPECT_TRUE(testing::AllFinite(block));
}

TEST(PolyphaseResamplerTest, TablesFollowTheRatesAndTheirRatio) {
  const double fc = 0.48 * 44100.0 - 205.0 * 0.4341463414634;
  PolyphaseResampler up, down, odd;
  ASSERT_TRUE(up.Configure(44100.0, 88200.0, fc, 205.0));
  ASSERT_TRUE(down.Configure(88200.0, 44100.0, fc, 205.0));
  EXPECT_EQ((std::array{up.Taps(), up.UpFactor(), up.DownFactor()}), (std::array{59, 2, 1}));
  EXPECT_EQ((std::array{down.Taps(), down.UpFactor(), down.DownFactor()}), (std::array{117, 1, 2}));
  // Phase 0 peaks at its centre tap; phase 1 is the curve half a sample on.
  EXPECT_FLOAT_EQ(up.Coefficient(0, 29), static_cast<float>(2.0 * fc / 44100.0));
  EXPECT_EQ(up.Coefficient(0, 28), up.Coefficient(0, 30));
  EXPECT_EQ(up.Coefficient(1, 29), up.Coefficient(1, 30));
  // Every call consumes all its input: 2 outputs per input up, 1 per 2 down.
  std::vector<float> in(101, 0.25f), out(400);
  EXPECT_EQ(up.Run(out.data(), 1, in.data(), 1, 101), 202);
  EXPECT_EQ(down.Run(out.data(), 1, in.data(), 1, 101), 51);
  EXPECT_FALSE(odd.Configure(0.0, 88200.0, fc, 205.0));
  EXPECT_EQ(odd.Run(out.data(), 1, in.data(), 1, 10), 0);
  ASSERT_TRUE(up.Configure(48000.0, 96000.0, 0.48 * 48000.0 - 89.0, 205.0));
  EXPECT_EQ(up.Taps(), 64);
}

// The resampler as plainly written: one sample at a time into a history of
// 2048 floats that moves its last N - 1 samples to the front when full, and
// each output summed in double from the first tap to the last.
class PlainResampler {
 public:
  explicit PlainResampler(const PolyphaseResampler& r)
      : taps_(r.Taps()), up_(r.UpFactor()), down_(r.DownFactor()), history_(2048, 0.0f) {
    for (std::int32_t j = 0; j < up_; ++j) {
      for (std::int32_t i = 0; i < taps_; ++i) table_.push_back(r.Coefficient(j, i));
    }
  }
  std::vector<float> Run(const std::vector<float>& in) {
    std::vector<float> out;
    std::int32_t j = 0;
    std::int64_t base = 0;
    std::int64_t last = -1;
    std::size_t next = 0;
    for (;;) {
      const std::int64_t needed = static_cast<std::int64_t>(down_) * j / up_ + base;
      while (last < needed) {
        if (next == in.size()) return out;
        if (++write_ == 2048) {
          std::copy(history_.end() - (taps_ - 1), history_.end(), history_.begin());
          write_ = taps_ - 1;
        }
        history_[static_cast<std::size_t>(write_)] = in[next++];
        ++last;
      }
      double sum = 0.0;
      const std::size_t read = static_cast<std::size_t>(write_ - (taps_ - 1));
      for (std::int32_t i = 0; i < taps_; ++i) {
        sum += static_cast<double>(history_[read + i]) *
               static_cast<double>(table_[static_cast<std::size_t>(j * taps_ + i)]);
      }
      out.push_back(static_cast<float>(sum));
      if (++j == up_) {
        j = 0;
        base += down_;
      }
    }
  }

 private:
  std::int32_t taps_, up_, down_;
  std::vector<float> table_;
  std::vector<float> history_;
  std::int32_t write_ = 2047;
};

using maths_test::OnlyLanes;
using maths_test::Widths;

TEST(PolyphaseResamplerTest, BatchedOutputsAreThePlainSumsBitForBit) {
  // Up and down at 44.1 and at 48 kHz, where the upsampler's 64 taps are
  // whole blocks of eight, and at 96 kHz, where the downsampler's taps are
  // even in number (254); in each lane width.
  const std::vector<int> widths = Widths();
  for (std::size_t each = 0; each < 6 * widths.size(); ++each) {
    const int run = static_cast<int>(each % 6);
    const OnlyLanes lanes(widths[each / 6]);
    const double rate = run < 2 ? 44100.0 : run < 4 ? 48000.0 : 96000.0;
    const bool upward = run % 2 == 0;
    SCOPED_TRACE(::testing::Message()
                 << rate << " " << upward << ", " << widths[each / 6] << " lanes");
    const double fc = 0.48 * rate - 205.0 * 0.4341463414634;
    const double from = upward ? rate : 2 * rate;
    const double to = upward ? 2 * from : from / 2;
    PolyphaseResampler single, left, right;
    for (PolyphaseResampler* r : {&single, &left, &right}) ASSERT_TRUE(r->Configure(from, to, fc, 205.0));
    if (run == 5) {
      ASSERT_EQ(single.Taps() % 2, 0);
    }
    PlainResampler plainLeft(single), plainRight(single);
    // Two different signals, in calls of uneven sizes that carry the
    // history across its wrap-around many times; the single resampler and
    // the lockstep pair must both give the plain sums. The single one reads
    // its input every first, second or third float in turn, as from a mono,
    // stereo or wider stream.
    std::vector<float> a = Sine(20000, 3000.0, 0.9, from, 1);
    for (std::size_t i = 0; i < a.size(); i += 13) a[i] = -a[i] * 1.3f;
    const std::vector<float> b = Sine(20000, 9876.5, 0.3, from, 1, 1.0);
    std::size_t at = 0;
    std::int32_t size = 5;
    std::ptrdiff_t stride = 1;
    while (at < a.size()) {
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), a.size() - at);
      const auto first = static_cast<std::ptrdiff_t>(at);
      const auto last = static_cast<std::ptrdiff_t>(at + n);
      const std::vector<float> pa(a.begin() + first, a.begin() + last);
      std::vector<float> pb(b.begin() + first, b.begin() + last);
      const auto count = static_cast<std::int32_t>(n);
      std::vector<float> out(2 * n + 2), outL(2 * n + 2), outR(2 * n + 2);
      std::vector<float> strided(n * static_cast<std::size_t>(stride), 7.0f);
      for (std::size_t k = 0; k < n; ++k) strided[k * static_cast<std::size_t>(stride)] = pa[k];
      const std::int32_t written = single.Run(out.data(), 1, strided.data(), stride, count);
      const std::int32_t pair = PolyphaseResampler::RunPair(left, right, outL.data(), outR.data(), 1,
                                                            pa.data(), pb.data(), 1, count);
      const std::vector<float> expected = plainLeft.Run(pa);
      const std::vector<float> expectedRight = plainRight.Run(pb);
      ASSERT_EQ(static_cast<std::size_t>(written), expected.size()) << at;
      ASSERT_EQ(pair, written);
      for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(out[k], expected[k]) << at << " " << k;
        ASSERT_EQ(outL[k], expected[k]) << at << " " << k;
        ASSERT_EQ(outR[k], expectedRight[k]) << at << " " << k;
      }
      at += n;
      size = size * 7 % 3001 + 1;
      stride = stride % 3 + 1;
    }
  }
}

// The batches of outputs end wherever a call or the history's end leaves
// them: every alignment of the last whole batch against the end of the
// history, at a rate where the taps are whole blocks of eight, gives the
// plain sums (and reads nothing past the history).
TEST(PolyphaseResamplerTest, EveryBatchAlignmentAtTheHistorysEndGivesThePlainSums) {
  const double fc = 0.48 * 48000.0 - 205.0 * 0.4341463414634;
  const std::vector<float> in = Sine(2200, 5000.0, 0.8, 48000.0, 1);
  const std::vector<int> widths = Widths();
  for (std::size_t each = 0; each < 16 * widths.size(); ++each) {
    const std::size_t lead = each % 16 + 1;
    const OnlyLanes lanes(widths[each / 16]);
    SCOPED_TRACE(::testing::Message() << lead << ", " << widths[each / 16] << " lanes");
    PolyphaseResampler left, right;
    ASSERT_TRUE(left.Configure(48000.0, 96000.0, fc, 205.0));
    ASSERT_TRUE(right.Configure(48000.0, 96000.0, fc, 205.0));
    ASSERT_EQ(left.Taps() % 8, 0);
    PlainResampler plain(left);
    const std::vector<float> expected = plain.Run(in);
    std::vector<float> outL(2 * in.size()), outR(2 * in.size());
    const auto first = static_cast<std::int32_t>(lead);
    const auto rest = static_cast<std::int32_t>(in.size() - lead);
    std::int32_t written = PolyphaseResampler::RunPair(left, right, outL.data(), outR.data(), 1,
                                                       in.data(), in.data(), 1, first);
    written +=
        PolyphaseResampler::RunPair(left, right, outL.data() + written, outR.data() + written, 1,
                                    in.data() + lead, in.data() + lead, 1, rest);
    ASSERT_EQ(static_cast<std::size_t>(written), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(outL[k], expected[k]) << k;
      ASSERT_EQ(outR[k], expected[k]) << k;
    }
  }
}

}  // namespace
}  // namespace velmora::orvane
