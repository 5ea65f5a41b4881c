// Mirellon's panel rules over a real EffectCore: the frequency ranges and
// their faders, the clickable regions, the typed values and the curve's
// recomputation.
#include "effects/mirellon/mirellon_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_fields.h"
#include "page/page_controller.h"
#include "page_test_support.h"

namespace velmora {
namespace {

using namespace mirellon;
using page::Point;

constexpr int kFreqFader = 1021;  // band 1; band k is 1020 + k
constexpr int kGainReadout = 1101;
constexpr int kWidthReadout = 1111;
constexpr int kFreqReadout = 1121;

class MirellonPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    core.SelectProgram(0);
    panel.RefreshAll();
  }
  std::int32_t Field(int f) { return fields.Get(f); }
  std::array<std::int32_t, kFieldCount> All() {
    std::array<std::int32_t, kFieldCount> block{};
    for (int f = 0; f < kFieldCount; ++f) block[static_cast<std::size_t>(f)] = Field(f);
    return block;
  }
  MirellonRules& Rules() { return *static_cast<MirellonRules*>(panel.Rules()); }
  // The n-th lamp area drawn with a bitmap (or -1 for none) at a place.
  const page::LampSpec& LampAt(int x, int y) {
    for (const page::LampSpec& lamp : PanelLayout().lamps) {
      if (lamp.area.x == x && lamp.area.y == y) return lamp;
    }
    throw std::runtime_error("no lamp at " + std::to_string(x) + "," + std::to_string(y));
  }
  void ClickAt(int x, int y) {
    const page::LampSpec& lamp = LampAt(x, y);
    EXPECT_TRUE(panel.Click({x + lamp.area.width / 2, y + lamp.area.height / 2}));
  }
  void Type(int readout, double value) {
    view.answers = {value};
    EXPECT_TRUE(panel.ReadoutClicked(readout));
  }

  testing::RecordingWindows windows;
  EffectCore core{Descriptor(), windows};
  testing::CoreFields fields{core};
  testing::RecordingView view;
  page::PageController panel{PanelLayout(), fields, view};
};

TEST_F(MirellonPanel, OpensWithRangesFromTheFrequencies) {
  const std::array<FrequencyRange, 6> want = {kLowRange,    kLowRange,  kMiddleRange,
                                              kMiddleRange, kHighRange, kHighRange};
  for (int b = 0; b < 6; ++b) EXPECT_EQ(Rules().Range(b), want[static_cast<std::size_t>(b)]) << b;
  EXPECT_EQ(view.texts[kGainReadout], "0.0");
  EXPECT_EQ(view.texts[kWidthReadout], "1.0");
  EXPECT_EQ(view.texts[kFreqReadout + 3], "1000");
  EXPECT_EQ(view.texts[1131], "0.0");
  EXPECT_EQ(view.positions[1011], 240);  // gain 0 in the middle
  EXPECT_EQ(view.positions[1001], 40);   // width 10
  // 50 Hz on the low scale: 100 - 50 log10(1 + 99 * 30 / 180).
  EXPECT_EQ(view.positions[kFreqFader], 37);
  EXPECT_EQ(view.positions[1034], 100);  // the high shelf at the bottom of its scale
  EXPECT_EQ(view.positions[1035], 0);
  EXPECT_EQ(Rules().Curve().Transforms(), 1);
  EXPECT_EQ(view.displayRepaints, 1);
  // The lit lamps: "6" of every band, "low" of band 1, "x1" and "x10", no "out".
  EXPECT_TRUE(panel.LampLit(LampAt(221, 63)));
  EXPECT_FALSE(panel.LampLit(LampAt(243, 63)));
  EXPECT_TRUE(panel.LampLit(LampAt(250, 193)));
  EXPECT_FALSE(panel.LampLit(LampAt(250, 176)));
  EXPECT_TRUE(panel.LampLit(LampAt(247 - 26, 241)));
  EXPECT_TRUE(panel.LampLit(LampAt(544, 241)));  // band 6 high
  EXPECT_TRUE(panel.LampLit(LampAt(180, 99)));
  EXPECT_TRUE(panel.LampLit(LampAt(15, 98)));
  EXPECT_FALSE(panel.LampLit(LampAt(227, 252)));
  EXPECT_FALSE(panel.LampLit(LampAt(78, 8)));
}

