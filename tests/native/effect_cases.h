// The effects and settings the streaming tests run each effect in, 16-bit
// and float, mono and stereo.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effects/registry.h"
#include "shell/effect_instance.h"
#include "shell/format.h"
#include "shell/window_port.h"
#include "test_support.h"

namespace velmora::testing {

struct EffectCase {
  const char* effect;
  std::uint16_t tag;
  std::uint16_t channels;
  std::vector<std::pair<const char*, std::int32_t>> settings;
};

// Windows that are there, so the meters measure and post too.
class ShownWindows final : public IWindowPort {
 public:
  bool IsWindow(WindowHandle window) override { return window != 0; }
  bool IsWindowVisible(WindowHandle window) override { return window != 0; }
  void PostMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) override {}
};

// Failure messages name the case.
inline void PrintTo(const EffectCase& c, std::ostream* os) {
  *os << c.effect << (c.tag == kFormatTagPcm ? " 16-bit " : " float ") << c.channels << " ch";
  for (const auto& [name, value] : c.settings) *os << ' ' << name << '=' << value;
}

inline std::vector<EffectCase> EffectCases() {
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
  std::vector<EffectCase> cases;
  for (const auto& [effect, settings] : effects) {
    for (const std::uint16_t tag : {kFormatTagPcm, kFormatTagFloat}) {
      for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
        cases.push_back({effect, tag, channels, settings});
      }
    }
  }
  return cases;
}

inline std::string CaseName(const ::testing::TestParamInfo<EffectCase>& info) {
  return std::string(info.param.effect) + std::to_string(info.index) +
         (info.param.tag == kFormatTagPcm ? "Pcm16" : "Float") +
         (info.param.channels == 1 ? "Mono" : "Stereo");
}

// An effect of a case: made, its settings put, its formats connected at a
// rate and its streaming started; with `meterWindow`, a page window is
// registered first, so that the meters measure and post.
struct StreamingEffect {
  std::unique_ptr<EffectInstance> effect;
  ConnectedFormat in{};
  ConnectedFormat out{};
};

// No effect, with the test failed, where a step fails.
inline StreamingEffect StartEffect(const EffectCase& c, IWindowPort& windows, std::uint32_t rate,
                                   bool meterWindow) {
  StreamingEffect s;
  const PluginRecord* plugin = FindEffect(c.effect);
  if (plugin == nullptr) {
    ADD_FAILURE() << "no effect " << c.effect;
    return s;
  }
  s.effect = EffectInstance::Create(*plugin, windows);
  if (!s.effect) {
    ADD_FAILURE() << "the effect could not be made";
    return s;
  }
  for (const auto& [name, value] : c.settings) {
    const int field = plugin->descriptor.FindField(name);
    if (field < 0) {
      ADD_FAILURE() << "no field " << name;
      s.effect.reset();
      return s;
    }
    s.effect->Control().PutField(static_cast<std::size_t>(field), value);
  }
  if (meterWindow) s.effect->Core().RegisterWindow(0x200, 32700);
  s.in = Wave(c.tag, c.channels, rate);
  const std::uint16_t outChannels =
      plugin->descriptor.channelRule == ChannelRule::kAlwaysStereo ? 2 : c.channels;
  s.out = Wave(c.tag, outChannels, rate);
  s.effect->SetFormat(0, s.in);
  s.effect->SetFormat(1, s.out);
  if (s.effect->Processor().StartStreaming() < S_OK) {
    ADD_FAILURE() << "streaming did not start";
    s.effect.reset();
  }
  return s;
}

}  // namespace velmora::testing
