// A NaN or an infinity in a float input is taken as silence by every effect:
// the output of a stream holding some is, bit for bit, the output of the same
// stream with those samples at 0, through every later block and the drained
// tail, so nothing the effect keeps from one sample to the next is poisoned.
// In bypass the input comes through exactly, non-finite samples included.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "shell/effect_instance.h"
#include "shell/engine_call.h"
#include "shell/finite_sample.h"
#include "test_support.h"

namespace velmora {
namespace {

struct Case {
  const char* effect;
  std::uint16_t channels;
  std::vector<std::pair<const char*, std::int32_t>> settings;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.effect << ' ' << c.channels << " ch";
  for (const auto& [name, value] : c.settings) *os << ' ' << name << '=' << value;
}

constexpr std::uint32_t kFrames = 1024;
constexpr int kBlocks = 6;
constexpr int kDrains = 4;

// The stream's output: every block, then the drained tail.
std::vector<std::uint32_t> Render(const Case& c, const std::vector<float>& input) {
  const PluginRecord* plugin = FindEffect(c.effect);
  EXPECT_NE(plugin, nullptr);
  if (plugin == nullptr) return {};
  NoWindows windows;
  std::unique_ptr<EffectInstance> effect = EffectInstance::Create(*plugin, windows);
  IEffectControl& control = effect->Control();
  for (const auto& [name, value] : c.settings) {
    const int field = plugin->descriptor.FindField(name);
    EXPECT_GE(field, 0) << name;
    control.PutField(static_cast<std::size_t>(field), value);
  }
  const ConnectedFormat in = testing::Wave(kFormatTagFloat, c.channels, 44100);
  const std::uint16_t outChannels =
      plugin->descriptor.channelRule == ChannelRule::kAlwaysStereo ? 2 : c.channels;
  const ConnectedFormat out = testing::Wave(kFormatTagFloat, outChannels, 44100);
  effect->SetFormat(0, in);
  effect->SetFormat(1, out);
  IEffectProcessor& processor = effect->Processor();
  EXPECT_GE(processor.StartStreaming(), S_OK);

  std::vector<std::uint32_t> bits;
  std::vector<float> block(std::size_t{kFrames} * outChannels);
  for (int b = 0; b < kBlocks + kDrains; ++b) {
    const bool drain = b >= kBlocks;
    std::uint32_t inFrames = kFrames;
    std::uint32_t outFrames = kFrames;
    const float* source = drain ? nullptr : input.data() + std::size_t{kFrames} * c.channels * b;
    const HRESULT hr = ProcessMediaBytes(
        processor, b == 0 ? kProcessFirst : drain ? kProcessDrain : kProcessContinue,
        reinterpret_cast<const std::uint8_t*>(source), drain ? nullptr : &inFrames,
        reinterpret_cast<std::uint8_t*>(block.data()), &outFrames, in, out);
    EXPECT_GE(hr, S_OK);
    for (std::size_t i = 0; i < std::size_t{outFrames} * outChannels; ++i) {
      bits.push_back(std::bit_cast<std::uint32_t>(block[i]));
    }
    if (drain && hr != kEngineDone) break;
  }
  processor.StopStreaming();
  return bits;
}

// A loud two-tone signal, so every filter and line is busy.
std::vector<float> Signal(std::uint16_t channels) {
  std::vector<float> samples(std::size_t{kFrames} * kBlocks * channels);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i / channels);
    samples[i] = static_cast<float>(0.4 * std::sin(t * 0.031 + static_cast<double>(i % channels)) +
                                    0.3 * std::sin(t * 0.17));
  }
  return samples;
}

// Where the poison goes: a lone NaN, both infinities, and a burst of NaN that
// straddles a block boundary.
std::vector<std::size_t> PoisonedSamples(std::uint16_t channels) {
  std::vector<std::size_t> at = {std::size_t{kFrames} * channels + 17,
                                 std::size_t{kFrames} * channels * 2 + 300,
                                 std::size_t{kFrames} * channels * 2 + 301};
  for (std::size_t i = 0; i < 40; ++i) at.push_back(std::size_t{kFrames} * channels * 3 - 20 + i);
  return at;
}

class NonFiniteInputTest : public ::testing::TestWithParam<Case> {};

