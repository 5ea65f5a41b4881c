/*
 * Holds the Hallmere reverb engine to a plain reference network written frame by frame. The
 * parameterised test feeds the same noise to the engine and to ReferenceNetwork and demands
 * identical float bits across rates, room sizes, precisions and channel counts, with and without
 * the undelayed dry input. Other tests pin the element lengths for each rate and room size. They
 * also check that an unknown precision leaves the engine unbuilt and failing, and measure impulse
 * responses: reverberation time rising with Decay, channels balanced but decorrelated, and a tiny
 * gap between single and double precision.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "effects/hallmere/hallmere_fields.h"
#include "effects/hallmere/reverb_engine.h"

namespace velmora::hallmere {
namespace {

using Block = std::array<std::int32_t, kFieldCount>;
// Input, Dry, Verb, Decay, Damping, Colour, RoomSize, Bits, Predelay, Bypass: the wet signal alone.
constexpr Block kWetOnly = {0, -600, 0, 70, 20, 90, 50, 0, 0, 0};

// The network written frame by frame from its definition, with modulo reads,
// to hold the engine's stretched loops to.
template <typename T>
class ReferenceNetwork {
 public:
  // Every element starts as a zeroed buffer of its length. Example: Decay 95 gives a feedback
  // factor of 95 * 0.008 = 0.76, and Damping 30 gives 0.3. The wet gain is the Verb level factor
  // times 0.6.
  ReferenceNetwork(const std::array<std::int32_t, kElementCount>& lengths, const Block& b) {
    for (int i = 0; i < kElementCount; ++i) e_[i].assign(static_cast<std::size_t>(lengths[i]), 0);
    decay_ = static_cast<T>(b[kDecay] * 0.008);
    bandwidth_ = static_cast<T>(b[kColour] * 0.01);
    damping_ = static_cast<T>(b[kDamping] * 0.01);
    g_ = LevelFactor(b[kInput]);
    dry_ = LevelFactor(b[kDry]);
    wet_ = LevelFactor(b[kVerb]) * 0.6;
  }

  // raw: the undelayed input for the delayed form, null for the dry term.
  void Frame(const float* x, bool stereo, const float* raw, float* out) {
    // The input gain is applied in double, then the result is rounded to T, matching the engine to
    // the bit only if the order is the same.
    const T dL = static_cast<T>(x[0] * g_);
    const T dR = stereo ? static_cast<T>(x[1] * g_) : dL;
    // A stereo input is averaged to one signal; a mono input is used for both sides.
    T u = stereo ? (dL + dR) * T(0.5) : dL;
    // A one-pole low-pass on the input: Colour 70 moves the state 0.7 of the way to each new
    // sample.
    bw_ = bw_ + bandwidth_ * (u - bw_);
    u = bw_;
    // T(0.81f) and T(0.81) differ in double, so each precision must use the same constant as the
    // engine.
    u = AllPass(kD1, u, T(0.81f), T(0.81));
    u = AllPass(kD2, u, T(0.81f), T(0.81));
    u = AllPass(kD3, u, T(0.71f), T(0.71));
    u = AllPass(kD4, u, T(0.71f), T(0.71));
    // The two halves feed each other. The right half reads kL4 after the left half has just
    // written it, so swapping the two steps would change every output sample.
    T t = Half(kL1, u + decay_ * At(kR4, 0), sL_);
    Put(kL4, t);
    t = Half(kR1, u + decay_ * At(kL4, 0), sR_);
    Put(kR4, t);
    // Tap(i, k) reads k places ahead of element i's write position, modulo its length. When k
    // exceeds the element's length the tap wraps around the buffer.
    const T yL = Tap(kR2, 2974) + Tap(kR2, 266) - Tap(kR3, 1913) + Tap(kR4, 1996) - Tap(kL2, 1990) -
                 Tap(kL3, 187) - Tap(kL4, 1066);
    const T yR = Tap(kL2, 3627) + Tap(kL2, 353) - Tap(kL3, 1228) + Tap(kL4, 2673) - Tap(kR2, 2111) -
                 Tap(kR3, 335) - Tap(kR4, 121);
    // With no raw input the dry term is the gained input, summed in double. In the delayed form
    // the wet part is first rounded to float, then added in T to the raw input times the dry gain.
    if (raw == nullptr) {
      out[0] = static_cast<float>(yL * wet_ + dL * dry_);
      out[1] = static_cast<float>(yR * wet_ + dR * dry_);
    } else {
      const T dg = static_cast<T>(dry_);
      out[0] = static_cast<float>(T(static_cast<float>(yL * wet_)) + T(raw[0]) * dg);
      out[1] = static_cast<float>(T(static_cast<float>(yR * wet_)) + T(raw[stereo ? 1 : 0]) * dg);
    }
  }

 private:
  static constexpr bool kSingle = sizeof(T) == sizeof(float);
  // The write position moves downward, so a larger k reaches an older sample.
  T At(int i, int k) { return e_[i][(p_[i] + k) % e_[i].size()]; }
  T Tap(int i, int k) { return At(i, k); }
  // Moves one place down, wrapping from 0 to the last index.
  void Step(int i) { p_[i] = p_[i] == 0 ? static_cast<int>(e_[i].size()) - 1 : p_[i] - 1; }
  void Put(int i, T v) {
    e_[i][p_[i]] = v;
    Step(i);
  }
  // Writes u - c*z, where z is the value read back at the write position, and returns z + c*v.
  // Both coefficient forms are passed so the precision picks the matching one.
  T AllPass(int i, T u, T cf, T cd) {
    const T c = kSingle ? cf : cd;
    const T z = At(i, 0);
    const T v = u - c * z;
    Put(i, v);
    return z + c * v;
  }
  // Inverted all-pass, delay, damping, all-pass; returns what goes into the 4th.
  T Half(int first, T t, T& state) {
    const T c7 = kSingle ? T(0.7f) : T(0.7);
    T z = At(first, 0);
    T v = t + c7 * z;
    Put(first, v);
    t = z - c7 * v;
    const T r = At(first + 1, 0);
    Put(first + 1, t);
    // Damping 0 passes the delayed value straight through; 0.99 keeps almost all of the old state.
    state = r + damping_ * (state - r);
    z = At(first + 2, 0);
    v = state * decay_ - T(0.5) * z;
    Put(first + 2, v);
    return z + T(0.5) * v;
  }

  std::array<std::vector<T>, kElementCount> e_;
  std::array<int, kElementCount> p_{};
  T decay_, bandwidth_, damping_;
  double g_, dry_, wet_;
  T bw_ = 0, sL_ = 0, sR_ = 0;
};

// The fixed seed gives the same noise on every run, values uniform in [-1, 1).
std::vector<float> Noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// Runs the engine over the input in blocks of random size: mostly up to 700
// frames, one in four up to 3000, which the engine takes in several chunks.
std::vector<float> RunEngine(ReverbEngine& engine, const std::vector<float>& in,
                             const std::vector<float>* raw, std::uint32_t channels) {
  // The fixed seed 7 makes the block splits repeat. rng() % largest can be 0, so calls for zero
  // frames are run as well.
  const std::size_t frames = in.size() / channels;
  std::vector<float> out(2 * frames);
  std::mt19937 rng(7);
  for (std::size_t at = 0; at < frames;) {
    const std::size_t largest = rng() % 4 == 0 ? 3000 : 700;
    // Never past the last frame: the last block is cut to whatever remains.
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(rng() % largest, frames - at));
    const float* src = in.data() + at * channels;
    const HRESULT hr = raw != nullptr
                           ? engine.RunNetworkDelayed(src, raw->data() + at * channels,
                                                      out.data() + 2 * at, n, channels == 2)
                           : engine.RunNetwork(src, out.data() + 2 * at, n, channels == 2);
    EXPECT_EQ(hr, S_OK);
    at += n;
  }
  return out;
}

struct NetworkCase {
  std::uint32_t rate;
  std::int32_t room;
  std::int32_t bits;
  std::uint32_t channels;
  bool delayed;
};

class ReverbEngineMatchesReference : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(ReverbEngineMatchesReference, BitForBit) {
  const NetworkCase c = GetParam();
  // Input -20, Dry -35, Verb -10, Decay 95, Damping 30, Colour 70; room size and precision come
  // from the case; no pre-delay and no bypass.
  Block b = {-20, -35, -10, 95, 30, 70, c.room, c.bits, 0, 0};
  ReverbEngine engine;
  engine.SetParameters(b.data());
  ASSERT_EQ(engine.RebuildNetwork(c.bits, c.room, kProcessFirst, c.rate), S_OK);

  const std::size_t frames = 30000;
  std::vector<float> in = Noise(frames * c.channels, 1);
  // Frames 12000 to 19999 are silence, so the network's own decaying tail is compared bit for bit
  // too.
  std::fill(in.begin() + 12000 * c.channels, in.begin() + 20000 * c.channels, 0.0f);
  const std::vector<float> raw = Noise(frames * c.channels, 2);
  const std::vector<float> out = RunEngine(engine, in, c.delayed ? &raw : nullptr, c.channels);

  std::vector<float> expected(2 * frames);
  // Both references are built, but only one runs: bits 0 uses float, anything else uses double.
  const auto lengths = ElementLengths(c.rate, c.room);
  ReferenceNetwork<float> single(lengths, b);
  ReferenceNetwork<double> wide(lengths, b);
  for (std::size_t i = 0; i < frames; ++i) {
    const float* x = in.data() + i * c.channels;
    const float* r = c.delayed ? raw.data() + i * c.channels : nullptr;
    if (c.bits == 0)
      single.Frame(x, c.channels == 2, r, expected.data() + 2 * i);
    else
      wide.Frame(x, c.channels == 2, r, expected.data() + 2 * i);
  }
  // memcmp compares bit patterns, so a 0.0 against a -0.0 counts as a mismatch, where == would
  // call them equal.
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(std::memcmp(&out[i], &expected[i], sizeof(float)), 0)
        << "value " << i << ": " << out[i] << " != " << expected[i];
  }
}

// Rates include 8000 and 29761, and room sizes from 1 to 200, in both precisions and both channel
// counts.
INSTANTIATE_TEST_SUITE_P(
    RatesSizesPrecisions, ReverbEngineMatchesReference,
    ::testing::Values(NetworkCase{44100, 50, 0, 2, false}, NetworkCase{44100, 50, 1, 2, false},
                      NetworkCase{44100, 55, 0, 1, true}, NetworkCase{44100, 55, 1, 1, true},
                      NetworkCase{22050, 1, 0, 2, false}, NetworkCase{22050, 1, 1, 1, true},
                      NetworkCase{48000, 200, 0, 2, true}, NetworkCase{8000, 3, 1, 2, false},
                      NetworkCase{29761, 50, 0, 1, false},
                      // Taps that wrap, with stretches that would outrun them.
                      NetworkCase{22050, 55, 0, 2, false}, NetworkCase{44100, 17, 1, 1, true},
                      NetworkCase{48000, 4, 0, 2, true},
                      // Double precision, mono without and stereo with a pre-delay.
                      NetworkCase{44100, 50, 1, 1, false}, NetworkCase{44100, 50, 1, 2, true}));

TEST(ReverbLengths, FollowRateAndRoomSize) {
  using L = std::array<std::int32_t, kElementCount>;
  // The rows show the lengths scaling with rate and room size: at 29761 Hz each is about 0.675 of
  // its 44100 Hz value (210 becomes 142), and room 4 is about 0.08 of room 50 (6598 becomes 527).
  EXPECT_EQ(ElementLengths(44100, 50),
            (L{210, 158, 561, 410, 995, 6598, 2667, 5512, 1345, 6248, 3935, 4686}));
  EXPECT_EQ(ElementLengths(29761, 50),
            (L{142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163}));
  EXPECT_EQ(ElementLengths(44100, 4), (L{16, 12, 44, 32, 79, 527, 213, 440, 107, 499, 314, 374}));
  EXPECT_EQ(ElementLengths(22050, 1), (L{2, 1, 5, 4, 9, 65, 26, 55, 13, 62, 39, 46}));
  // At rate 0 every element still gets length 1, never 0.
  EXPECT_EQ(ElementLengths(0, 1), (L{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(ReverbRebuild, AnImpossiblePrecisionFailsTheBlockWithoutCrashing) {
  ReverbEngine engine;
  engine.SetParameters(kWetOnly.data());
  // Precision 7 is not refused by the rebuild, which still returns S_OK. Instead the network stays
  // unbuilt and every later run fails with E_FAIL, also after FreeNetwork.
  ASSERT_EQ(engine.RebuildNetwork(7, 50, kProcessFirst, 44100), S_OK);
  EXPECT_FALSE(engine.Built());
  std::vector<float> in(2 * 16, 0.5f), out(2 * 16);
  EXPECT_EQ(engine.RunNetwork(in.data(), out.data(), 16, true), E_FAIL);
  engine.FreeNetwork();
  EXPECT_EQ(engine.RunNetwork(in.data(), out.data(), 16, true), E_FAIL);
}

// Impulse response of the wet signal alone, left and right.
std::vector<float> ImpulseResponse(Block b, std::size_t frames, std::uint32_t rate = 44100) {
  ReverbEngine engine;
  engine.SetParameters(b.data());
  EXPECT_EQ(engine.RebuildNetwork(b[kBits], b[kRoomSize], kProcessFirst, rate), S_OK);
  std::vector<float> in(2 * frames, 0.0f);
  in[0] = in[1] = 1.0f;
  std::vector<float> out(2 * frames);
  EXPECT_EQ(engine.RunNetwork(in.data(), out.data(), static_cast<std::uint32_t>(frames), true),
            S_OK);
  return out;
}

// Reverberation time from the backward-integrated energy: the -5 to -25 dB
// slope extrapolated to 60 dB.
double Rt60Seconds(const std::vector<float>& ir, double rate) {
  // tail[i] holds the energy of both channels from frame i to the end, summed backward, so it
  // never rises with i.
  std::vector<double> tail(ir.size() / 2 + 1, 0.0);
  for (std::size_t i = ir.size() / 2; i-- > 0;) {
    tail[i] = tail[i + 1] + double{ir[2 * i]} * ir[2 * i] + double{ir[2 * i + 1]} * ir[2 * i + 1];
  }
  // Returns the first frame at which the energy left has fallen to db below the total, or the last
  // index if it never does.
  auto when = [&](double db) {
    std::size_t i = 0;
    while (i + 1 < tail.size() && 10 * std::log10(tail[i] / tail[0]) > db) ++i;
    return static_cast<double>(i);
  };
  // The -5 to -25 dB span is 20 dB, so times 3 gives 60 dB. Example: -5 dB at frame 4410 and -25
  // dB at frame 26460 give 22050 / 44100 * 3 = 1.5 seconds.
  return (when(-25) - when(-5)) / rate * 3.0;
}

TEST(ReverbImpulse, CarriesEnergyDecaysWithDecayAndDiffersLeftToRight) {
  const std::size_t frames = 44100 * 4;
  double previous = 0;
  for (const std::int32_t decay : {20, 50, 80, 100}) {
    Block b = kWetOnly;
    b[kDecay] = decay;
    const std::vector<float> ir = ImpulseResponse(b, frames);
    const double rt60 = Rt60Seconds(ir, 44100);
    // Each higher Decay must lengthen the time by more than 20%. The first pass only needs a
    // positive time, since previous starts at 0.
    EXPECT_GT(rt60, previous * 1.2) << "Decay " << decay;
    previous = rt60;
  }
  EXPECT_GT(previous, 0.5);  // Decay 100: a long tail, yet one that ends
  EXPECT_LT(previous, 10.0);

  const std::vector<float> ir = ImpulseResponse(kWetOnly, frames);
  double left = 0, right = 0, cross = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    left += double{ir[2 * i]} * ir[2 * i];
    right += double{ir[2 * i + 1]} * ir[2 * i + 1];
    cross += double{ir[2 * i]} * ir[2 * i + 1];
  }
  EXPECT_GT(left, 0.01);
  EXPECT_NEAR(10 * std::log10(left / right), 0.0, 3.0);        // balanced
  // The cross term divided by the root of the two energies is the normalised correlation at zero
  // lag.
  EXPECT_LT(std::fabs(cross) / std::sqrt(left * right), 0.5);  // yet decorrelated
  // The first tap of either side is far from the input: nothing comes out at once.
  for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(ir[i], 0.0f);
}

TEST(ReverbImpulse, SingleAndDoublePrecisionDifferSlightly) {
  Block b = kWetOnly;
  const std::vector<float> single = ImpulseResponse(b, 44100);
  // Bits 1 selects the double-precision network with everything else unchanged.
  b[kBits] = 1;
  const std::vector<float> wide = ImpulseResponse(b, 44100);
  double energy = 0, error = 0;
  bool differ = false;
  for (std::size_t i = 0; i < single.size(); ++i) {
    energy += double{wide[i]} * wide[i];
    error += (double{single[i]} - wide[i]) * (double{single[i]} - wide[i]);
    differ = differ || single[i] != wide[i];
  }
  EXPECT_TRUE(differ);
  // An error energy 1e-10 of the signal energy is -100 dB.
  EXPECT_LT(error / energy, 1e-10);  // more than 100 dB apart
}

}  // namespace
}  // namespace velmora::hallmere
