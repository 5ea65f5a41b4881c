// Tavelin's page over time: many opens and closes leave no window, menu,
// GDI object or heap memory behind, and a fader moved while a graph
// streams changes the output from the next block on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "compressor_traits.h"
#include "effects/tavelin/tavelin_fields.h"
#include "effects/tavelin/tavelin_layout.h"
#include "effects/tavelin/win/tavelin_ids.h"
#include "gui_input.h"
#include "page_lifetime.h"
#include "tavelin_page_fixture.h"
#include "tavelin_streaming.h"
#include "windows_seen.h"

namespace velmora::wine_test {
namespace {

namespace gui = editor_gui;
namespace lay = tavelin::layout;
using namespace tavelin;

TEST(TavelinPageLifetime, TwoHundredOpensAndClosesLeaveNothingBehind) {
  const TavelinCopy& copy = Tavelin();
  // Stops before any cycling if the shared copy could not be made.
  ASSERT_TRUE(copy.error.empty()) << copy.error;
  ExpectPageCyclesLeaveNothing(*copy.module, copy.handle, CLSID_TavelinPropertyPage);
}

TEST(TavelinPageLifetime, ShownMenusAreDestroyed) {
  gui::UiThread ui;
  // This page has no filter, because only the menu is being tested.
  TavelinPageSession page(ui);
  ASSERT_TRUE(page.Ok()) << page.Error();
  std::vector<HMENU> menus;
  for (int i = 0; i < 3; ++i) {
    gui::MoveTo(page.At(10, 10));
    gui::RightDown();
    gui::RightUp();
    ASSERT_TRUE(gui::PumpUntil([] { return !gui::MenuWindows().empty(); }));
    // Each menu handle is recorded while its window is still up, before Escape dismisses it.
    menus.push_back(gui::MenuOf(gui::MenuWindows().front()));
    gui::Key(VK_ESCAPE);
    ASSERT_TRUE(gui::PumpUntil([] { return gui::MenuWindows().empty(); }));
  }
  // All three handles must be invalid, so every menu that was shown was destroyed once it closed.
  for (HMENU menu : menus) EXPECT_FALSE(IsMenu(menu));
}

TEST(TavelinPageStreaming, AFaderMovedWhileTheGraphStreamsActsFromTheNextBlock) {
  const std::vector<Setting> settings = {{kThreshold, -1800}, {kRatio, 400}, {kKnee, kKneeHard}};
  StreamingTavelin run(settings);
  ASSERT_TRUE(run.Error().empty()) << run.Error();
  EffectGraph<ITavelinParameters>& g = run.Graph();
  TavelinPageSession& page = run.Page();

  // Two channels are interleaved, so each block holds 2048 × 2 = 4096 floats.
  constexpr int kFrames = 2048;
  constexpr int kBlocks = 8;
  constexpr int kChangeAfter = 4;
  std::vector<std::vector<float>> blocks;
  for (int b = 0; b < kBlocks; ++b)
    blocks.push_back(NoiseFloat(kFrames * 2, 100 + static_cast<std::uint32_t>(b), 0.9f));

  for (int b = 0; b < kChangeAfter; ++b)
    ASSERT_HR(S_OK, g.PushFloat(blocks[b], TimedSpec(b * kFrames, kFrames, 44100, b == 0)));
  // A click on the OUT fader, three quarters of the way to its right end.
  const int before = page.Value(kOutputGain);
  const lay::FaderPlace& out = lay::kFaders[2];
  ASSERT_EQ(out.parameter, kOutputGain);
  // The click lands on the thumb's travel, which starts 4 pixels in and is width − 9 long; for a
  // rect 89 wide, the click is 4 + 80 × 3 / 4 = 64 pixels in.
  gui::Click(page.At(out.rect.left + 4 + (out.rect.width - 9) * 3 / 4, out.rect.top + 7));
  // The value is read right after the click, so the change has reached the filter before block 4
  // is pushed.
  const int after = page.Value(kOutputGain);
  ASSERT_NE(after, before);
  for (int b = kChangeAfter; b < kBlocks; ++b)
    ASSERT_HR(S_OK, g.PushFloat(blocks[b], TimedSpec(b * kFrames, kFrames, 44100)));
  const std::vector<float> output = g.OutputFloat();

  Reference<TavelinTraits> reference(settings, WAVE_FORMAT_IEEE_FLOAT, 2, 44100);
  std::vector<float> expected;
  for (int b = 0; b < kBlocks; ++b) {
    // The reference takes the new gain just before block 4, the same point where the graph saw it.
    if (b == kChangeAfter) reference.Set(kOutputGain, after);
    const std::vector<float> done = reference.Float(blocks[b], b == 0);
    expected.insert(expected.end(), done.begin(), done.end());
  }
  EXPECT_TRUE(SameSamples(expected, output));
  // And the change is heard: the last blocks differ from the old setting.
  Reference<TavelinTraits> unchanged(settings, WAVE_FORMAT_IEEE_FLOAT, 2, 44100);
  std::vector<float> old;
  for (int b = 0; b < kBlocks; ++b) {
    const std::vector<float> done = unchanged.Float(blocks[b], b == 0);
    old.insert(old.end(), done.begin(), done.end());
  }
  // 4 blocks × 2048 frames × 2 channels = 16384 samples come before the change.
  const std::size_t boundary = static_cast<std::size_t>(kChangeAfter) * kFrames * 2;
  // The output before the boundary must match the unchanged run exactly, sample for sample.
  EXPECT_TRUE(std::equal(old.begin(), old.begin() + boundary, output.begin()));
  EXPECT_FALSE(std::equal(old.begin() + boundary, old.end(), output.begin() + boundary));
  // The page closes while the graph is still running; the graph is stopped only after that.
  page.Close();
  ASSERT_HR(S_OK, g.Stop());
}

}  // namespace
}  // namespace velmora::wine_test