TEST_P(NonFiniteInputTest, IsTakenAsSilence) {
  const Case& c = GetParam();
  const std::vector<float> clean = Signal(c.channels);
  std::vector<float> poisoned = clean;
  std::vector<float> zeroed = clean;
  const std::vector<std::size_t> at = PoisonedSamples(c.channels);
  for (std::size_t k = 0; k < at.size(); ++k) {
    poisoned[at[k]] = k == 1   ? std::numeric_limits<float>::infinity()
                      : k == 2 ? -std::numeric_limits<float>::infinity()
                               : std::numeric_limits<float>::quiet_NaN();
    zeroed[at[k]] = 0.0f;
  }
  const std::vector<std::uint32_t> expected = Render(c, zeroed);
  const std::vector<std::uint32_t> got = Render(c, poisoned);
  ASSERT_EQ(got.size(), expected.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < got.size(); ++i) differing += got[i] != expected[i];
  EXPECT_EQ(differing, 0u) << "of " << got.size() << " output samples";
}

std::vector<Case> Cases() {
  const std::vector<std::pair<const char*, std::vector<std::pair<const char*, std::int32_t>>>>
      effects = {
          {"echorin", {}},
          {"hallmere", {}},
          {"hallmere", {{"Bits", 1}, {"Predelay", 90}}},
          {"swirlen", {}},
          {"mirellon", {{"Band1Gain", 120}, {"Band6Gain", -90}}},
          {"orvane", {{"Dither", 0}}},
          {"tavelin", {{"Threshold", -2000}}},
      };
  std::vector<Case> cases;
  for (const auto& [effect, settings] : effects) {
    for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
      cases.push_back({effect, channels, settings});
    }
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.effect) + std::to_string(info.index) +
         (info.param.channels == 1 ? "Mono" : "Stereo");
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, NonFiniteInputTest, ::testing::ValuesIn(Cases()), CaseName);

TEST(FiniteOrZero, KeepsEveryFiniteBitPatternAndZeroesTheRest) {
  using Limits = std::numeric_limits<float>;
  for (const float v : {0.0f, -0.0f, Limits::denorm_min(), -Limits::min(), Limits::max(),
                        -Limits::max(), 0.5f, -1.0f}) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FiniteOrZero(v)), std::bit_cast<std::uint32_t>(v)) << v;
  }
  for (const float v : {Limits::quiet_NaN(), -Limits::quiet_NaN(), Limits::signaling_NaN(),
                        Limits::infinity(), -Limits::infinity()}) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FiniteOrZero(v)), 0u);
  }
}

// Blocks of every length up to a few vectors, with the bad samples at
// every place a vector can hold them, in place and copied: CopyFinite is
// FiniteOrZero of each sample and CountNonFinite counts exactly the ones it
// zeroes.
TEST(FiniteOrZero, BlocksAreCopiedAndCountedSampleBySample) {
  using Limits = std::numeric_limits<float>;
  const float bad[] = {Limits::quiet_NaN(), Limits::infinity(), -Limits::infinity()};
  for (std::size_t count = 0; count <= 13; ++count) {
    for (std::size_t at = 0; at < count; ++at) {
      std::vector<float> in(count);
      for (std::size_t i = 0; i < count; ++i) in[i] = i % 2 ? -0.0f : 0.25f * static_cast<float>(i);
      in[at] = bad[at % 3];
      if (at + 3 < count) in[at + 3] = bad[(at + 1) % 3];
      const std::uint64_t expected = at + 3 < count ? 2 : 1;
      EXPECT_EQ(CountNonFinite(in.data(), count), expected) << count << " " << at;
      std::vector<float> out(count, 9.0f);
      CopyFinite(in.data(), out.data(), count);
      std::vector<float> inPlace = in;
      CopyFinite(inPlace.data(), inPlace.data(), count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t want = std::bit_cast<std::uint32_t>(FiniteOrZero(in[i]));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), want) << count << " " << at << " " << i;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(inPlace[i]), want) << count << " " << at << " " << i;
      }
    }
  }
}

// Bypass hands the input on untouched, the non-finite samples as they came.
TEST(NonFiniteInputBypass, IsAnExactCopy) {
  for (const char* effect : {"echorin", "hallmere", "swirlen", "mirellon"}) {
    const Case c{effect, 2, {{"Bypass", 1}}};
    std::vector<float> input = Signal(2);
    input[5000] = std::numeric_limits<float>::quiet_NaN();
    input[5001] = std::numeric_limits<float>::infinity();
    const std::vector<std::uint32_t> got = Render(c, input);
    ASSERT_GE(got.size(), input.size()) << effect;
    for (std::size_t i = 0; i < input.size(); ++i) {
      ASSERT_EQ(got[i], std::bit_cast<std::uint32_t>(input[i])) << effect << " sample " << i;
    }
  }
}

}  // namespace
}  // namespace velmora