TEST_F(MirellonPanel, RangeSelectionMovesTheFrequencyToTheNewRangesEdge) {
  ClickAt(250, 176);  // band 1: low to high
  EXPECT_EQ(Rules().Range(0), kHighRange);
  EXPECT_EQ(Field(kBand1Freq), 4001);
  EXPECT_EQ(view.positions[kFreqFader], 100);
  EXPECT_EQ(view.texts[kFreqReadout], "4001");
  ClickAt(247 - 26, 241);  // back to low with the large lamp
  EXPECT_EQ(Rules().Range(0), kLowRange);
  EXPECT_EQ(Field(kBand1Freq), 200);
  EXPECT_EQ(view.positions[kFreqFader], 0);
  ClickAt(250, 185);  // up to middle: its bottom
  EXPECT_EQ(Field(kBand1Freq), 201);
  ClickAt(250, 193);  // down to low: its top
  EXPECT_EQ(Field(kBand1Freq), 200);
  // The range already chosen changes nothing.
  ClickAt(250, 193);
  EXPECT_EQ(Field(kBand1Freq), 200);
  // Band 4's lamps act on band 4 alone.
  ClickAt(430, 241);
  EXPECT_EQ(Field(kBand4Freq), 4001);
  EXPECT_EQ(Field(kBand1Freq), 200);
}

TEST_F(MirellonPanel, FrequencyFadersFollowTheirRange) {
  panel.FaderMoved(kFreqFader, 0);
  EXPECT_EQ(Field(kBand1Freq), 200);
  panel.FaderMoved(kFreqFader, 100);
  EXPECT_EQ(Field(kBand1Freq), 20);
  panel.FaderMoved(kFreqFader + 4, 0);
  EXPECT_EQ(Field(kBand5Freq), 20000);
  panel.FaderMoved(kFreqFader + 4, 50);  // 4001 + 9 * 15999 / 99
  EXPECT_EQ(Field(kBand5Freq), 5455);
  panel.FaderMoved(1032, 0);  // low shelf: 200..2000 whichever its scale
  EXPECT_EQ(Field(kLowShelfFreq), 2000);
  panel.FaderMoved(1034, 30);
  EXPECT_EQ(Field(kHighShelfFreq), 6385);  // 2000 + (10^1.4 - 1) * 18000 / 99
  // Every scale runs from its top at position 0 down to its bottom at 100,
  // and a value shown again stays on the same side of the positions.
  for (const auto& [lo, span] : {std::pair{20, 180}, {201, 3799}, {4001, 15999}}) {
    EXPECT_EQ(FrequencyOfPosition(0, lo, span), lo + span);
    EXPECT_EQ(FrequencyOfPosition(100, lo, span), lo);
    for (int p = 1; p <= 100; ++p) {
      const int hz = FrequencyOfPosition(p, lo, span);
      EXPECT_LE(hz, FrequencyOfPosition(p - 1, lo, span));
      EXPECT_GE(FrequencyPosition(hz, lo, span), p) << lo << " " << p;
    }
  }
  // A frequency outside the scale is held at its nearer end.
  EXPECT_EQ(FrequencyPosition(10, 20, 180), 100);
  EXPECT_EQ(FrequencyPosition(5000, 20, 180), 0);
}

TEST_F(MirellonPanel, AFrequencyFromElsewhereTakesTheRangeThatHoldsIt) {
  fields.Put(kBand1Freq, 12000);  // as a preset or a host would
  fields.Put(kBand6Freq, 150);
  panel.RefreshAll();
  EXPECT_EQ(Rules().Range(0), kHighRange);
  EXPECT_EQ(Rules().Range(5), kLowRange);
  EXPECT_EQ(Rules().Range(2), kMiddleRange);
  EXPECT_EQ(view.positions[kFreqFader], FrequencyPosition(12000, 4001, 15999));
}

TEST_F(MirellonPanel, TypedValues) {
  // Gains raise the range to the smallest that holds them, never lower it.
  Type(kGainReadout, 10.0);
  EXPECT_EQ(Field(kBand1Range), 1);
  EXPECT_EQ(Field(kBand1Gain), 200);
  EXPECT_EQ(view.texts[kGainReadout], "10.0");
  fields.Put(kBand2Range, 3);
  Type(kGainReadout + 1, 3.0);
  EXPECT_EQ(Field(kBand2Range), 3);
  EXPECT_EQ(Field(kBand2Gain), 30);
  Type(kGainReadout + 2, -18.5);
  EXPECT_EQ(Field(kBand3Range), 3);
  EXPECT_EQ(Field(kBand3Gain), -185);
  Type(kGainReadout + 3, -4.5);
  EXPECT_EQ(Field(kBand4Range), 0);
  EXPECT_EQ(Field(kBand4Gain), -180);
  // The popup opens with the gain as shown.
  view.answers.clear();
  panel.ReadoutClicked(kGainReadout + 2);
  EXPECT_DOUBLE_EQ(view.requests.back().current, -18.5);
  EXPECT_EQ(view.requests.back().minimum, -24.0);
  EXPECT_EQ(Field(kBand3Gain), -185);  // a cancel stores nothing
  // A typed frequency moves its range.
  Type(kFreqReadout, 5000);
  EXPECT_EQ(Field(kBand1Freq), 5000);
  EXPECT_EQ(Rules().Range(0), kHighRange);
  EXPECT_TRUE(panel.LampLit(LampAt(250, 176)));
  Type(kFreqReadout + 5, 150);
  EXPECT_EQ(Rules().Range(5), kLowRange);
  // Widths in octaves are tenths, rounded: 0.3 x 10 is just below 3.
  Type(kWidthReadout, 0.3);
  EXPECT_EQ(Field(kBand1Width), 3);
  Type(kWidthReadout, 4.7);
  EXPECT_EQ(Field(kBand1Width), 47);
  Type(1131, -3.3);
  EXPECT_EQ(Field(kInputGain), -33);
  EXPECT_EQ(EnterGain(24.0, 0).range, 3);
  EXPECT_EQ(EnterGain(6.0, 0).range, 0);
  EXPECT_EQ(EnterGain(6.1, 0).value, 122);
}

