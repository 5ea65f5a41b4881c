// Buffers that grow with the sample rate are bounded: at the highest rate the
// renderer takes every effect streams with its largest settings, while a rate
// whose buffers no machine should give fails at streaming start with
// E_OUTOFMEMORY, at once and without taking the memory, and a later
// start at a sane rate works again.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "effects/registry.h"
#include "shell/effect_instance.h"
#include "shell/engine_call.h"
#include "shell/sample_buffer.h"
#include "test_support.h"

namespace velmora {
namespace {

struct Settings {
  const char* effect;
  std::vector<std::pair<const char*, std::int32_t>> settings;
};

// Each effect with the settings that need the most memory.
const std::vector<Settings>& Largest() {
  static const std::vector<Settings> setups = {
      {"echorin", {{"LeftTime", 15000}, {"RightTime", 15000}, {"LeftRange", 2}, {"RightRange", 2}}},
      {"hallmere", {{"RoomSize", 200}, {"Predelay", 100}, {"Bits", 1}}},
      {"swirlen", {}},
      {"mirellon", {}},
      {"orvane", {}},
      {"tavelin", {}},
  };
  return setups;
}

class Stream {
 public:
  explicit Stream(const Settings& setup) : plugin_(FindEffect(setup.effect)) {
    effect_ = EffectInstance::Create(*plugin_, windows_);
    for (const auto& [name, value] : setup.settings) {
      const int field = plugin_->descriptor.FindField(name);
      EXPECT_GE(field, 0) << name;
      effect_->Control().PutField(static_cast<std::size_t>(field), value);
    }
  }

  HRESULT Start(std::uint32_t rate) {
    in_ = testing::Wave(kFormatTagFloat, 2, rate);
    out_ = in_;
    effect_->SetFormat(0, in_);
    effect_->SetFormat(1, out_);
    return effect_->Processor().StartStreaming();
  }

  // One block of a tone: every output value finite.
  bool BlockIsFinite() {
    constexpr std::uint32_t kFrames = 512;
    std::vector<float> input(2 * kFrames), output(2 * kFrames);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
    std::uint32_t inFrames = kFrames, outFrames = kFrames;
    const HRESULT hr = ProcessMediaBytes(
        effect_->Processor(), kProcessFirst, reinterpret_cast<const std::uint8_t*>(input.data()),
        &inFrames, reinterpret_cast<std::uint8_t*>(output.data()), &outFrames, in_, out_);
    if (FAILED(hr) || outFrames != kFrames) return false;
    for (const float v : output) {
      if (!std::isfinite(v)) return false;
    }
    return true;
  }

  void Stop() { effect_->Processor().StopStreaming(); }

 private:
  NoWindows windows_;
  const PluginRecord* plugin_;
  std::unique_ptr<EffectInstance> effect_;
  ConnectedFormat in_{}, out_{};
};

TEST(RateBounds, TheHighestRateTheRendererTakesStreamsWithTheLargestSettings) {
  for (const Settings& setup : Largest()) {
    Stream stream(setup);
    ASSERT_EQ(stream.Start(768000), S_OK) << setup.effect;
    EXPECT_TRUE(stream.BlockIsFinite()) << setup.effect;
    stream.Stop();
  }
}

TEST(RateBounds, AnAbsurdRateFailsAtStreamingStartWithoutTakingTheMemory) {
  for (const char* effect : {"echorin", "hallmere"}) {
    const Settings& setup = Largest()[effect[0] == 'e' ? 0 : 1];
    for (const std::uint32_t rate : {100'000'000u, 2'000'000'000u, 4'294'967'295u}) {
      Stream stream(setup);
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(stream.Start(rate), E_OUTOFMEMORY) << effect << " at " << rate << " Hz";
      // Refused, not zero-filled gigabytes first.
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << effect;
      stream.Stop();
      // The same instance streams again once the rate is sane.
      EXPECT_EQ(stream.Start(48000), S_OK) << effect;
      EXPECT_TRUE(stream.BlockIsFinite()) << effect;
      stream.Stop();
    }
  }
}

TEST(RateBounds, OneBufferHoldsAtMostTheBound) {
  EXPECT_EQ(NewZeroedSamples<double>(kMaxSampleBufferBytes / sizeof(double) + 1), nullptr);
  const auto largest = NewZeroedSamples<float>(kMaxSampleBufferBytes / sizeof(float));
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(largest[kMaxSampleBufferBytes / sizeof(float) - 1], 0.0f);
  EXPECT_NE(NewZeroedSamples<float>(0), nullptr);
}

}  // namespace
}  // namespace velmora
