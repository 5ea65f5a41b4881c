/*
 * Tests the real FFT, power spectrum, mean and uniform noise routines of dsp/nsp bit for bit, and
 * the condition strings they report on bad arguments. ReportScope swaps in a handler that collects
 * reports into one process-wide vector and restores the previous handler on exit, so tests using
 * it must not overlap. Forward runs a forward transform of order k into a buffer of 2^k + 2 floats
 * filled with -7, laid out as interleaved real and imaginary bin values. Transform tables are
 * built on demand per order, may be freed and rebuilt with NSP_Free and NSP_Init, and are shared
 * across threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dsp/nsp.h"

namespace velmora {
namespace {

// Collects the reports of one test; the handler is process-wide, so the
// tests that use it run on one thread.
std::vector<std::string>& Reports() {
  // Function-local static, so it is built on first use and shared by every ReportScope.
  static std::vector<std::string> reports;
  return reports;
}
void Collect(const char* condition) { Reports().push_back(condition); }

class ReportScope {
 public:
  // The constructor stores the handler it replaces, and the destructor puts it back even when the
  // test fails.
  ReportScope() : previous_(SetNspReportHandler(Collect)) { Reports().clear(); }
  ~ReportScope() { SetNspReportHandler(previous_); }
  // Returns the collected reports and leaves the store empty for the next check.
  std::vector<std::string> Take() { return std::exchange(Reports(), {}); }

 private:
  NspReportHandler previous_;
};

std::vector<float> Random(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

std::vector<float> Forward(const std::vector<float>& x, int order) {
  // For 2^k inputs the forward transform writes 2^(k-1) + 1 complex bins, which is 2^k + 2 floats;
  // the -7 fill shows any slot left unwritten.
  std::vector<float> out((std::size_t{1} << order) + 2, -7.0f);
  nspsRealFftNip(x.data(), out.data(), order, NSP_Forw);
  return out;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// ---------------------------------------------------------------------------

TEST(RealFft, ImpulseAndConstantInputs) {
  // A unit impulse at sample 0 gives every one of the 8193 bins exactly 1 + 0i.
  std::vector<float> impulse(16384, 0.0f);
  impulse[0] = 1.0f;
  const std::vector<float> spectrum = Forward(impulse, 14);
  ASSERT_EQ(spectrum.size(), 16386u);
  for (std::size_t k = 0; k <= 8192; ++k) {
    ASSERT_EQ(spectrum[2 * k], 1.0f) << k;
    ASSERT_EQ(spectrum[2 * k + 1], 0.0f) << k;
  }

  const std::vector<float> constant = Forward(std::vector<float>(512, 1.0f), 9);
  // The DC bin holds the plain sum, 512, so the forward direction is unscaled; the other bins are
  // only near zero.
  EXPECT_EQ(constant[0], 512.0f);
  EXPECT_EQ(constant[1], 0.0f);
  float elsewhere = 0;
  for (std::size_t i = 2; i < constant.size(); ++i) {
    elsewhere = std::max(elsewhere, std::fabs(constant[i]));
  }
  EXPECT_LT(elsewhere, 1e-4f);
}

TEST(RealFft, OrdersZeroAndOneAreExact) {
  float out[4] = {9, 9, 9, 9};
  const float one[1] = {3.5f};
  nspsRealFftNip(one, out, 0, NSP_Forw);
  EXPECT_EQ(out[0], 3.5f);
  EXPECT_EQ(out[1], 0.0f);

  const float two[2] = {3.0f, -5.0f};
  // Order 1 is a two-point butterfly: 3 + (-5) gives -2 and 3 - (-5) gives 8, both with zero
  // imaginary parts.
  nspsRealFftNip(two, out, 1, NSP_Forw);
  EXPECT_EQ(out[0], -2.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 8.0f);
  EXPECT_EQ(out[3], 0.0f);

  const float bins[4] = {-2.0f, 0.0f, 8.0f, 0.0f};
  float back[2] = {};
  // The inverse divides by N = 2, so (-2 + 8) / 2 = 3 and (-2 - 8) / 2 = -5; with NSP_NoScale the
  // sums 6 and -10 stay unscaled.
  nspsRealFftNip(bins, back, 1, NSP_Inv);
  EXPECT_EQ(back[0], 3.0f);
  EXPECT_EQ(back[1], -5.0f);
  nspsRealFftNip(bins, back, 1, NSP_Inv | NSP_NoScale);
  EXPECT_EQ(back[0], 6.0f);
  EXPECT_EQ(back[1], -10.0f);
  const float dc[2] = {4.25f, 0.0f};
  nspsRealFftNip(dc, back, 0, NSP_Inv);
  EXPECT_EQ(back[0], 4.25f);
}

TEST(RealFft, SameBufferGivesTheSameResult) {
  for (int order : {1, 2, 6, 11}) {
    const std::size_t n = std::size_t{1} << order;
    const std::vector<float> x = Random(n, 99);
    const std::vector<float> separate = Forward(x, order);
    // The shared buffer holds 2^k + 2 floats so that the in-place forward result fits after the
    // input.
    std::vector<float> shared(n + 2, 0.0f);
    std::copy(x.begin(), x.end(), shared.begin());
    nspsRealFftNip(shared.data(), shared.data(), order, NSP_Forw);
    EXPECT_TRUE(SameBits(shared, separate)) << "forward order " << order;

    // The inverse writes N values and leaves the two after them alone.
    std::vector<float> inverse(n + 2, -7.0f);
    nspsRealFftNip(separate.data(), inverse.data(), order, NSP_Inv);
    EXPECT_EQ(inverse[n], -7.0f);
    EXPECT_EQ(inverse[n + 1], -7.0f);
    nspsRealFftNip(shared.data(), shared.data(), order, NSP_Inv);
    EXPECT_EQ(std::memcmp(shared.data(), inverse.data(), n * sizeof(float)), 0)
        << "inverse order " << order;
  }
}

// The bits of both directions over every order the plug-ins use and more,
// as a digest: each butterfly is rounded as when the transform was written
// one butterfly at a time, so any change to an operation or its order
// shows. Signed zeros and values far apart in size are among the inputs.
TEST(RealFft, BitsStayThoseOfTheButterfliesOneAtATime) {
  // Each 32-bit word is folded in by xor and then a multiply, so a single changed bit anywhere
  // changes the final value.
  std::uint64_t digest = 14695981039346656037ull;
  const auto take = [&digest](const std::vector<float>& v, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &v[i], sizeof bits);
      digest = (digest ^ bits) * 1099511628211ull;
    }
  };
  for (int order = 2; order <= 14; ++order) {
    const std::size_t n = std::size_t{1} << order;
    std::vector<float> x = Random(n, static_cast<std::uint32_t>(order));
    // Every seventh sample becomes a zero of alternating sign, and every eleventh from index 3 is
    // scaled by 3e7 to spread the magnitudes.
    for (std::size_t i = 0; i < n; i += 7) x[i] = i % 2 == 0 ? -0.0f : 0.0f;
    for (std::size_t i = 3; i < n; i += 11) x[i] *= 3.0e7f;
    const std::vector<float> spectrum = Forward(x, order);
    take(spectrum, n + 2);
    std::vector<float> back(n + 2, 0.0f);
    nspsRealFftNip(spectrum.data(), back.data(), order, NSP_Inv);
    take(back, n);
  }
  EXPECT_EQ(digest, 0x067eb2c94972cdbaull);
}

TEST(RealFft, TablesCanBeBuiltFreedAndRebuilt) {
  ReportScope reports;
  const std::vector<float> x = Random(1024, 5);
  const std::vector<float> first = Forward(x, 10);
  // Freeing order 10 makes the next Forward rebuild its tables; the explicit NSP_Init path must
  // give the same bits and no reports either.
  nspsRealFftNip(nullptr, nullptr, 10, NSP_Free);
  const std::vector<float> rebuilt = Forward(x, 10);
  nspsRealFftNip(nullptr, nullptr, 10, NSP_Free);
  nspsRealFftNip(nullptr, nullptr, 10, NSP_Init);
  const std::vector<float> initialised = Forward(x, 10);
  EXPECT_TRUE(SameBits(first, rebuilt));
  EXPECT_TRUE(SameBits(first, initialised));
  EXPECT_TRUE(reports.Take().empty());
}

// Several threads transform at orders whose tables another thread keeps
// freeing and rebuilding; every result must equal the one-thread result.
TEST(RealFft, ThreadsShareTheTablesSafely) {
  const int orders[] = {4, 9, 12, 14};
  std::vector<std::vector<float>> inputs, expected;
  for (int order : orders) {
    inputs.push_back(Random(std::size_t{1} << order, static_cast<std::uint32_t>(order) + 40));
    // Expected results are computed on one thread before the churn starts.
    expected.push_back(Forward(inputs.back(), order));
  }
  std::atomic<bool> stop{false};
  std::atomic<int> mismatches{0};
  // The churn thread only ever calls with null buffers, so it touches nothing but the tables.
  std::thread churn([&] {
    int i = 0;
    while (!stop.load()) {
      const int order = orders[i++ % 4];
      nspsRealFftNip(nullptr, nullptr, order, (i & 1) ? NSP_Free : NSP_Init);
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) {
    workers.emplace_back([&, t] {
      for (int round = 0; round < 150; ++round) {
        const int which = (round + t) % 4;
        // Three workers can add at once, hence the atomic counter.
        if (!SameBits(Forward(inputs[which], orders[which]), expected[which])) ++mismatches;
      }
    });
  }
  // Workers are joined before stop is set, so the churn runs throughout every transform.
  for (std::thread& w : workers) w.join();
  stop.store(true);
  churn.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(RealFft, BadArgumentsAreReportedAndChangeNothing) {
  ReportScope reports;
  std::vector<float> in(64, 1.0f), out(66, -3.0f);
  const std::vector<float> untouched = out;
  nspsRealFftNip(in.data(), out.data(), -1, NSP_Forw);
  nspsRealFftNip(in.data(), out.data(), 32, NSP_Forw);
  nspsRealFftNip(nullptr, out.data(), 6, NSP_Forw);
  nspsRealFftNip(in.data(), nullptr, 6, NSP_Forw);
  // NSP_Forw together with NSP_Inv is refused, and so is NSP_NoScale with no direction, as the
  // last two report strings show.
  nspsRealFftNip(in.data(), out.data(), 6, NSP_Forw | NSP_Inv);
  nspsRealFftNip(in.data(), out.data(), 6, NSP_NoScale);
  const std::vector<std::string> expected = {"order<0",
                                             "order>31",
                                             "inSamps==0",
                                             "outSamps==0",
                                             "(flags & 1) && (flags & 2)",
                                             "(flags & 1)==0 && (flags & 2)==0"};
  // Reports arrive in call order, one per bad call, and the output buffer keeps every byte.
  EXPECT_EQ(reports.Take(), expected);
  EXPECT_TRUE(SameBits(out, untouched));
}

// Tables for the largest orders cannot be had; the transform says so instead
// of failing later, and never touches the caller's buffers.
TEST(RealFft, HugeOrdersReportMissingTableMemory) {
  ReportScope reports;
  std::vector<float> in(8, 1.0f), out(10, -3.0f);
  const std::vector<float> untouched = out;
  // Init, forward and inverse at these orders each report once; NSP_Free at order 31 adds no
  // report, which is why three are expected from four calls.
  nspsRealFftNip(nullptr, nullptr, 31, NSP_Init);
  nspsRealFftNip(in.data(), out.data(), 31, NSP_Forw);
  nspsRealFftNip(in.data(), out.data(), 27, NSP_Inv);
  nspsRealFftNip(nullptr, nullptr, 31, NSP_Free);
  EXPECT_EQ(reports.Take(), std::vector<std::string>(3, "No working Twd memory"));
  EXPECT_TRUE(SameBits(out, untouched));
}

// ---------------------------------------------------------------------------

TEST(PowerSpectrumAndMean, ValuesAndDoublePrecision) {
  const float pair[2] = {3.0f, 4.0f};
  float power = 0;
  // Each complex pair gives re² + im²: 9 + 16 = 25.
  nspcbPowerSpectr(pair, &power, 1);
  EXPECT_EQ(power, 25.0f);
  // 4097^2 + 1 is 16785410 in double; a float sum would give 16785408.
  const float wide[4] = {4097.0f, 1.0f, -2.0f, 0.5f};
  float powers[2] = {};
  nspcbPowerSpectr(wide, powers, 2);
  EXPECT_EQ(powers[0], 16785410.0f);
  // 2² + 0.5² = 4.25.
  EXPECT_EQ(powers[1], 4.25f);

  const float eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // (1 + ... + 8) / 8 = 36 / 8 = 4.5.
  EXPECT_EQ(nspsMean(eight, 8), 4.5f);
  // A float sum loses the small terms next to the large ones.
  const float mixed[4] = {1e8f, 1.0f, -1e8f, 1.0f};
  // Summed in double, 1e8 + 1 - 1e8 + 1 is 2, and 2 / 4 gives 0.5.
  EXPECT_EQ(nspsMean(mixed, 4), 0.5f);
}

TEST(PowerSpectrumAndMean, BadArgumentsAreReported) {
  ReportScope reports;
  float values[4] = {1, 2, 3, 4};
  float out[2] = {-1, -1};
  nspcbPowerSpectr(nullptr, out, 2);
  nspcbPowerSpectr(values, nullptr, 2);
  nspcbPowerSpectr(values, out, 0);
  // nspsMean returns 0 on a null vector or a non-positive length after reporting.
  EXPECT_EQ(nspsMean(nullptr, 4), 0.0f);
  EXPECT_EQ(nspsMean(values, -2), 0.0f);
  const std::vector<std::string> expected = {"src==0", "spectr==0", "length<=0", "vec==0",
                                             "len<=0"};
  EXPECT_EQ(reports.Take(), expected);
  // The failing power-spectrum calls write nothing into out.
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(out[1], -1.0f);
}

// ---------------------------------------------------------------------------

std::vector<float> Noise(float seed, float low, float high, std::uint32_t count) {
  // Zero-initialises the state, seeds it with the bounds, then draws count values in one block
  // call.
  NspRandUniState state{};
  nspsRandUniInit(seed, low, high, &state);
  std::vector<float> values(count);
  nspsbRandUni(&state, values.data(), count);
  return values;
}

TEST(UniformNoise, SeedsTruncateAndSequencesRepeat) {
  const std::vector<float> zero = Noise(0.0f, -1.0f, 1.0f, 5000);
  // Seeds 0.1 and 0.9 give the same sequence as 0, while 1.0 differs, so the seed is truncated to
  // an integer.
  EXPECT_TRUE(SameBits(Noise(0.1f, -1.0f, 1.0f, 5000), zero));
  EXPECT_TRUE(SameBits(Noise(0.9f, -1.0f, 1.0f, 5000), zero));
  EXPECT_TRUE(SameBits(Noise(0.0f, -1.0f, 1.0f, 5000), zero));
  EXPECT_FALSE(SameBits(Noise(1.0f, -1.0f, 1.0f, 5000), zero));

  // One value at a time continues the same sequence as a block.
  NspRandUniState state{};
  nspsRandUniInit(0.1f, -1.0f, 1.0f, &state);
  std::vector<float> stepped(5000);
  nspsbRandUni(&state, stepped.data(), 2000);
  // Continues the 2000-value block one value at a time; the whole must equal the 5000-value block.
  for (std::size_t i = 2000; i < stepped.size(); ++i) stepped[i] = nspsRandUni(&state);
  EXPECT_TRUE(SameBits(stepped, zero));

  // Stepped by hand: seeding gives s0 0, s1 38, s2 7719 and r 505908858;
  // five values are then drawn and dropped.
  NspRandUniState seeded{};
  nspsRandUniInit(0.0f, -1.0f, 1.0f, &seeded);
  EXPECT_EQ(seeded.offset, 0.0f);
  // The scale is 2^-31, and the state fields after seeding are checked one by one.
  EXPECT_EQ(seeded.scale, 1.0f / 2147483648.0f);
  EXPECT_EQ(seeded.r, 505908858u);
  EXPECT_EQ(seeded.s0, -7679);
  EXPECT_EQ(seeded.s1, 7641);
  EXPECT_EQ(seeded.s2, -7718);
  EXPECT_EQ(seeded.c, 1);
  EXPECT_EQ(seeded.x, 2559872556u);
  const float first[4] = {-0.9626078f, -0.37858406f, 0.5425765f, 0.9473528f};
  // The first four values after seeding 0 with bounds -1 and 1.
  for (float expected : first) EXPECT_EQ(nspsRandUni(&seeded), expected);
}

TEST(UniformNoise, ValuesStayInTheHalfOpenRange) {
  // 2^20 values must lie in [-1, 1) and average to within 0.005 of zero.
  const std::vector<float> values = Noise(0.1f, -1.0f, 1.0f, 1 << 20);
  double sum = 0;
  for (float v : values) {
    ASSERT_GE(v, -1.0f);
    ASSERT_LT(v, 1.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / static_cast<double>(values.size()), 0.0, 0.005);
  // A narrow range away from zero, [2, 2.5), must also hold for every value.
  for (float v : Noise(3.0f, 2.0f, 2.5f, 100000)) {
    ASSERT_GE(v, 2.0f);
    ASSERT_LT(v, 2.5f);
  }
}

// Sets up a state whose next value is the topmost integer, which rounds up to
// the bound itself in single precision.
TEST(UniformNoise, TheTopmostValueStaysBelowTheBound) {
  NspRandUniState state{};
  nspsRandUniInit(0.0f, -1.0f, 1.0f, &state);
  state.s0 = 0;
  state.s1 = 100;
  state.s2 = 0;
  state.c = 0;  // next t = 100
  // x * 69069 + 1013904243 must give 0x7FFFFFFF - 100.
  std::uint32_t inverse = 1;  // 69069^-1 modulo 2^32 by Newton's iteration
  // 69069 is odd, so 1 is its inverse in the lowest bit, and each Newton step at least doubles the
  // correct low bits; five steps cover all 32.
  for (int i = 0; i < 5; ++i) inverse *= 2u - 69069u * inverse;
  ASSERT_EQ(inverse * 69069u, 1u);
  state.x = (0x7FFFFFFFu - 100u - 1013904243u) * inverse;
  // The sum 0x7FFFFFFF times 2^-31 would round to 1.0 in float; the generator gives the largest
  // float below 1 instead.
  EXPECT_EQ(nspsRandUni(&state), std::nextafter(1.0f, 0.0f));
  // After the draw s0 holds 100 and the carry c stays 0.
  EXPECT_EQ(state.s0, 100);
  EXPECT_EQ(state.c, 0);
}

TEST(UniformNoise, BadArgumentsAreReported) {
  ReportScope reports;
  NspRandUniState state{};
  float out[2] = {5, 5};
  nspsRandUniInit(0.0f, -1.0f, 1.0f, nullptr);
  nspsbRandUni(nullptr, out, 2);
  nspsRandUniInit(0.0f, -1.0f, 1.0f, &state);
  nspsbRandUni(&state, nullptr, 2);
  nspsbRandUni(&state, out, 0);
  // nspsRandUni on a null state reports and returns 0.
  EXPECT_EQ(nspsRandUni(nullptr), 0.0f);
  const std::vector<std::string> expected = {
      "Null pointer to state structure", "Null pointer to state structure",
      "Null pointer to data buffer", "Null length of buffer", "Null pointer to state structure"};
  EXPECT_EQ(reports.Take(), expected);
  // The calls with bad arguments left the output untouched.
  EXPECT_EQ(out[0], 5.0f);
  // A seed that is not a number starts the sequence of seed 0.
  EXPECT_TRUE(SameBits(Noise(std::nanf(""), -1.0f, 1.0f, 100), Noise(0.0f, -1.0f, 1.0f, 100)));
}

}  // namespace
}  // namespace velmora