TEST_F(MirellonPanel, GainRangeLamps) {
  fields.Put(kBand1Range, 3);
  fields.Put(kBand1Gain, 100);
  panel.RefreshAll();
  const auto before = All();
  const int transforms = Rules().Curve().Transforms();
  ClickAt(243, 75);  // "24" again
  EXPECT_EQ(All(), before);
  EXPECT_EQ(Rules().Curve().Transforms(), transforms);
  ClickAt(221, 63);  // "6": the same slider value is a quarter of the gain
  EXPECT_EQ(Field(kBand1Range), 0);
  EXPECT_EQ(view.texts[kGainReadout], "2.5");
  EXPECT_EQ(Rules().Curve().Transforms(), transforms + 1);
  ClickAt(140, 124);  // the high shelf's "24"
  EXPECT_EQ(Field(kHighShelfRange), 3);
  ClickAt(81, 101);
  EXPECT_EQ(Field(kLowShelfRange), 1);
}

TEST_F(MirellonPanel, SwitchesAreRoundAndToggle) {
  // Band 1's switch: centre (239, 257), reach (24 + 11) / 4.
  EXPECT_TRUE(panel.Click({239, 257}));
  EXPECT_EQ(Field(kBand1On), 0);
  EXPECT_TRUE(panel.LampLit(LampAt(227, 252)));
  EXPECT_TRUE(panel.Click({247, 257}));  // 8 pixels from the centre
  EXPECT_EQ(Field(kBand1On), 1);
  EXPECT_FALSE(panel.Click({249, 257}));  // 10: inside the rectangle, outside the circle
  EXPECT_FALSE(panel.Click({228, 253}));
  EXPECT_EQ(Field(kBand1On), 1);
  ClickAt(129, 86);
  EXPECT_EQ(Field(kHighShelfOn), 0);
  ClickAt(180, 99);
  EXPECT_EQ(Field(kHighShelfFreqScale), 0);
  ClickAt(15, 98);
  EXPECT_EQ(Field(kLowShelfFreqScale), 0);
  ClickAt(78, 8);
  EXPECT_EQ(Field(kBypass), 1);
  // Rectangles take their right and bottom edges.
  EXPECT_TRUE(panel.Click({78 + 52, 8 + 8}));
  EXPECT_EQ(Field(kBypass), 0);
  EXPECT_FALSE(panel.Click({300, 150}));
}

TEST_F(MirellonPanel, BandResets) {
  fields.Put(kBand3Gain, 200);
  fields.Put(kBand3Freq, 9000);
  fields.Put(kBand3Width, 33);
  fields.Put(kBand3Range, 2);
  fields.Put(kLowShelfGain, -100);
  fields.Put(kLowShelfFreq, 900);
  fields.Put(kLowShelfFreqScale, 0);
  fields.Put(kHighShelfGain, 50);
  fields.Put(kHighShelfFreq, 9000);
  fields.Put(kHighShelfFreqScale, 0);
  fields.Put(kBand5Gain, 60);
  panel.RefreshAll();
  EXPECT_EQ(Rules().Range(2), kHighRange);
  ClickAt(281, 17);  // band 3's reset
  EXPECT_EQ(Field(kBand3Gain), 0);
  EXPECT_EQ(Field(kBand3Freq), 400);
  EXPECT_EQ(Field(kBand3Width), 10);
  EXPECT_EQ(Field(kBand3Range), 2);  // the gain range stays
  EXPECT_EQ(Rules().Range(2), kMiddleRange);
  EXPECT_EQ(Field(kBand5Gain), 60);
  ClickAt(14, 217);  // the low shelf's
  EXPECT_EQ(Field(kLowShelfGain), 0);
  EXPECT_EQ(Field(kLowShelfFreq), 300);
  EXPECT_EQ(Field(kLowShelfFreqScale), 1);
  EXPECT_EQ(Field(kHighShelfGain), 50);
  EXPECT_TRUE(panel.Click({186 + 5, 217 + 4}));  // the high shelf's, round
  EXPECT_EQ(Field(kHighShelfGain), 0);
  EXPECT_EQ(Field(kHighShelfFreq), 2000);
  EXPECT_EQ(Field(kHighShelfFreqScale), 1);
  fields.Put(kBand6Freq, 100);
  fields.Put(kBand1Width, 40);
  panel.RefreshAll();
  ClickAt(218, 16);  // all
  EXPECT_EQ(Field(kBand5Gain), 0);
  EXPECT_EQ(Field(kBand6Freq), 8000);
  EXPECT_EQ(Field(kBand1Width), 10);
  EXPECT_EQ(Rules().Range(5), kHighRange);
  EXPECT_EQ(Rules().Curve().ColumnY(70), 183);
}

