// Every effect streaming on one thread while a panel-like thread works its
// settings through the control seam: gets, puts, texts in both forms,
// records saved and loaded, meters read, programs selected, fader positions,
// and (for the dialog-page plug-ins) formats and window registration. Under
// ThreadSanitizer any access that is not guarded as the locks say fails the
// run; everywhere the blocks must keep coming out whole and finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "effects/registry.h"
#include "shell/effect_instance.h"
#include "shell/engine_call.h"
#include "shell/window_port.h"
#include "test_support.h"

namespace velmora {
namespace {

// Windows that exist and take posts from any thread, so the streaming side
// measures and posts its meters while the panel thread registers.
class LiveWindows final : public IWindowPort {
 public:
  bool IsWindow(WindowHandle window) override { return window != 0; }
  bool IsWindowVisible(WindowHandle window) override { return window != 0; }
  void PostMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) override {
    posts.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<int> posts{0};
};


// What a panel does, round after round, until the stream has ended.
void WorkThePanel(EffectInstance& effect, const std::atomic<bool>& streaming, int* rounds) {
  IEffectControl& control = effect.Control();
  const EffectDescriptor& d = control.Descriptor();
  std::vector<std::uint8_t> record(control.RecordSize());
  char text[64];
  int round = 0;
  while (streaming.load(std::memory_order_acquire) || round < 50) {
    const std::size_t field = static_cast<std::size_t>(round) % d.FieldCount();
    const FieldSpec& spec = d.fields[field];
    const std::int32_t value = round % 3 == 0   ? spec.minimum
                               : round % 3 == 1 ? spec.maximum
                                                : spec.defaultValue;
    control.PutField(field, value);
    EXPECT_GE(control.GetField(field), spec.minimum);
    control.FieldText(field, TextForm::kReadout, text, sizeof text);
    control.FieldText(field, TextForm::kEdit, text, sizeof text);
    if (round % 5 == 0) control.PutFieldText(field, text);
    for (std::size_t meter = 0; meter < control.MeterCount(); ++meter) {
      control.ReadMeterLevel(meter);
    }
    if (round % 7 == 0) {
      EXPECT_TRUE(control.SaveRecord(record));
    }
    if (round % 11 == 0) {
      EXPECT_TRUE(control.LoadRecord(record));
    }
    if (round % 13 == 0)
      control.SelectProgram(static_cast<std::size_t>(round) % control.ProgramCount());
    if (ParameterLink* faders = effect.Link()) {
      const auto id = static_cast<std::int32_t>(field);
      faders->SetPosition(id, 0.25f);
      faders->GetPosition(id);
      faders->GetText(id, text, sizeof text, TextForm::kReadout);
    }
    EffectCore& core = effect.Core();
    std::uint8_t format[20];
    core.GetFormat(round % 2, format);
    core.RegisterWindow(0x100, round % 2 == 0 ? 32700 : 0);
    core.SetMeterSource(round % 4);
    ++round;
  }
  *rounds = round;
}

struct Case {
  const char* effect;
  std::uint16_t tag;
  std::uint16_t channels;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.effect << (c.tag == kFormatTagPcm ? " 16-bit " : " float ") << c.channels << " ch";
}

class UiThreadTest : public ::testing::TestWithParam<Case> {};

TEST_P(UiThreadTest, BlocksKeepComingWhileAPanelWorksTheSettings) {
  const Case c = GetParam();
  const PluginRecord* plugin = FindEffect(c.effect);
  ASSERT_NE(plugin, nullptr);
  LiveWindows windows;
  std::unique_ptr<EffectInstance> effect = EffectInstance::Create(*plugin, windows);
  ASSERT_TRUE(effect);

  const ConnectedFormat in = testing::Wave(c.tag, c.channels, 44100);
  const std::uint16_t outChannels =
      plugin->descriptor.channelRule == ChannelRule::kAlwaysStereo ? 2 : c.channels;
  const ConnectedFormat out = testing::Wave(c.tag, outChannels, 44100);
  effect->SetFormat(0, in);
  effect->SetFormat(1, out);
  IEffectProcessor& processor = effect->Processor();
  ASSERT_GE(processor.StartStreaming(), S_OK);

  constexpr std::uint32_t kFrames = 256;
  constexpr int kBlocks = 300;
  std::vector<std::uint8_t> input(kFrames * in.blockAlign);
  std::vector<std::uint8_t> output(kFrames * out.blockAlign);
  std::atomic<bool> streaming{true};
  int rounds = 0;
  std::thread panel(WorkThePanel, std::ref(*effect), std::cref(streaming), &rounds);

  bool finite = true;
  HRESULT worst = S_OK;
  for (int block = 0; block < kBlocks; ++block) {
    // A burst of a tone, then silence: the engines work and then drain.
    for (std::uint32_t i = 0; i < kFrames * c.channels; ++i) {
      const double t = static_cast<double>(block * kFrames + i / c.channels) / 44100.0;
      const double v = block < kBlocks / 2 ? 0.5 * std::sin(2 * 3.14159265 * 440 * t) : 0.0;
      if (c.tag == kFormatTagPcm) {
        reinterpret_cast<std::int16_t*>(input.data())[i] = static_cast<std::int16_t>(v * 32767);
      } else {
        reinterpret_cast<float*>(input.data())[i] = static_cast<float>(v);
      }
    }
    std::uint32_t inFrames = kFrames;
    std::uint32_t outFrames = kFrames;
    const HRESULT hr =
        ProcessMediaBytes(processor, block == 0 ? kProcessFirst : kProcessContinue, input.data(),
                          &inFrames, output.data(), &outFrames, in, out);
    if (FAILED(hr)) worst = hr;
    // The host sets the output's type again now and then while the panel
    // asks for the formats.
    if (block % 25 == 0) effect->Core().SetFormat(1, out);
    if (c.tag == kFormatTagFloat) {
      const auto* y = reinterpret_cast<const float*>(output.data());
      for (std::uint32_t i = 0; i < outFrames * outChannels; ++i)
        finite = finite && std::isfinite(y[i]);
    }
  }
  streaming.store(false, std::memory_order_release);
  panel.join();
  processor.StopStreaming();

  EXPECT_EQ(worst, S_OK);
  EXPECT_TRUE(finite);
  EXPECT_GE(rounds, 50);
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const char* effect : {"echorin", "hallmere", "swirlen", "mirellon", "orvane", "tavelin"}) {
    cases.push_back({effect, kFormatTagFloat, 2});
    cases.push_back({effect, kFormatTagPcm, 1});
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.effect) + (info.param.tag == kFormatTagPcm ? "Pcm16" : "Float") +
         (info.param.channels == 1 ? "Mono" : "Stereo");
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, UiThreadTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace velmora
