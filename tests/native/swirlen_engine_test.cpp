/*
 * Checks the phaser engine and the band analyser against direct calculations. Helpers copy the
 * first program into a parameter block, start an engine at 44100 Hz with kProcessFirst, and run
 * interleaved float buffers through RunPhaser in fixed-size chunks. The sweep checks step one
 * silent frame at a time and watch Rising() flip between LowerBound() and UpperBound(). With depth
 * 0 the sweep stands still, so the impulse checks compare the DFT and the energy of the response
 * with the closed form of four all-pass stages in a feedback loop. The band checks compare
 * analyser levels with a plain 512-point DFT of the same samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "effects/swirlen/band_analyser.h"
#include "effects/swirlen/phaser_engine.h"
#include "effects/swirlen/swirlen_descriptor.h"
#include "effects/swirlen/swirlen_fields.h"
#include "maths/maths.h"

namespace velmora {
namespace {

using namespace swirlen;
using Block = std::array<std::int32_t, kFieldCount>;
using Complex = std::complex<double>;
// Used only for the expected spectra; the bound checks below use the literal 3.14159265359, as the
// engine's bounds do.
constexpr double kPi = std::numbers::pi;
// Every engine here starts at this rate, and the frame counts in the sweep checks are derived from
// it.
constexpr std::int32_t kSampleRate = 44100;

// Program 0's values fill a block of kFieldCount fields, and each check changes single fields of
// its own copy.
Block DefaultBlock() {
  Block b{};
  std::ranges::copy(Descriptor().programs[0].values, b.begin());
  return b;
}

// Start comes before ApplyPhaserParameters, and the parameters are applied with the kProcessFirst
// mode.
PhaserEngine Started(const Block& block) {
  PhaserEngine engine;
  engine.Start();
  engine.ApplyPhaserParameters(block.data(), kProcessFirst, kSampleRate);
  return engine;
}

// Input is fed in chunks of at most block frames, with the remainder last. For example, 20000
// frames at 1000 make 20 calls, and 90112 frames at 4096 make 22. Input pointers advance by inCh
// samples per frame and output pointers by outCh, so mono-to-stereo works in place of matching
// layouts.
std::vector<float> RunBlocks(PhaserEngine& e, const std::vector<float>& in, bool stereoIn,
                             bool stereoOut, std::uint32_t block = 4096) {
  const std::size_t inCh = stereoIn ? 2 : 1, outCh = stereoOut ? 2 : 1;
  const auto frames = static_cast<std::uint32_t>(in.size() / inCh);
  std::vector<float> out(frames * outCh);
  for (std::uint32_t at = 0; at < frames; at += block) {
    e.RunPhaser(out.data() + at * outCh, in.data() + at * inCh, std::min(block, frames - at),
                stereoIn, stereoOut);
  }
  return out;
}

// The generator is seeded, so two calls with the same seed give identical buffers; the bit-exact
// channel comparisons rely on this.
std::vector<float> Noise(std::size_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  std::vector<float> v(n);
  for (float& x : v) x = value(rng);
  return v;
}

// The buffer must hold at least one frame, since frame 0 is written unconditionally.
std::vector<float> Impulse(std::size_t frames) {
  std::vector<float> v(frames, 0.0f);
  v[0] = 1.0f;
  return v;
}

// Channel 0 is left and 1 is right in an interleaved stereo buffer.
std::vector<float> Channel(const std::vector<float>& v, std::size_t c) {
  std::vector<float> out;
  for (std::size_t i = c; i < v.size(); i += 2) out.push_back(v[i]);
  return out;
}

double Energy(const std::vector<float>& v) {
  double e = 0;
  for (float x : v) e += double{x} * x;
  return e;
}

// Maps the sweep value w to the all-pass coefficient (1 - w) / (1 + w). At 100 Hz, w = 100·π/44100
// ≈ 0.007124, which gives c ≈ 0.98585.
double Coefficient(const PhaserEngine& e) {
  return (1.0 - e.SweepValue()) / (1.0 + e.SweepValue());
}

// Frames until the sweep turns from rising to falling or back.
std::uint64_t FramesUntilTurn(PhaserEngine& e, std::uint64_t limit) {
  // The direction is read before stepping. The result is the 1-based frame on which Rising()
  // flips, or 0 if limit frames pass without a turn. The input is silence, so only the sweep
  // moves.
  const bool rising = e.Rising();
  float in = 0, out = 0;
  for (std::uint64_t n = 1; n <= limit; ++n) {
    e.RunPhaser(&out, &in, 1, false, false);
    if (e.Rising() != rising) return n;
  }
  return 0;
}

TEST(PhaserSweep, BoundsAndTiming) {
  Block b = DefaultBlock();  // 100 Hz, 4.0 octaves
  // kRate is in hundredths of a hertz. At 10 Hz a full cycle is 4410 frames at 44100, so each half
  // is 2205.
  b[kRate] = 1000;           // 10 Hz: a half cycle every 2205 frames
  PhaserEngine fast = Started(b);
  // The lower bound is exactly the frequency times 3.14159265359 over the sample rate. The upper
  // bound is 2^4 times it for 4.0 octaves.
  EXPECT_EQ(fast.LowerBound(), 100 * 3.14159265359 * (1.0 / 44100));
  EXPECT_DOUBLE_EQ(fast.UpperBound() / fast.LowerBound(), 16.0);
  EXPECT_EQ(fast.SweepValue(), fast.LowerBound());
  for (int half = 0; half < 6; ++half) {
    // The turn comes on the first frame at or past a bound.
    const std::uint64_t n = FramesUntilTurn(fast, 10000);
    // One frame of slack allows for rounding in the repeated multiplication by Ratio().
    EXPECT_TRUE(n == 2205 || n == 2206) << "half " << half << ": " << n;
    // At a turn the sweep may overshoot a bound by at most one step of Ratio(); the 1e-12 absorbs
    // floating-point error.
    EXPECT_LE(fast.SweepValue(), fast.UpperBound() * fast.Ratio() * (1 + 1e-12));
    EXPECT_GE(fast.SweepValue(), fast.LowerBound() / fast.Ratio() * (1 - 1e-12));
  }
  // At 0.01 Hz each half cycle is 50 s, which is 2,205,000 frames and well inside the limit. The
  // two calls time the rise and then the fall.
  b[kRate] = 1;  // 0.01 Hz: fifty seconds up, fifty down
  PhaserEngine slow = Started(b);
  EXPECT_NEAR(static_cast<double>(FramesUntilTurn(slow, 3'000'000)), 50.0 * kSampleRate, 2.0);
  EXPECT_NEAR(static_cast<double>(FramesUntilTurn(slow, 3'000'000)), 50.0 * kSampleRate, 2.0);
}

TEST(PhaserSweep, DepthZeroStandsStill) {
  Block b = DefaultBlock();
  b[kDepth] = 0;
  // The same impulse at the start and long after the first died away gives
  // the very same response; with a depth the sweep has moved in between.
  std::vector<float> in(8192 * 11, 0.0f);
  // The impulses are 81920 frames apart, which is ten of the 8192-frame windows compared below.
  in[0] = in[8192 * 10] = 1.0f;
  for (std::int32_t depth : {0, 40}) {
    b[kDepth] = depth;
    PhaserEngine e = Started(b);
    const std::vector<float> out = RunBlocks(e, in, false, false);
    // The first 8192 output frames are compared with the 8192 frames that start at the second
    // impulse, and the comparison requires exact equality.
    const bool same = std::equal(out.begin(), out.begin() + 8192, out.begin() + 8192 * 10);
    EXPECT_EQ(same, depth == 0);
    // At depth 0 the sweep never leaves the lower bound; at 40 (4.0 octaves) it has moved.
    EXPECT_EQ(e.SweepValue() == e.LowerBound(), depth == 0);
  }
}

// Standing still, the response is the dry path plus four all-pass stages
// (c - z^-1) / (1 - c z^-1) in a loop whose feedback comes one sample late.
TEST(PhaserImpulse, MatchesTheAllPassLoopForEverySign) {
  // Levels are in tenths of a dB, with -600 meaning silence, and feedback is a percentage. The
  // last three members are the invert switches.
  struct Case {
    std::int32_t dry, wet, gain, feedback, frequency, x10, dryInv, wetInv, fbInv;
  };
  const Case cases[] = {
      {-10, -60, 0, 60, 100, 0, 0, 1, 1},  {0, 0, 0, 0, 300, 0, 0, 0, 0},
      {-30, -20, 60, 80, 150, 1, 1, 0, 0}, {-600, 0, -200, 45, 500, 1, 0, 0, 1},
      {-600, 0, 0, 99, 500, 1, 1, 1, 1},
  };
  // Converts tenths of a dB to amplitude as 10^(v/200). For example, -60 gives 10^-0.3 ≈ 0.501;
  // -600 gives 0; an inverted level is negated.
  auto level = [](std::int32_t v, bool inverted) {
    return (v > -600 ? maths::pow(10.0, v * 0.005) : 0.0) * (inverted ? -1 : 1);
  };
  for (const Case& k : cases) {
    Block b = DefaultBlock();
    b[kDry] = k.dry, b[kWet] = k.wet, b[kGain] = k.gain, b[kFeedback] = k.feedback;
    b[kFrequency] = k.frequency, b[kFrequencyX10] = k.x10, b[kDepth] = 0;
    b[kDryInvert] = k.dryInv, b[kWetInvert] = k.wetInv, b[kFeedbackInvert] = k.fbInv;
    PhaserEngine e = Started(b);
    // The gain scales both the dry and the wet path, but not the feedback amount.
    const double c = Coefficient(e), g = maths::pow(10.0, k.gain * 0.005);
    const double dry = level(k.dry, k.dryInv) * g, wet = level(k.wet, k.wetInv) * g;
    // For example, feedback 45 with its invert on gives a loop gain of -0.45.
    const double fb = k.feedback * 0.01 * (k.fbInv ? -1 : 1);
    // The 65536-frame response stands for the whole impulse response in the DFT sums below.
    const std::vector<float> h = RunBlocks(e, Impulse(1 << 16), false, false);
    // The frequencies run from DC up to Nyquist at 22050 Hz.
    for (double f : {0.0, 40.0, 200.0, 1000.0, 5000.0, 15000.0, 22050.0}) {
      const double omega = 2 * kPi * f / kSampleRate;
      const Complex z1 = std::polar(1.0, -omega);
      // All four first-order sections share the coefficient derived from the current sweep value.
      const Complex chain = std::pow((c - z1) / (1.0 - c * z1), 4);
      // The fed-back term carries one extra z^-1, so the output re-enters the loop a sample late.
      // The dry path bypasses the loop.
      const Complex want = dry + wet * chain / (1.0 - fb * z1 * chain);
      Complex got = 0;
      for (std::size_t n = 0; n < h.size(); ++n) {
        got += double{h[n]} * std::polar(1.0, -omega * static_cast<double>(n));
      }
      // The tolerance grows with |want|, so peaks near a feedback resonance are allowed a
      // proportionally larger error.
      EXPECT_LT(std::abs(got - want), 2e-4 * (1 + std::abs(want))) << k.dry << " f " << f;
    }
  }
}

TEST(PhaserImpulse, EnergyOfTheChainAndOfTheMix) {
  Block b = DefaultBlock();
  // The chained assignment sets all four fields to zero.
  b[kDepth] = b[kFeedback] = b[kWetInvert] = b[kFeedbackInvert] = 0;
  b[kDry] = -600;
  b[kWet] = 0;
  PhaserEngine wetOnly = Started(b);  // all-pass: the impulse's energy is kept
  // An all-pass chain keeps energy, so the response's energy stays at 1 within 1e-5.
  EXPECT_NEAR(Energy(RunBlocks(wetOnly, Impulse(1 << 15), false, false)), 1.0, 1e-5);
  // Dry and wet overlap at lag 0 only, where the chain's response is c^4.
  b[kDry] = 0;
  for (std::int32_t inverted : {0, 1}) {
    b[kWetInvert] = inverted;
    PhaserEngine e = Started(b);
    // At 0 dB each path alone has energy 1. The cross term is twice the product of their lag-0
    // samples, and it is negated when the wet path is inverted.
    const double overlap = 2 * maths::pow(Coefficient(e), 4) * (inverted ? -1 : 1);
    EXPECT_NEAR(Energy(RunBlocks(e, Impulse(1 << 15), false, false)), 2 + overlap, 1e-5);
  }
}

TEST(PhaserChannels, MonoStereoAndEnhance) {
  const std::vector<float> in = Noise(20000);
  Block b = DefaultBlock();
  // At 7 Hz the sweep moves audibly within the 20000 frames.
  b[kRate] = 700;
  PhaserEngine plain = Started(b);
  // Mono input with stereo output, in 1000-frame chunks.
  const std::vector<float> stereo = RunBlocks(plain, in, false, true, 1000);
  const std::vector<float> left = Channel(stereo, 0);
  // Without Enhance, both outputs carry the same chain output, bit for bit.
  EXPECT_EQ(Channel(stereo, 1), left);
  // This rules out a trivially equal pair of silent channels.
  EXPECT_GT(Energy(left), 1.0);

  b[kEnhance] = 1;  // the right output becomes the exact negative of the left
  PhaserEngine enhanced = Started(b);
  std::vector<float> right = Channel(RunBlocks(enhanced, in, false, true, 1000), 1);
  for (float& v : right) v = -v;
  EXPECT_EQ(right, left);
  // Enhance is still on here, yet the mono output matches the plain left channel.
  PhaserEngine mono = Started(b);  // a mono output is the left chain, Enhance or not
  EXPECT_EQ(RunBlocks(mono, in, false, false, 1000), left);

  // A stereo input carrying the same signal twice gives the same, bit for bit.
  std::vector<float> twice;
  // Each mono sample is duplicated to form a stereo frame.
  for (float v : in) twice.insert(twice.end(), {v, v});
  PhaserEngine fromStereo = Started(b);
  // 777-frame chunks give the same samples as the 1000-frame run, so the chunk size does not alter
  // the output here.
  EXPECT_EQ(Channel(RunBlocks(fromStereo, twice, true, true, 777), 0), left);

  // The chains are independent: a left impulse leaves the right silent.
  std::vector<float> leftImpulse(2 * 8192, 0.0f);
  leftImpulse[0] = 1.0f;
  PhaserEngine split = Started(DefaultBlock());
  const std::vector<float> out = RunBlocks(split, leftImpulse, true, true);
  EXPECT_GT(Energy(Channel(out, 0)), 0.1);
  // The right channel's energy must be exactly zero, not merely small.
  EXPECT_EQ(Energy(Channel(out, 1)), 0.0);
}

TEST(PhaserChains, TinyAndBrokenStateIsFlushedAfterEachBlock) {
  PhaserEngine e = Started(DefaultBlock());
  std::vector<float> in(64, 0.0f);
  // A 1e-12 impulse leaves a state that is flushed to all zeros by the end of the 64-frame block;
  // ChainState{} is the all-zero state.
  in[0] = 1e-12f;
  RunBlocks(e, in, false, false);
  EXPECT_EQ(e.Left(), ChainState{});
  // A 1e-3 impulse still leaves a non-zero state after 64 frames.
  in[0] = 1e-3f;
  RunBlocks(e, in, false, false);
  EXPECT_NE(e.Left(), ChainState{});

  // A NaN or an infinity in the input spoils its own block only.
  std::vector<float> bad = Noise(512);
  bad[100] = std::nanf("");
  bad[200] = INFINITY;
  RunBlocks(e, bad, false, false);
  // A new seed is used, and the following 4096 frames must be finite and not silent.
  const std::vector<float> after = RunBlocks(e, Noise(4096, 5), false, false);
  EXPECT_TRUE(std::ranges::all_of(after, [](float v) { return std::isfinite(v); }));
  EXPECT_GT(Energy(after), 1.0);
}

TEST(SwirlenBands, BinsAt44100) {
  const BinRange want[kBandCount] = {{0, 1},   {1, 2},   {2, 4},    {4, 9},   {9, 18},
                                     {18, 37}, {37, 74}, {74, 148}, {148, 256}};
  BandAnalyser analyser;
  analyser.SetSampleRate(44100);
  for (std::size_t b = 0; b < kBandCount; ++b) EXPECT_EQ(analyser.Bins()[b], want[b]) << b;
  // At 22050 each bin is half as wide, so the same band edges fall on higher bins, and the top
  // ones are clamped to bin 256.
  analyser.SetSampleRate(22050);  // upper bands end at the last bin
  EXPECT_EQ(analyser.Bins()[8], (BinRange{256, 256}));
}

// Levels against a plain DFT of the first 512 frames, padded with zeros.
TEST(SwirlenBands, LevelsAreBandMeansOfThePaddedSpectrum) {
  BandAnalyser analyser;
  for (std::size_t channels : {1u, 2u}) {
    // 0 frames must give zero levels, 300 frames are padded with zeros to 512, and of 700 frames
    // only the first 512 count.
    for (std::uint32_t frames : {0u, 300u, 700u}) {
      // The frame count doubles as the seed, so each size gets its own noise.
      const std::vector<float> samples = Noise(frames * channels, frames);
      analyser.Analyse(samples.data(), frames, static_cast<std::uint32_t>(channels));
      std::vector<double> want(kBandCount, 0.0);
      for (std::size_t c = 0; c < channels; ++c) {
        // 257 = 512 / 2 + 1 bins cover DC to Nyquist.
        std::vector<double> power(257);
        for (std::size_t k = 0; k < 257; ++k) {
          Complex sum = 0;
          for (std::size_t n = 0; n < std::min<std::size_t>(frames, 512); ++n) {
            sum += double{samples[n * channels + c]} *
                   std::polar(1.0, -2 * kPi * static_cast<double>(k * n) / 512);
          }
          // The power is the unnormalised |X[k]|².
          power[k] = std::norm(sum);
        }
        for (std::size_t b = 0; b < kBandCount; ++b) {
          const BinRange r = analyser.Bins()[b];
          double total = 0;
          for (std::int32_t k = r.low; k <= r.high; ++k) total += power[k];
          // Each band takes the mean power over its inclusive bins, averaged over the channels.
          want[b] += total / (r.high - r.low + 1) / static_cast<double>(channels);
        }
      }
      for (std::size_t b = 0; b < kBandCount; ++b) {
        EXPECT_NEAR(analyser.BandLevels()[b], want[b], 1e-4 * (1 + want[b]))
            << channels << " channels, " << frames << " frames, band " << b + 1;
      }
    }
  }
  std::vector<float> broken(512, 0.25f);
  broken[17] = std::nanf("");
  analyser.Analyse(broken.data(), 512, 1);
  // A single NaN in the block must leave every band level at 0, not NaN.
  EXPECT_TRUE(std::ranges::all_of(analyser.BandLevels(), [](float v) { return v == 0.0f; }));
}

}  // namespace
}  // namespace velmora