TEST_F(MirellonPanel, ClipLampLightsUntilClickedOrTimedOut) {
  const page::LampSpec& clip = LampAt(28, 250);
  EXPECT_FALSE(panel.LampLit(clip));
  const int repaints = view.lampRepaints;
  panel.SetSwitch(kClipSwitch, true);
  EXPECT_TRUE(panel.LampLit(clip));
  EXPECT_EQ(view.lampRepaints, repaints + 1);
  panel.SetSwitch(kClipSwitch, true);  // already lit: nothing to repaint
  EXPECT_EQ(view.lampRepaints, repaints + 1);
  EXPECT_TRUE(panel.Click({33, 256}));
  EXPECT_FALSE(panel.LampLit(clip));
}

TEST_F(MirellonPanel, CurveFollowsFadersAndSkipsWhatDoesNotShapeIt) {
  const int transforms = Rules().Curve().Transforms();
  const int repaints = view.displayRepaints;
  panel.FaderMoved(1014, 0);  // band 4 gain to the top: +6 dB at range 0
  EXPECT_EQ(Rules().Curve().Transforms(), transforms + 1);
  EXPECT_EQ(view.displayRepaints, repaints + 1);
  EXPECT_LT(Rules().Curve().ColumnY(80), 183);
  panel.FaderMoved(1035, -100);  // the input gain is not drawn
  panel.RefreshAll();
  EXPECT_EQ(Rules().Curve().Transforms(), transforms + 1);
  EXPECT_EQ(view.displayRepaints, repaints + 1);
}

TEST(MirellonPanelLayout, BitmapsControlsAndMessages) {
  const page::PanelLayout& layout = PanelLayout();
  ASSERT_EQ(layout.bitmaps.size(), 20u);
  EXPECT_EQ(page::BitmapLoadMessage(layout.bitmaps[0]), "Bitmap (backgroud) could not be loaded");
  EXPECT_EQ(page::BitmapLoadMessage(layout.bitmaps[5]), "Bitmap (widthv) could not be loaded");
  EXPECT_EQ(page::BitmapLoadMessage(layout.bitmaps[6]), "Bitmap (high), could not be loaded");
  EXPECT_EQ(page::BitmapLoadMessage(layout.bitmaps[19]), "Bitmap (out), could not be loaded");
  EXPECT_EQ(layout.controls.size(), 24u);
  EXPECT_EQ(layout.readouts.size(), 20u);
  EXPECT_EQ(std::string(layout.fontFace), "Small Fonts");
  EXPECT_EQ(layout.fontHeight, 10);
  EXPECT_EQ(layout.readoutText, (page::Colour{0xD6, 0xD6, 0xD6}));
  EXPECT_EQ(std::string(layout.helpFile), "mirellon.HLP");
  for (const page::ControlSpec& c : layout.controls) {
    EXPECT_EQ(c.tickFrequency, 120);
    EXPECT_EQ(c.pageSize, 10);
  }
  // Every lamp with a bitmap has its bitmap's size.
  for (const page::LampSpec& lamp : layout.lamps) {
    if (lamp.bitmap < 0) continue;
    const int resource = layout.bitmaps[static_cast<std::size_t>(lamp.bitmap)].resource;
    const std::pair<int, int> size = resource == 122                     ? std::pair{52, 8}
                                     : resource >= 108 && resource <= 110 ? std::pair{8, 7}
                                     : resource >= 130 && resource <= 133 ? std::pair{12, 9}
                                     : resource == 120 || resource == 121 ? std::pair{16, 10}
                                     : resource == 127                    ? std::pair{11, 12}
                                     : resource == 129                    ? std::pair{24, 11}
                                                                          : std::pair{18, 9};
    EXPECT_EQ(lamp.area.width, size.first) << lamp.id;
    EXPECT_EQ(lamp.area.height, size.second) << lamp.id;
  }
}

}  // namespace
}  // namespace velmora
