/*
 * Checks EqEngine against PlainChain, a reference written straight from the filter equations: each
 * Update redesigns two channels of eight PlainSection biquads, and Process runs each band over a
 * whole channel buffer before the next band starts. The first test gives both the same random
 * field blocks and signals of varied lengths and demands identical bits, with filter state carried
 * across settings changes. The other tests check measured gains from GainAt, shelf corners,
 * skipped bands, the flushing of tiny state to zero, non-finite input, designs at half the sample
 * rate and clip reporting.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "effects/mirellon/eq_engine.h"
#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_fields.h"
#include "maths/maths.h"

namespace velmora::mirellon {
namespace {

using Block = std::array<std::int32_t, kFieldCount>;

// Takes the first program's values, each held by Descriptor().Clamp to its field's limits, so a
// program value outside a field's range arrives already clamped.
Block DefaultBlock() {
  Block block{};
  const auto program = Descriptor().programs[0].values;
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = Descriptor().Clamp(i, program[i]);
  return block;
}

// ---------------------------------------------------------------------------
// The chain in its plain order: every band runs over the whole block before
// the next starts, one channel after the other, each section written out
// from the equations as they stand.

struct PlainSection {
  int mode = kPeak;
  // These start as a pass-through. When Design returns early for a gain of 1 it leaves the
  // previous coefficients in place. Process never runs a section whose gain is 1, so that older
  // design is not used.
  double a1 = 0, a2 = 0, b0 = 1, b1 = 0, b2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  // Used only by the high shelf: its output is scaled by the band gain after filtering.
  double post = 1.0;

  // Designs a peaking section from a centre frequency, a width in octaves, the sample rate and a
  // linear gain. Both shelves become peaks centred at 20 Hz, wide enough to reach past their
  // corner. A low shelf at 100 Hz gets log2(5) + 3 ≈ 5.32 octaves. A high shelf is designed as the
  // inverse cut and then lifted by post. For +12 dB (g ≈ 4), the design gain is 0.25 and post is
  // 4, so the lows end near unity and the highs at g.
  void Design(double f, double bw, double fs, double g) {
    post = 1.0;
    if (mode == kLowShelf) {
      bw = maths::log2(f / 20.0) + 3.0;
      f = 20.0;
    }
    if (mode == kHighShelf) {
      bw = maths::log2(f / 20.0) + 6.0;
      f = 20.0;
      post = g;
      g = 1.0 / g;
    }
    // The same as 2πf/fs. At 1000 Hz and 44100 Hz this gives w0 ≈ 0.1425.
    const double w0 = std::numbers::pi * f / (fs * 0.5);
    if (g == 1.0) return;
    const double a = std::sqrt(g);
    const double alpha =
        maths::sin(w0) * maths::sinh(std::numbers::ln2 / 2.0 * bw * w0 / maths::sin(w0));
    // Every coefficient is divided by a0 = 1 + alpha/a, so the recurrence runs with a0 taken as 1.
    // For a peak, b1 and a1 come out equal.
    const double n = 1.0 + alpha / a;
    b0 = (1.0 + alpha * a) / n;
    b1 = -2.0 * maths::cos(w0) / n;
    b2 = (1.0 - alpha * a) / n;
    a1 = -2.0 * maths::cos(w0) / n;
    a2 = (1.0 - alpha / a) / n;
  }

  // Filters the buffer in place. The order of the terms in the sum matters: floating-point
  // addition is not associative, and the bit-for-bit test needs this exact order.
  void Run(std::vector<double>& buffer) {
    for (double& v : buffer) {
      const double x = v;
      const double y = b0 * x + b2 * x2 + b1 * x1 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      // post scales only what is written out. The stored y1 keeps the unscaled response.
      v = mode == kHighShelf ? y * post : y;
    }
    // Runs once per call, not per sample. State strictly inside ±2^-32 becomes exact zero, so a
    // decaying tail ends in zeros rather than lingering values.
    for (double* s : {&x1, &x2, &y1, &y2}) {
      if (*s > -2.3283064365386963e-10 && *s < 2.3283064365386963e-10) *s = 0.0;
    }
  }
};

// Bands 0 to 5 are peaks, band 6 the low shelf and band 7 the high shelf. Each of the two channels
// has its own sections.
class PlainChain {
 public:
  PlainChain() {
    for (auto& channel : sections_) {
      channel[6].mode = kLowShelf;
      channel[7].mode = kHighShelf;
    }
  }

  void Update(const Block& p, double fs) {
    // Field values are tenths of a dB: 10^(v/200). For example, 60 gives 10^0.3 ≈ 1.995 (+6 dB),
    // and -960 or less gives silence.
    auto level = [](double v) { return v <= -960.0 ? 0.0 : maths::pow(10.0, v * 0.005); };
    inGain_ = p[kInputGain] < -959 ? 0.0 : level(p[kInputGain]);
    outGain_ = p[kOutputGain] < -959 ? 0.0 : level(p[kOutputGain]);
    bypass_ = p[kBypass] != 0;
    const int gains[8] = {kBand1Gain, kBand2Gain, kBand3Gain,   kBand4Gain,
                          kBand5Gain, kBand6Gain, kLowShelfGain, kHighShelfGain};
    const int ranges[8] = {kBand1Range, kBand2Range, kBand3Range,   kBand4Range,
                           kBand5Range, kBand6Range, kLowShelfRange, kHighShelfRange};
    const int ons[8] = {kBand1On, kBand2On, kBand3On,   kBand4On,
                        kBand5On, kBand6On, kLowShelfOn, kHighShelfOn};
    for (int b = 0; b < 8; ++b) {
      const int r = p[ranges[b]];
      // Range 0 to 3 scales the slider by a quarter up to the whole. A slider of 240 gives +6,
      // +12, +18 or +24 dB. Any other range value counts as 1.
      const double factor = r == 0 ? 0.25 : r == 1 ? 0.5 : r == 2 ? 0.75 : 1.0;
      gain_[b] = level(p[gains[b]] * factor);
      // A gain of exactly 1 makes both Design and Process skip the band.
      if (p[ons[b]] == 0) gain_[b] = 1.0;
      double f = 0, bw = 0;
      if (b < 6) {
        // Band k's frequency and width fields are read at kBand1Freq + k and kBand1Width + k. The
        // width is in tenths of an octave, so 10 is one octave.
        f = p[kBand1Freq + b];
        bw = p[kBand1Width + b] * 0.1;
      } else if (b == 6) {
        // The low shelf reads Hz with scale 1 and tenths otherwise, so 1000 at scale 0 is 100 Hz.
        // The high shelf is the other way round: 2000 at scale 1 is 200 Hz. Shelves leave bw at 0
        // because Design derives their width.
        f = p[kLowShelfFreqScale] == 1 ? p[kLowShelfFreq] : p[kLowShelfFreq] * 0.1;
      } else {
        f = p[kHighShelfFreqScale] == 1 ? p[kHighShelfFreq] * 0.1 : p[kHighShelfFreq];
      }
      sections_[0][b].Design(f, bw, fs, gain_[b]);
      sections_[1][b].Design(f, bw, fs, gain_[b]);
    }
  }

  // Interleaved samples. Bypass leaves them untouched. The input gain is applied in float before
  // channels are split, and each channel is filtered in double, then rounded back to float.
  void Process(std::vector<float>& samples, std::size_t channels) {
    if (bypass_) return;
    if (inGain_ != 1.0) {
      for (float& s : samples) s *= static_cast<float>(inGain_);
    }
    const std::size_t frames = samples.size() / channels;
    for (std::size_t c = 0; c < channels; ++c) {
      std::vector<double> buffer(frames);
      for (std::size_t i = 0; i < frames; ++i) buffer[i] = samples[i * channels + c];
      for (int b = 0; b < 8; ++b) {
        if (gain_[b] != 1.0) sections_[c][b].Run(buffer);
      }
      for (std::size_t i = 0; i < frames; ++i) {
        samples[i * channels + c] = static_cast<float>(buffer[i]);
      }
    }
    if (outGain_ != 1.0) {
      for (float& s : samples) s *= static_cast<float>(outGain_);
    }
  }

 private:
  std::array<std::array<PlainSection, 8>, 2> sections_{};
  std::array<double, 8> gain_{};
  double inGain_ = 1, outGain_ = 1;
  bool bypass_ = false;
};

// Each field is drawn uniformly within its descriptor limits. Bypass is forced off so that the
// chain actually runs, and each on switch is set in about four of five draws.
Block RandomBlock(std::mt19937& rng) {
  Block block{};
  for (std::size_t i = 0; i < block.size(); ++i) {
    const FieldSpec& f = Descriptor().fields[i];
    block[i] = std::uniform_int_distribution<std::int32_t>(f.minimum, f.maximum)(rng);
  }
  block[kBypass] = 0;
  // Most bands on, so that every pairing of neighbouring bands occurs.
  for (int b = kBand1On; b <= kHighShelfOn; ++b) block[b] = rng() % 5 != 0;
  return block;
}

std::vector<float> RandomSignal(std::mt19937& rng, std::size_t count, float level) {
  std::uniform_real_distribution<float> d(-level, level);
  std::vector<float> v(count);
  for (float& x : v) x = d(rng);
  return v;
}

// Compares the stored bits, so -0 and +0 differ and a NaN matches an identical NaN, unlike ==.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// ---------------------------------------------------------------------------

TEST(EqChain, MatchesThePlainOrderBitForBit) {
  std::mt19937 rng(7);
  const double rates[] = {44100, 48000, 96000};
  const std::uint32_t sizes[] = {1, 2, 3, 17, 511, 512, 513, 1025, 4096, 777};
  for (int round = 0; round < 24; ++round) {
    // round % 3 picks both the channel count and the rate, so mono rounds always run at 44100 Hz.
    const std::size_t channels = round % 3 == 0 ? 1 : 2;
    const double fs = rates[round % 3];
    EqEngine engine;
    PlainChain plain;
    for (int blockIndex = 0; blockIndex < 8; ++blockIndex) {
      // New settings on most blocks: the state must carry over the change.
      if (blockIndex % 3 != 2) {
        const Block block = RandomBlock(rng);
        engine.UpdateCoefficients(block.data(), fs);
        plain.Update(block, fs);
      }
      const std::uint32_t frames = sizes[(round + blockIndex) % 10];
      const std::vector<float> in = RandomSignal(rng, frames * channels, 0.7f);
      std::vector<float> expected = in;
      plain.Process(expected, channels);
      std::vector<float> inPlace = in;
      // The engine is given the same pointer for input and output, so it works in place.
      engine.ProcessBlock(inPlace.data(), inPlace.data(), frames,
                          static_cast<std::uint32_t>(channels));
      ASSERT_TRUE(SameBits(inPlace, expected))
          << "round " << round << " block " << blockIndex << " frames " << frames;
    }
  }
}

TEST(EqChain, DefaultSettingsAndBypassAreTransparent) {
  std::mt19937 rng(3);
  EqEngine engine;
  const Block defaults = DefaultBlock();
  engine.UpdateCoefficients(defaults.data(), 44100);
  EXPECT_EQ(engine.InputGain(), 1.0);
  EXPECT_EQ(engine.OutputGain(), 1.0);
  for (int b = 0; b < kBandCount; ++b) EXPECT_EQ(engine.Band(b).gain, 1.0) << b;
  const std::vector<float> in = RandomSignal(rng, 2 * 3000, 1.5f);
  std::vector<float> out(in.size());
  engine.ProcessBlock(in.data(), out.data(), 3000, 2);
  EXPECT_TRUE(SameBits(out, in));

  Block bypassed = RandomBlock(rng);
  bypassed[kBypass] = 1;
  engine.UpdateCoefficients(bypassed.data(), 44100);
  // The return value is the clip report.
  EXPECT_FALSE(engine.ProcessBlock(in.data(), out.data(), 3000, 2));  // no clip report either
  EXPECT_TRUE(SameBits(out, in));
}

// The steady-state gain of a sine through the engine, in dB.
double GainAt(const Block& block, double frequency, double fs = 44100) {
  // Measures one second of a 0.01-amplitude sine. Only the second half is measured, so the
  // filter's start-up transient is left out. The reference energy is recomputed in double from the
  // formula, not read back from the float input.
  EqEngine engine;
  engine.UpdateCoefficients(block.data(), fs);
  const std::size_t frames = static_cast<std::size_t>(fs);
  std::vector<float> signal(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    signal[i] = static_cast<float>(0.01 * std::sin(2 * std::numbers::pi * frequency *
                                                   static_cast<double>(i) / fs));
  }
  engine.ProcessBlock(signal.data(), signal.data(), static_cast<std::uint32_t>(frames), 1);
  double in = 0, out = 0;
  for (std::size_t i = frames / 2; i < frames; ++i) {
    const double x =
        0.01 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / fs);
    in += x * x;
    out += double{signal[i]} * signal[i];
  }
  return 10 * std::log10(out / in);
}

TEST(EqBands, RangeFactorsScaleTheSliderSpan) {
  Block block = DefaultBlock();
  // With the range factors 0.25, 0.5, 0.75 and 1, the slider value 240 becomes 60, 120, 180 or 240
  // tenths of a dB.
  block[kBand4Gain] = 240;  // band 4 sits at 1000 Hz
  const double expected[4] = {6, 12, 18, 24};
  for (int range = 0; range < 4; ++range) {
    block[kBand4Range] = range;
    EXPECT_NEAR(GainAt(block, 1000), expected[range], 0.05) << range;
  }
  block[kBand4Gain] = -180;
  block[kBand4Range] = 0;
  // -180 at range 0 is -45 tenths, that is -4.5 dB.
  EXPECT_NEAR(GainAt(block, 1000), -4.5, 0.05);
  EXPECT_NEAR(GainAt(block, 10000), 0.0, 0.1);  // far from the band

  EqEngine engine;
  block[kBand4Gain] = 240;
  engine.UpdateCoefficients(block.data(), 44100);
  // 240 × 0.25 = 60, so the exact value of level(60) is expected.
  EXPECT_EQ(engine.Band(3).gain, maths::pow(10.0, 60 * 0.005));
  EXPECT_EQ(engine.Band(3).width, 1.0);
  EXPECT_EQ(engine.Band(3).frequency, 1000.0);
}

TEST(EqBands, ShelfCornersFollowTheirScaleSwitches) {
  EqEngine engine;
  Block block = DefaultBlock();
  block[kLowShelfFreq] = 1000;
  block[kHighShelfFreq] = 10000;
  block[kLowShelfFreqScale] = 0;
  block[kHighShelfFreqScale] = 0;
  engine.UpdateCoefficients(block.data(), 44100);
  // The low shelf's 1000 at scale 0 is read in tenths; the high shelf's 10000 at scale 0 is read
  // in Hz.
  EXPECT_EQ(engine.Band(6).frequency, 100.0);
  EXPECT_EQ(engine.Band(7).frequency, 10000.0);
  block[kLowShelfFreqScale] = 1;
  block[kHighShelfFreqScale] = 1;
  engine.UpdateCoefficients(block.data(), 44100);
  EXPECT_EQ(engine.Band(6).frequency, 1000.0);
  EXPECT_EQ(engine.Band(7).frequency, 1000.0);
  // The default program's clamped 2000 with scale 1 is a 200 Hz corner.
  const Block defaults = DefaultBlock();
  engine.UpdateCoefficients(defaults.data(), 44100);
  EXPECT_EQ(engine.Band(7).frequency, 200.0);
  EXPECT_EQ(engine.Band(6).frequency, 300.0);
}

TEST(EqBands, ShelvesLiftOneEndAndLeaveTheOther) {
  Block high = DefaultBlock();
  high[kHighShelfGain] = 240;
  high[kHighShelfRange] = 1;  // +12 dB
  high[kHighShelfFreqScale] = 0;
  high[kHighShelfFreq] = 2000;
  EXPECT_NEAR(GainAt(high, 15000), 12.0, 0.3);
  EXPECT_NEAR(GainAt(high, 20), 0.0, 0.3);
  EqEngine engine;
  engine.UpdateCoefficients(high.data(), 44100);
  // The high shelf stores the inverse gain for its design and the band gain as postGain, as
  // PlainSection does.
  const BiquadSection& shelf = engine.Section(7, 0);
  EXPECT_EQ(shelf.postGain, engine.Band(7).gain);
  EXPECT_EQ(shelf.designGain, 1.0 / engine.Band(7).gain);

  Block low = DefaultBlock();
  low[kLowShelfGain] = -240;
  low[kLowShelfRange] = 1;  // -12 dB, a peak at 20 Hz reaching up to the corner
  low[kLowShelfFreqScale] = 0;
  low[kLowShelfFreq] = 1000;  // 100 Hz
  EXPECT_NEAR(GainAt(low, 20), -12.0, 0.3);
  EXPECT_NEAR(GainAt(low, 10000), 0.0, 0.3);
}

// A band whose switch is on but whose slider is 0, or whose switch is off,
// is not run: its state stays as it was and resumes from there.
TEST(EqBands, SkippedBandsKeepTheirState) {
  std::mt19937 rng(5);
  EqEngine engine;
  Block block = DefaultBlock();
  block[kBand2Gain] = 100;
  engine.UpdateCoefficients(block.data(), 44100);
  std::vector<float> signal = RandomSignal(rng, 2 * 300, 0.5f);
  engine.ProcessBlock(signal.data(), signal.data(), 300, 2);
  // A band-1 slider at 0 gives a gain of 1, so the band never ran and its x1 is still 0.
  EXPECT_EQ(engine.Section(0, 0).x1, 0.0);  // band 1: slider at 0
  EXPECT_NE(engine.Section(1, 0).x1, 0.0);
  EXPECT_NE(engine.Section(1, 1).y1, 0.0);
  const BiquadSection frozen = engine.Section(1, 1);

  block[kBand2On] = 0;
  engine.UpdateCoefficients(block.data(), 44100);
  signal = RandomSignal(rng, 2 * 300, 0.5f);
  const std::vector<float> untouched = signal;
  engine.ProcessBlock(signal.data(), signal.data(), 300, 2);
  // With band 1 at 0 and band 2 switched off, every gain is 1, so the signal passes unchanged.
  EXPECT_TRUE(SameBits(signal, untouched));
  EXPECT_EQ(engine.Section(1, 1).x1, frozen.x1);
  EXPECT_EQ(engine.Section(1, 1).y2, frozen.y2);
}

// A coefficient change keeps every section's memory: the block after the
// change differs from what a fresh engine with the new settings makes.
TEST(EqBands, StateSurvivesACoefficientChange) {
  std::mt19937 rng(9);
  Block block = DefaultBlock();
  block[kBand3Gain] = 200;
  EqEngine engine, fresh;
  engine.UpdateCoefficients(block.data(), 44100);
  std::vector<float> first = RandomSignal(rng, 400, 0.5f);
  engine.ProcessBlock(first.data(), first.data(), 400, 1);
  const double y1 = engine.Section(2, 0).y1;

  block[kBand3Gain] = -150;
  engine.UpdateCoefficients(block.data(), 44100);
  fresh.UpdateCoefficients(block.data(), 44100);
  // UpdateCoefficients redesigns the section but leaves its memory alone.
  EXPECT_EQ(engine.Section(2, 0).y1, y1);
  const std::vector<float> second = RandomSignal(rng, 400, 0.5f);
  std::vector<float> carried = second, restarted = second;
  engine.ProcessBlock(carried.data(), carried.data(), 400, 1);
  fresh.ProcessBlock(restarted.data(), restarted.data(), 400, 1);
  EXPECT_NE(carried[0], restarted[0]);
}

TEST(EqBands, DecayingStateEndsAsExactZeros) {
  EqEngine engine;
  Block block = DefaultBlock();
  for (int b = 0; b < 6; ++b) block[kBand1Gain + b] = 200;
  block[kLowShelfGain] = 150;
  block[kHighShelfGain] = -150;
  engine.UpdateCoefficients(block.data(), 44100);
  std::vector<float> signal(2 * 4096, 0.0f);
  // An impulse on both channels in the first frame, followed by 200 silent blocks of 4096 frames,
  // about 18.6 s at 44.1 kHz.
  signal[0] = signal[1] = 1.0f;
  engine.ProcessBlock(signal.data(), signal.data(), 4096, 2);
  // After every block each state value is either exactly 0 or at least 2^-32.
  for (int i = 0; i < 200; ++i) {
    std::fill(signal.begin(), signal.end(), 0.0f);
    engine.ProcessBlock(signal.data(), signal.data(), 4096, 2);
    for (int b = 0; b < kBandCount; ++b) {
      for (int c = 0; c < 2; ++c) {
        const BiquadSection& s = engine.Section(b, c);
        for (double v : {s.x1, s.x2, s.y1, s.y2}) {
          // The flush runs at the end of each block, so this holds after every ProcessBlock call.
          ASSERT_TRUE(v == 0.0 || std::fabs(v) >= 2.3283064365386963e-10) << i << " " << b;
        }
      }
    }
  }
  for (int b = 0; b < kBandCount; ++b) {
    for (int c = 0; c < 2; ++c) {
      const BiquadSection& s = engine.Section(b, c);
      EXPECT_EQ(s.x1, 0.0);
      EXPECT_EQ(s.x2, 0.0);
      EXPECT_EQ(s.y1, 0.0) << b << " " << c;
      EXPECT_EQ(s.y2, 0.0) << b << " " << c;
    }
  }
  for (float v : signal) ASSERT_EQ(v, 0.0f);
}

TEST(EqBands, RunSectionFlushesOnlyBelowTheThreshold) {
  BiquadSection s;  // pass-through until designed
  std::vector<double> buffer = {3e-10, 2e-10};
  // With pass-through coefficients, x and y both end as 2e-10 (x1, y1) and 3e-10 (x2, y2) before
  // the flush.
  RunSection(s, buffer.data(), buffer.size());
  EXPECT_EQ(s.x1, 0.0);    // 2e-10 is below 2^-32
  EXPECT_EQ(s.x2, 3e-10);  // 3e-10 is not
  EXPECT_EQ(s.y1, 0.0);
  EXPECT_EQ(s.y2, 3e-10);
  // Exactly -2^-32 lies on the threshold, not strictly inside it, so it is kept.
  buffer = {-2.3283064365386963e-10};
  RunSection(s, buffer.data(), 1);
  EXPECT_EQ(s.x1, -2.3283064365386963e-10);  // strictly inside only
}

// A value that is not a number upsets only the block it arrives in; the
// sections' memory is cleared at its end instead of holding it for ever.
TEST(EqBands, NonFiniteInputDoesNotPoisonLaterBlocks) {
  std::mt19937 rng(21);
  Block block = DefaultBlock();
  block[kBand1Gain] = 120;
  block[kHighShelfGain] = 60;
  EqEngine engine;
  engine.UpdateCoefficients(block.data(), 44100);
  std::vector<float> bad = RandomSignal(rng, 2 * 64, 0.5f);
  // A NaN in frame 5 of channel 0 and an infinity in frame 16 of channel 1. Only the next block is
  // required to be finite.
  bad[10] = std::numeric_limits<float>::quiet_NaN();
  bad[33] = std::numeric_limits<float>::infinity();
  engine.ProcessBlock(bad.data(), bad.data(), 64, 2);
  std::vector<float> good = RandomSignal(rng, 2 * 64, 0.5f);
  engine.ProcessBlock(good.data(), good.data(), 64, 2);
  for (float v : good) ASSERT_TRUE(std::isfinite(v));
}

// A peak at or just above half the sample rate has no finite design; such a
// section passes its input on rather than filling it with NaN.
TEST(EqBands, PeaksAtHalfTheSampleRateStayFinite) {
  Block block = DefaultBlock();
  // At 32000 Hz, 16000 Hz gives w0 = π and 16001 Hz lies beyond it. There sin(w0) is near zero,
  // and the design divides by it.
  block[kBand6Freq] = 16000;
  block[kBand6Gain] = 200;
  block[kBand5Freq] = 16001;
  block[kBand5Gain] = -200;
  block[kBand4Gain] = 100;  // an ordinary band beside them still works
  EqEngine engine;
  engine.UpdateCoefficients(block.data(), 32000);
  EXPECT_EQ(engine.Section(5, 0).b0, 1.0);
  EXPECT_EQ(engine.Section(5, 1).a2, 0.0);
  // Band 4 at 1000 Hz is designed normally, so its b0 moves off 1.
  EXPECT_NE(engine.Section(3, 0).b0, 1.0);
  std::mt19937 rng(2);
  std::vector<float> signal = RandomSignal(rng, 2 * 1000, 0.5f);
  engine.ProcessBlock(signal.data(), signal.data(), 1000, 2);
  for (float v : signal) ASSERT_TRUE(std::isfinite(v));
  // At 44.1 kHz the same bands are designed as usual.
  engine.UpdateCoefficients(block.data(), 44100);
  EXPECT_NE(engine.Section(5, 0).b1, 0.0);
}

TEST(EqBands, ClipIsTheFirstSampleAboveOneAfterTheOutputGain) {
  EqEngine engine;
  Block block = DefaultBlock();
  engine.UpdateCoefficients(block.data(), 44100);
  std::vector<float> low = {0.5f, -1.5f, 1.0f, -3.0f};
  // -1.5 and -3.0 are not reported, and neither is exactly 1.0. Only a sample above 1.0, such as
  // 1.0001, counts.
  EXPECT_FALSE(engine.ProcessBlock(low.data(), low.data(), 2, 2));
  std::vector<float> high = {0.5f, 1.0001f, 0.0f, 0.0f};
  EXPECT_TRUE(engine.ProcessBlock(high.data(), high.data(), 2, 2));
  // +6 dB of output gain takes 0.6 over the line; -6 dB of input gain brings
  // 1.2 back under it.
  block[kOutputGain] = 60;
  engine.UpdateCoefficients(block.data(), 44100);
  std::vector<float> lifted(1200, 0.0f);
  lifted[1100] = 0.6f;
  // 0.6 × 10^0.3 ≈ 1.197 after the output gain. The 1100 silent frames before it come out as zero.
  EXPECT_TRUE(engine.ProcessBlock(lifted.data(), lifted.data(), 1200, 1));
  EXPECT_GT(lifted[1100], 1.0f);
  block[kOutputGain] = 0;
  block[kInputGain] = -60;
  engine.UpdateCoefficients(block.data(), 44100);
  std::vector<float> lowered = {1.2f, 1.2f};
  EXPECT_FALSE(engine.ProcessBlock(lowered.data(), lowered.data(), 1, 2));
  // The input gain is cast to float before the multiply, so 1.2 × 0.501 ≈ 0.601 is expected to
  // match bit for bit.
  EXPECT_EQ(lowered[0], 1.2f * static_cast<float>(maths::pow(10.0, -0.3)));
}

}  // namespace
}  // namespace velmora::mirellon
