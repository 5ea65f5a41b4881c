// Tavelin's page while a loud passage plays: the needle on GR shows the
// gain reduction, pixel for pixel as the portable panel draws that reading,
// and the window is kept as a screenshot.
#include <gtest/gtest.h>

#include "compressor_traits.h"
#include "editor/needle_meter.h"
#include "effects/tavelin/tavelin_fields.h"
#include "gui_input.h"
#include "screen_pixels.h"
#include "tavelin_page_fixture.h"
#include "tavelin_streaming.h"

namespace velmora::wine_test {
namespace {

namespace gui = editor_gui;
using namespace tavelin;

TEST(TavelinPageScreenshot, TheNeedleShowsTheGainReductionOfALoudPassage) {
  // A bus setting a few dB into a loud passage, the meter on GR.
  StreamingTavelin run({{kThreshold, -1400},
                        {kRatio, 400},
                        {kKnee, kKneeHard},
                        {kAttack, 1000},
                        {kRelease, 20000},
                        {kOutputGain, 400},
                        {kMeterMode, kMeterGain}});
  ASSERT_TRUE(run.Error().empty()) << run.Error();
  EffectGraph<ITavelinParameters>& g = run.Graph();
  TavelinPageSession& page = run.Page();

  // About two seconds of it, in blocks of 46 ms, as they would come.
  constexpr int kFrames = 2048;
  for (int b = 0; b < 44; ++b) {
    const std::vector<float> block = NoiseFloat(kFrames * 2, 7 + static_cast<std::uint32_t>(b), 0.8f);
    ASSERT_HR(S_OK, g.PushFloat(block, TimedSpec(b * kFrames, kFrames, 44100, b == 0)));
    gui::Pump(40);
  }
  // On GR a read leaves the value: the needle settles on it.
  float gain = 0.0f;
  ASSERT_HR(S_OK, g.parameters->ReadMeter(0, &gain));
  gui::Pump(600);
  EXPECT_GT(gain, 0.3f);
  EXPECT_LT(gain, 0.9f) << "the passage is turned down";
  const float shown = editor::NeedleMeter::Follow(gain, gain);
  EXPECT_GT(editor::NeedleMeter::IndexFor(shown), 60) << "well off the needle's floor";

  const Pixels pixels = CaptureClient(page.Editor());
  EXPECT_TRUE(SaveScreenshot(pixels, "tavelin-gain-reduction"));
  const editor::EditorSurface native = NativePanel(page.Record(), gain, 40);
  EXPECT_EQ(DifferingPixels(pixels, native, native.Bounds()), 0);
  page.Close();
  ASSERT_HR(S_OK, g.Stop());
}

}  // namespace
}  // namespace velmora::wine_test
