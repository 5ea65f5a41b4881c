// The streaming thread allocates nothing once it is under way: every
// effect, 16-bit and float, mono and stereo, through the same calls a
// filter makes per media sample and, for the plug-ins with a tail, per
// drained buffer. The first blocks may size buffers; after them, a count of
// every allocation the program makes stays where it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "shell/effect_instance.h"
#include "shell/engine_call.h"
#include "shell/window_port.h"
#include "test_support.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Every allocation of this program goes through here and is counted. The
// compiler cannot see that malloc and free pair with these, so it is told.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace velmora {
namespace {


struct Case {
  const char* effect;
  std::uint16_t tag;
  std::uint16_t channels;
  std::vector<std::pair<const char*, std::int32_t>> settings;
};

// Windows that are there, so the meters measure and post too.
class Windows final : public IWindowPort {
 public:
  bool IsWindow(WindowHandle window) override { return window != 0; }
  bool IsWindowVisible(WindowHandle window) override { return window != 0; }
  void PostMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) override {}
};

// Failure messages name the case.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.effect << (c.tag == kFormatTagPcm ? " 16-bit " : " float ") << c.channels << " ch";
  for (const auto& [name, value] : c.settings) *os << ' ' << name << '=' << value;
}

class SteadyStateTest : public ::testing::TestWithParam<Case> {};

TEST_P(SteadyStateTest, NoAllocationAfterTheFirstBlocks) {
  const Case& c = GetParam();
  const PluginRecord* plugin = FindEffect(c.effect);
  ASSERT_NE(plugin, nullptr);
  Windows windows;
  std::unique_ptr<EffectInstance> effect = EffectInstance::Create(*plugin, windows);
  ASSERT_TRUE(effect);
  IEffectControl& control = effect->Control();
  for (const auto& [name, value] : c.settings) {
    const int field = plugin->descriptor.FindField(name);
    ASSERT_GE(field, 0) << name;
    control.PutField(static_cast<std::size_t>(field), value);
  }
  effect->Core().RegisterWindow(0x200, 32700);

  const ConnectedFormat in = testing::Wave(c.tag, c.channels, 48000);
  const std::uint16_t outChannels =
      plugin->descriptor.channelRule == ChannelRule::kAlwaysStereo ? 2 : c.channels;
  const ConnectedFormat out = testing::Wave(c.tag, outChannels, 48000);
  effect->SetFormat(0, in);
  effect->SetFormat(1, out);
  IEffectProcessor& processor = effect->Processor();
  ASSERT_GE(processor.StartStreaming(), S_OK);

  constexpr std::uint32_t kFrames = 4096;
  std::vector<std::uint8_t> input(kFrames * in.blockAlign);
  std::vector<std::uint8_t> output(kFrames * out.blockAlign);
  for (std::size_t i = 0; i < kFrames * c.channels; ++i) {
    const float v = static_cast<float>((i * 7919) % 2000) / 1000.0f - 1.0f;
    if (c.tag == kFormatTagPcm) {
      reinterpret_cast<std::int16_t*>(input.data())[i] = static_cast<std::int16_t>(v * 30000);
    } else {
      reinterpret_cast<float*>(input.data())[i] = v;
    }
  }
  const auto block = [&](ProcessMode mode) {
    std::uint32_t inFrames = kFrames;
    std::uint32_t outFrames = kFrames;
    const bool drain = mode == kProcessDrain;
    return ProcessMediaBytes(processor, mode, drain ? nullptr : input.data(),
                             drain ? nullptr : &inFrames, output.data(), &outFrames, in, out);
  };

  // The first blocks of each kind may size what they need.
  ASSERT_GE(block(kProcessFirst), S_OK);
  ASSERT_GE(block(kProcessContinue), S_OK);
  ASSERT_GE(block(kProcessDrain), S_OK);
  const long before = g_allocations.load();
  for (int i = 0; i < 40; ++i) {
    ASSERT_GE(block(i % 10 == 0 ? kProcessFirst : kProcessContinue), S_OK);
  }
  for (int i = 0; i < 5; ++i) ASSERT_GE(block(kProcessDrain), S_OK);
  EXPECT_EQ(g_allocations.load() - before, 0) << "allocations while streaming";
  processor.StopStreaming();
}

std::vector<Case> Cases() {
  const std::vector<std::pair<const char*, std::vector<std::pair<const char*, std::int32_t>>>>
      effects = {
          {"echorin", {}},
          {"echorin", {{"Bypass", 1}}},
          {"hallmere", {}},
          {"hallmere", {{"Bits", 1}, {"Predelay", 90}}},
          {"swirlen", {}},
          {"mirellon", {{"Band1Gain", 120}}},
          {"orvane", {{"Knee", 1}, {"Dither", 0}}},
          {"orvane", {{"Threshold", -1200}, {"Dither", 0}}},
          {"tavelin", {{"Threshold", -2000}, {"Wall", 1}}},
          {"tavelin", {{"Detector", 0}, {"MeterMode", 3}}},
      };
  std::vector<Case> cases;
  for (const auto& [effect, settings] : effects) {
    for (const std::uint16_t tag : {kFormatTagPcm, kFormatTagFloat}) {
      for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
        cases.push_back({effect, tag, channels, settings});
      }
    }
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.effect) + std::to_string(info.index) +
         (info.param.tag == kFormatTagPcm ? "Pcm16" : "Float") +
         (info.param.channels == 1 ? "Mono" : "Stereo");
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, SteadyStateTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace velmora
