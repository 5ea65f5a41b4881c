// Orvane's page while a graph streams: the level and attenuation bars follow
// the meters in exactly their rectangles, the A/B comparison swaps settings
// through the filter's record load and the output carries the swap, and the
// page is kept as a screenshot while a loud passage plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "compressor_traits.h"
#include "effects/orvane/orvane_fields.h"
#include "effects/orvane/orvane_layout.h"
#include "gui_input.h"
#include "orvane_page_fixture.h"
#include "screen_pixels.h"

namespace velmora::wine_test {
namespace {

namespace gui = editor_gui;
namespace lay = orvane::layout;
using namespace orvane;

constexpr int kFrames = 2048;
constexpr std::uint32_t kRate = 44100;

std::uint32_t Rgb(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 |
         static_cast<std::uint32_t>(blue);
}

// What a bar shows on the screen: how many rows are lit from its foot (the
// levels) or its head (the attenuations), and whether every row has the
// colour its place gives, lit or black, across the bar's whole width.
struct BarSeen {
  int lit = 0;
  bool wellFormed = true;
};

BarSeen ReadBar(const Pixels& shown, const lay::BarPlace& bar) {
  const bool fromTop = bar.slot >= kMeterGainLeft;
  const int h = bar.rect.height;
  BarSeen seen;
  for (int r = 0; r < h; ++r) {
    const int row = fromTop ? r : h - 1 - r;
    if (shown.At(bar.rect.left, bar.rect.top + row) != 0 && seen.lit == r) seen.lit = r + 1;
  }
  for (int row = 0; row < h; ++row) {
    const double y = static_cast<double>(row) / h;
    const bool lit = fromTop ? row < seen.lit : row >= h - seen.lit;
    std::uint32_t expected = 0;
    if (lit && fromTop) {
      expected = Rgb(static_cast<int>(129.0 + 36.0 * y), static_cast<int>(191.0 + 64.0 * y),
                     static_cast<int>(23.0 * y));
    } else if (lit) {
      expected = Rgb(static_cast<int>(32.0 - 14.0 * y), static_cast<int>(191.0 - 73.0 * y),
                     static_cast<int>(209.0 - 87.0 * y));
    }
    for (int x = bar.rect.left; x < bar.rect.Right(); ++x)
      if (shown.At(x, bar.rect.top + row) != expected) seen.wellFormed = false;
  }
  return seen;
}

// Pixels outside the six bars that differ from the panel drawn at rest.
int DifferingOutsideTheBars(const Pixels& shown, const editor::EditorSurface& native) {
  int differing = DifferingPixels(shown, native, native.Bounds());
  for (const lay::BarPlace& bar : lay::kBars)
    differing -= DifferingPixels(shown, native, bar.rect);
  return differing;
}

orvane::EngineFormat StereoFloat() {
  orvane::EngineFormat format;
  format.sampleRate = static_cast<float>(kRate);
  format.channels = 2;
  format.bits = 32;
  format.formatTag = WAVE_FORMAT_IEEE_FLOAT;
  return format;
}

// A master some 10 dB into the limiter on loud noise: every bar has
// something to show.
const std::vector<Setting> kLoudMaster = {
    {kThreshold, -600}, {kThresholdRight, -600}, {kRelease, 2000}, {kCeiling, -30}};

TEST(OrvanePageStreaming, BarsShowALoudPassageInTheirRectanglesAndFallInSilence) {
  StreamingOrvane run(kLoudMaster);
  ASSERT_TRUE(run.Error().empty()) << run.Error();
  EffectGraph<IOrvaneParameters>& g = run.Graph();
  OrvanePageSession& page = run.Page();

  // About two seconds of it, in blocks of 46 ms, as they would come.
  int block = 0;
  for (; block < 40; ++block) {
    const std::vector<float> samples =
        NoiseFloat(kFrames * 2, 31 + static_cast<std::uint32_t>(block), 0.9f);
    ASSERT_HR(S_OK, g.PushFloat(samples, TimedSpec(block * kFrames, kFrames, kRate, block == 0)));
    gui::Pump(40);
  }
  const Pixels loud = CaptureClient(page.Editor());
  EXPECT_TRUE(SaveScreenshot(loud, "orvane-loud-passage"));
  const editor::EditorSurface rest =
      NativeOrvanePanel(page.Record(), StereoFloat(),
                        [](std::int32_t slot) { return slot >= kMeterGainLeft ? 1.0f : 0.0f; }, 1);
  EXPECT_EQ(DifferingOutsideTheBars(loud, rest), 0);
  // In the layout's order: peaks near 0.9 in, several dB taken off, and
  // the output held under its ceiling of -0.3 dB.
  const int atLeast[] = {170, 170, 30, 30, 150, 150};
  const int atMost[] = {198, 198, 180, 180, 197, 197};
  for (std::size_t i = 0; i < std::size(lay::kBars); ++i) {
    const BarSeen seen = ReadBar(loud, lay::kBars[i]);
    std::printf("bar %d: %d rows lit\n", lay::kBars[i].slot, seen.lit);
    EXPECT_TRUE(seen.wellFormed) << "bar " << lay::kBars[i].slot;
    EXPECT_GE(seen.lit, atLeast[i]) << "bar " << lay::kBars[i].slot;
    EXPECT_LE(seen.lit, atMost[i]) << "bar " << lay::kBars[i].slot;
  }

  // Silence: every bar falls, 2.25 dB a tick, and goes dark.
  for (int quiet = 0; quiet < 30; ++quiet, ++block) {
    ASSERT_HR(S_OK, g.PushFloat(std::vector<float>(kFrames * 2, 0.0f),
                                TimedSpec(block * kFrames, kFrames, kRate)));
    gui::Pump(40);
  }
  gui::Pump(200);
  const Pixels quiet = CaptureClient(page.Editor());
  for (const lay::BarPlace& bar : lay::kBars) {
    const BarSeen seen = ReadBar(quiet, bar);
    EXPECT_EQ(seen.lit, 0) << "bar " << bar.slot;
    EXPECT_TRUE(seen.wellFormed) << "bar " << bar.slot;
  }
  EXPECT_EQ(DifferingPixels(quiet, rest, rest.Bounds()), 0);
  page.Close();
  ASSERT_HR(S_OK, g.Stop());
}

// The mean power of a stretch of output in dB.
double PowerDb(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return 10.0 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
}

TEST(OrvanePageStreaming, TheComparisonSwapsSettingsThroughTheRecordAndIsHeard) {
  const std::vector<Setting> settings = {{kThreshold, -300}, {kRelease, 500}};
  StreamingOrvane run(settings);
  ASSERT_TRUE(run.Error().empty()) << run.Error();
  EffectGraph<IOrvaneParameters>& g = run.Graph();
  OrvanePageSession& page = run.Page();
  const auto press = [&](std::size_t item) {
    const editor::Rect& r = lay::kCompareItems[item].rect;
    gui::Click(page.At(r.left + r.width / 2, r.top + 10));
  };

  // A as it is; B with both inputs 15 dB down (ganged) and no dither.
  press(0);
  const std::vector<std::uint8_t> a = page.Record();
  const editor::Rect left = lay::kInputs[0].rect;
  gui::Click(page.At(left.left + 12, left.top + 5 + (left.height - 11) / 2));
  ASSERT_TRUE(gui::PumpUntil([&] { return page.Value(kRightInput) == -1500; }));
  gui::Click(page.At(295 + 8, 36 + 5));
  ASSERT_TRUE(gui::PumpUntil([&] { return page.Value(kDither) == kDitherOff; }));
  press(1);
  const std::vector<std::uint8_t> b = page.Record();
  ASSERT_NE(a, b);

  // Blocks under B, then A, then B again, each swap made between blocks.
  constexpr int kBlocksPerSide = 4;
  std::vector<std::vector<float>> blocks;
  for (int i = 0; i < 3 * kBlocksPerSide; ++i)
    blocks.push_back(NoiseFloat(kFrames * 2, 500 + static_cast<std::uint32_t>(i), 0.7f));
  for (int i = 0; i < 3 * kBlocksPerSide; ++i) {
    if (i > 0 && i % kBlocksPerSide == 0) {
      const std::vector<std::uint8_t>& next = i / kBlocksPerSide == 1 ? a : b;
      press(2);
      ASSERT_TRUE(gui::PumpUntil([&] { return page.Record() == next; })) << "block " << i;
    }
    ASSERT_HR(S_OK, g.PushFloat(blocks[i], TimedSpec(i * kFrames, kFrames, kRate, i == 0)));
  }
  const std::vector<float> output = g.OutputFloat();

  // The same blocks through the portable processor, the records' settings
  // made at the same boundaries.
  Reference<OrvaneTraits> reference(settings, WAVE_FORMAT_IEEE_FLOAT, 2, kRate);
  const auto apply = [&](const std::vector<std::uint8_t>& record) {
    orvane::MasteringEngine engine;
    ASSERT_TRUE(engine.Load(record));
    for (int id = 0; id < kCompare; ++id) reference.Set(id, engine.GetValue(id));
  };
  apply(b);
  std::vector<float> expected;
  for (int i = 0; i < 3 * kBlocksPerSide; ++i) {
    if (i == kBlocksPerSide) apply(a);
    if (i == 2 * kBlocksPerSide) apply(b);
    const std::vector<float> done = reference.Float(blocks[i], i == 0);
    expected.insert(expected.end(), done.begin(), done.end());
  }
  EXPECT_TRUE(SameSamples(expected, output));

  // Heard: the A stretch is louder than the B stretches around it (the
  // first block of each lets the level settle).
  ASSERT_EQ(output.size(), static_cast<std::size_t>(3 * kBlocksPerSide * kFrames * 2));
  const std::size_t side = static_cast<std::size_t>(kBlocksPerSide * kFrames * 2);
  const std::size_t settle = static_cast<std::size_t>(kFrames * 2);
  const double firstB = PowerDb(output, settle, side);
  const double onA = PowerDb(output, side + settle, 2 * side);
  const double againB = PowerDb(output, 2 * side + settle, 3 * side);
  std::printf("B %.1f dB, A %.1f dB, B %.1f dB\n", firstB, onA, againB);
  EXPECT_GT(onA, firstB + 3.0);
  EXPECT_GT(onA, againB + 3.0);
  page.Close();
  ASSERT_HR(S_OK, g.Stop());
}

}  // namespace
}  // namespace velmora::wine_test
