// Swirlen's panel rules over a real EffectCore: read-out texts, the
// frequency entry with x10, the two-decimal rate entry, the switches that
// depend on the connection, the clip lamp and the band rings.
#include "effects/swirlen/swirlen_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/swirlen/swirlen_descriptor.h"
#include "effects/swirlen/swirlen_fields.h"
#include "page/page_controller.h"
#include "page/ring_display.h"
#include "page_test_support.h"

namespace velmora {
namespace {

using namespace swirlen;
using page::Colour;
using page::Point;
using page::RingColour;

// The core's fields with a connection whose input channel count the test
// chooses.
class ConnectedFields final : public page::IFieldPort {
 public:
  // Every read and write goes straight to the core through CoreFields.
  explicit ConnectedFields(EffectCore& core) : fields_(core) {}
  std::int32_t Get(int field) override { return fields_.Get(field); }
  void Put(int field, std::int32_t value) override { fields_.Put(field, value); }
  std::int32_t MeterSource() override { return -1; }
  void SetMeterSource(std::int32_t) override {}
  // This field is public so a check can switch the connection between a mono (1) and a stereo (2)
  // input.
  int InputChannels() override { return inputChannels; }
  int inputChannels = 1;

 private:
  testing::CoreFields fields_;
};

class SwirlenPanel : public ::testing::Test {
 protected:
  // Program 0 is loaded before the full refresh, so the view starts with the opening texts and
  // positions.
  void SetUp() override {
    core.SelectProgram(0);
    panel.RefreshAll();
  }
  // Searches the layout linearly and throws if no lamp has the given id.
  const page::LampSpec& Lamp(int id) {
    for (const page::LampSpec& lamp : PanelLayout().lamps) {
      if (lamp.id == id) return lamp;
    }
    throw std::runtime_error("no lamp");
  }
  // Integer division rounds the centre toward the lamp's top-left corner.
  Point CentreOf(int id) {
    const page::Rect& a = Lamp(id).area;
    return {a.x + a.width / 2, a.y + a.height / 2};
  }
  // The value is written to the field without going through the panel, and only the one read-out
  // is refreshed before its text is returned.
  std::string TextAfter(int field, std::int32_t value, int readout) {
    fields.Put(field, value);
    panel.Refresh(readout);
    return view.texts[readout];
  }
  bool Lit(int id) { return panel.LampLit(Lamp(id)); }

  // Members are constructed in declaration order, so the core, the fields and the view all exist
  // before the panel that refers to them.
  testing::RecordingWindows windows;
  EffectCore core{Descriptor(), windows};
  ConnectedFields fields{core};
  testing::RecordingView view;
  page::PageController panel{PanelLayout(), fields, view};
};

// Each slider id is followed by its read-out id, as 1030 and 1031 for Dry, 1042 and 1043 for
// Frequency, and 1047 and 1048 for Gain.
TEST_F(SwirlenPanel, OpensShowingTheDefaultProgram) {
  // The defaults shown are dry -10, wet -60, feedback 60, rate 10 hundredths, depth 40 tenths of
  // an octave, frequency 100 and gain 0.
  EXPECT_EQ(view.texts[1031], "-1.0");
  EXPECT_EQ(view.texts[1033], "-6.0");
  EXPECT_EQ(view.texts[1035], "60");
  EXPECT_EQ(view.texts[1039], "0.10");
  EXPECT_EQ(view.texts[1041], "4.0");
  EXPECT_EQ(view.texts[1043], "100");
  EXPECT_EQ(view.texts[1048], "0.0");
  // Vertical sliders show minus the level; horizontal ones the value.
  EXPECT_EQ(view.positions[1030], 10);
  EXPECT_EQ(view.positions[1032], 60);
  EXPECT_EQ(view.positions[1042], 100);
  // Opening shows each of the seven sliders and seven read-outs exactly once.
  EXPECT_EQ(view.positions.size(), 7u);
  EXPECT_EQ(view.texts.size(), 7u);
}

TEST_F(SwirlenPanel, ReadoutTextsAtTheEndsOfTheirRanges) {
  // Rates always show two decimals, so 29 hundredths reads "0.29".
  EXPECT_EQ(TextAfter(kRate, 1, 1039), "0.01");
  EXPECT_EQ(TextAfter(kRate, 1000, 1039), "10.00");
  EXPECT_EQ(TextAfter(kRate, 29, 1039), "0.29");
  EXPECT_EQ(TextAfter(kDepth, 60, 1041), "6.0");
  EXPECT_EQ(TextAfter(kDry, -600, 1031), "-Inf.");
  EXPECT_EQ(TextAfter(kDry, -599, 1031), "-59.9");
  EXPECT_EQ(TextAfter(kGain, -200, 1048), "-20.0");
  EXPECT_EQ(TextAfter(kGain, 200, 1048), "20.0");
  // With x10 on, the read-out shows ten times the stored frequency, so 500 reads "5000".
  fields.Put(kFrequencyX10, 1);
  EXPECT_EQ(TextAfter(kFrequency, 500, 1043), "5000");
}

TEST_F(SwirlenPanel, SlidersWriteThroughTheirMappings) {
  // A vertical slider position is minus the level, so position 600 stores dry -600.
  panel.FaderMoved(1030, 600);
  EXPECT_EQ(fields.Get(kDry), -600);
  EXPECT_EQ(view.texts[1031], "-Inf.");
  panel.FaderMoved(1032, 0);
  EXPECT_EQ(fields.Get(kWet), 0);
  // Gain is a horizontal slider, so its position is stored as it is.
  panel.FaderMoved(1047, -200);
  EXPECT_EQ(fields.Get(kGain), -200);
  panel.FaderMoved(1038, 1000);
  EXPECT_EQ(view.texts[1039], "10.00");
  fields.Put(kFrequencyX10, 1);
  // The slider stores the raw 320, and x10 makes the read-out show 3200.
  panel.FaderMoved(1042, 320);
  EXPECT_EQ(fields.Get(kFrequency), 320);
  EXPECT_EQ(view.texts[1043], "3200");
}

TEST_F(SwirlenPanel, TypedFrequencySetsTimes10FromFiveHundredAndOne) {
  const auto type = [&](double typed) {
    view.answers = {typed};
    EXPECT_TRUE(panel.ReadoutClicked(1043));
    return view.texts[1043];
  };
  // 501 is over 500, so it is stored as 50 (truncated) with x10 set, and it shows as "500".
  EXPECT_EQ(type(501), "500");
  EXPECT_EQ(fields.Get(kFrequencyX10), 1);
  EXPECT_EQ(fields.Get(kFrequency), 50);
  EXPECT_EQ(type(5000), "5000");
  EXPECT_EQ(fields.Get(kFrequency), 500);
  // Exactly 500 fits without x10, so x10 is cleared.
  EXPECT_EQ(type(500), "500");
  EXPECT_EQ(fields.Get(kFrequencyX10), 0);
  EXPECT_EQ(fields.Get(kFrequency), 500);
  // 1234 becomes 123 with x10 and shows as "1230".
  EXPECT_EQ(type(1234), "1230");
  // The popup opens with the effective frequency.
  view.answers.clear();
  // With no answers queued, the popup is cancelled, but its request is still recorded.
  panel.ReadoutClicked(1043);
  EXPECT_DOUBLE_EQ(view.requests.back().current, 1230.0);
  // The maximum of 5000 is the stored limit of 500 with x10.
  EXPECT_DOUBLE_EQ(view.requests.back().maximum, 5000.0);
}

TEST_F(SwirlenPanel, PopupsOpenAtTheirOwnCornersInTheirOwnUnits) {
  const auto open = [&](int readout) {
    // Clearing the answers makes each popup cancel, so only the request is inspected.
    view.answers.clear();
    EXPECT_TRUE(panel.ReadoutClicked(readout));
    return view.requests.back();
  };
  EXPECT_EQ(open(1031).corner, (Point{26, 62}));
  EXPECT_EQ(open(1033).corner, (Point{63, 62}));
  EXPECT_EQ(open(1035).corner, (Point{88, 139}));
  EXPECT_EQ(open(1041).corner, (Point{88, 105}));
  EXPECT_EQ(open(1043).corner, (Point{272, 149}));
  EXPECT_EQ(open(1048).corner, (Point{293, 188}));
  const page::EntryRequest rate = open(1039);
  EXPECT_EQ(rate.corner, (Point{88, 174}));
  EXPECT_EQ(rate.kind, page::EntryKind::kTwoDecimals);
  // The popup's current value comes from the stored 10 hundredths.
  EXPECT_EQ(page::EntryText(rate.kind, rate.current), "0.10");
  EXPECT_EQ(fields.Get(kRate), 10);  // a cancel stores nothing
}

TEST_F(SwirlenPanel, TypedRatesAreStoredInHundredthsWithoutLosingOne) {
  // 0.29 and 0.57 times 100 fall just below 29 and 57 in binary; they
  // must still store 29 and 57, and show what was typed.
  for (const double typed : {0.29, 0.57, 0.01, 9.99, 1.15}) {
    view.answers = {typed};
    ASSERT_TRUE(panel.ReadoutClicked(1039));
    // The value rounded to hundredths is what must be stored, for example 0.29 stores 29.
    EXPECT_EQ(fields.Get(kRate), static_cast<std::int32_t>(std::lround(typed * 100))) << typed;
    view.answers.clear();
    // Reopening the popup checks that its starting text matches the read-out.
    panel.ReadoutClicked(1039);
    EXPECT_EQ(page::EntryText(page::EntryKind::kTwoDecimals, view.requests.back().current),
              view.texts[1039]);
  }
  // 1.5 hundredths stores 1, so near-misses from binary rounding are corrected, but a genuine half
  // is still cut.
  view.answers = {0.015};
  panel.ReadoutClicked(1039);
  EXPECT_EQ(fields.Get(kRate), 1);  // still truncated, not rounded
  // Gain is typed in dB and stored in tenths, so -2.5 stores -25.
  view.answers = {-2.5};
  panel.ReadoutClicked(1048);
  EXPECT_EQ(fields.Get(kGain), -25);
}

TEST_F(SwirlenPanel, ChannelSwitchesAreDrawnOnlyWhereTheConnectionHasThem) {
  // Mono input, Stereo 1: STEREO lit, ENHANCE drawn when on.
  EXPECT_TRUE(Lit(kStereoSwitch));
  EXPECT_FALSE(Lit(kMonoSwitch));
  fields.Put(kEnhance, 1);
  EXPECT_TRUE(Lit(kEnhanceSwitch));
  // Clicking MONO stores stereo 0 but leaves the stored Enhance at 1.
  panel.Click(CentreOf(kMonoSwitch));
  EXPECT_EQ(fields.Get(kStereo), 0);
  EXPECT_TRUE(Lit(kMonoSwitch));
  EXPECT_FALSE(Lit(kEnhanceSwitch)) << "mono output: ENHANCE is not drawn";
  EXPECT_EQ(fields.Get(kEnhance), 1);
  // A second click on MONO leaves the field unchanged.
  panel.Click(CentreOf(kMonoSwitch));  // already mono: nothing changes
  EXPECT_EQ(fields.Get(kStereo), 0);
  panel.Click(CentreOf(kStereoSwitch));
  EXPECT_EQ(fields.Get(kStereo), 1);
  // A stereo input lights neither channel switch, and its output is stereo.
  fields.inputChannels = 2;
  fields.Put(kStereo, 0);
  EXPECT_FALSE(Lit(kMonoSwitch));
  EXPECT_FALSE(Lit(kStereoSwitch));
  EXPECT_TRUE(Lit(kEnhanceSwitch));
}

TEST_F(SwirlenPanel, SwitchAreasTakeTheirRightAndBottomEdges) {
  // The dry invert switch spans 38..49 by 50..61, and a click on (49, 61) still hits it.
  panel.Click({38 + 11, 50 + 11});  // the dry invert's bottom-right corner
  EXPECT_EQ(fields.Get(kDryInvert), 1);
  panel.Click({5, 145});
  EXPECT_EQ(fields.Get(kFeedbackInvert), 0);
  // The bypass area ends at x = 357, so 358 hits nothing and Click returns false.
  panel.Click({314 + 43, 216 + 10});
  EXPECT_EQ(fields.Get(kBypass), 1);
  EXPECT_FALSE(panel.Click({314 + 44, 216 + 10}));
  // Click returns false where no control lies.
  EXPECT_FALSE(panel.Click({300, 140}));
  // x10 changes the frequency read-out, so everything is read again.
  const std::size_t before = view.texts.size();
  view.texts.clear();
  panel.Click(CentreOf(kTimes10Switch));
  EXPECT_EQ(fields.Get(kFrequencyX10), 1);
  EXPECT_EQ(view.texts[1043], "1000");
  EXPECT_EQ(view.texts.size(), before);
  // The name plate opens the about box.
  panel.Click(CentreOf(kNamePlate));
  EXPECT_EQ(view.aboutBoxes, 1);
}

TEST_F(SwirlenPanel, ClipLampGoesOnByMessageAndOffByClick) {
  const page::TimedLampSpec& timer = *PanelLayout().timedLamp;
  // These message numbers and the 4000 ms timeout come from the timed lamp's spec.
  EXPECT_EQ(timer.onMessage, 0x800Au);
  EXPECT_EQ(timer.offMessage, 0x800Bu);
  EXPECT_EQ(timer.milliseconds, 4000u);
  EXPECT_FALSE(Lit(kClipLamp));
  // Setting the lamp's switch stands in for the arrival of its on message.
  panel.SetSwitch(timer.switchIndex, true);
  EXPECT_TRUE(Lit(kClipLamp));
  const int repaints = view.lampRepaints;
  panel.SetSwitch(timer.switchIndex, true);  // already on: no repaint
  EXPECT_EQ(view.lampRepaints, repaints);
  // A click inside the clip lamp turns it off.
  panel.Click({350 + 12, 193 + 11});
  EXPECT_FALSE(Lit(kClipLamp));
}

TEST(RingColour, FollowsTheRampThroughTheMidColour) {
  const Colour mid{26, 199, 0};
  const Colour full{255, 0, 0};
  // Up to 0.5 each channel is the mid colour times 2·level, truncated. At 0.25 that gives 26·0.5 =
  // 13 and 199·0.5 = 99.5, which truncates to 99.
  EXPECT_EQ(RingColour(0.0, mid, full), (Colour{0, 0, 0}));
  EXPECT_EQ(RingColour(0.5, mid, full), mid);
  EXPECT_EQ(RingColour(0.25, mid, full), (Colour{13, 99, 0}));
  // Just above 0.5 the two halves meet: about half the mid colour.
  EXPECT_EQ(RingColour(0.5000001, mid, full), (Colour{12, 99, 0}));
  EXPECT_EQ(RingColour(1.0, mid, full), (Colour{127, 0, 0}));
  EXPECT_EQ(RingColour(1.0, {124, 0, 196}, full), (Colour{127, 0, 0}));
  // 0.75 is halfway between (62, 0, 98) and (127.5, 0, 0), which gives (94.75, 0, 49) and
  // truncates to (94, 0, 49).
  EXPECT_EQ(RingColour(0.75, {124, 0, 196}, full), (Colour{94, 0, 49}));
  // Far above 1 the channels clamp to the 0..255 range.
  EXPECT_EQ(RingColour(3.0, mid, full), (Colour{255, 0, 0}));
  // Tiny levels truncate to black, never below 0.
  EXPECT_EQ(RingColour(0.001, mid, full), (Colour{0, 0, 0}));
  EXPECT_EQ(RingColour(-4.0, mid, full), (Colour{0, 0, 0}));
}

TEST(RingColour, LevelsThatAreNotNumbersAreBlackAndHugeOnesSaturate) {
  const Colour mid{0, 124, 0};
  const Colour full{255, 0, 0};
  EXPECT_EQ(RingColour(std::numeric_limits<double>::quiet_NaN(), mid, full), (Colour{0, 0, 0}));
  EXPECT_EQ(RingColour(std::numeric_limits<double>::infinity(), mid, full), (Colour{255, 0, 0}));
  EXPECT_EQ(RingColour(1e300, mid, full), (Colour{255, 0, 0}));
}

TEST_F(SwirlenPanel, BandLevelsLightTheRingsWithTheirOwnScaling) {
  const page::RingDisplay* rings = panel.Rings();
  ASSERT_NE(rings, nullptr);
  // Every ring is black before any levels arrive.
  for (const Colour& c : rings->Colours()) EXPECT_EQ(c, (Colour{0, 0, 0}));
  // A level of 10 is 0.3 in the three lowest bands (x 0.03) and 0.05 in
  // the fourth (x 0.005); 60 is 0.3 in the upper bands.
  std::array<float, 9> levels = {10, 10, 10, 10, 60, 60, 60, 60, 60};
  const int repaints = view.meterRepaints;
  panel.Bands(levels);
  // Each Bands call causes exactly one meter repaint.
  EXPECT_EQ(view.meterRepaints, repaints + 1);
  // At a ramp level of 0.3 each ring is 0.6 of a mid colour, truncated, for example 0.6 × (26,
  // 199, 0) = (15, 119, 0). Band 4 at 0.05 gets 0.1 of it, (2, 19, 0), and bands 5–7 and 8–9 land
  // at 0.6 × (0, 124, 0) and 0.6 × (124, 0, 196).
  const std::array<Colour, 9> expected = {{{15, 119, 0},
                                           {15, 119, 0},
                                           {15, 119, 0},
                                           {2, 19, 0},
                                           {0, 74, 0},
                                           {0, 74, 0},
                                           {0, 74, 0},
                                           {74, 0, 117},
                                           {74, 0, 117}}};
  for (std::size_t b = 0; b < 9; ++b) {
    EXPECT_EQ(rings->Colours()[b], expected[b]) << "band " << b + 1;
  }
  // A NaN in one band blacks out only that band's ring.
  levels[8] = std::numeric_limits<float>::quiet_NaN();
  panel.Bands(levels);
  EXPECT_EQ(rings->Colours()[8], (Colour{0, 0, 0}));
  // The rectangles: outermost 141, 45, 338, 97; innermost 229, 67, 251, 73.
  const auto spec = PanelLayout().rings->rings;
  EXPECT_EQ(spec[8].left, 141);
  EXPECT_EQ(spec[8].bottom, 97);
  EXPECT_EQ(spec[0].left, 229);
  EXPECT_EQ(spec[0].right, 251);
  panel.StreamChanged();
  for (const Colour& c : rings->Colours()) EXPECT_EQ(c, (Colour{0, 0, 0}));
  // The two Bands calls and StreamChanged each add one repaint.
  EXPECT_EQ(view.meterRepaints, repaints + 3);
}

// A view whose repaint brings the next band levels in before it returns.
class ReenteringView final : public page::IPageView {
 public:
  page::PageController* panel = nullptr;
  int repaints = 0;
  void ShowPosition(int, std::int32_t) override {}
  void ShowText(int, const std::string&) override {}
  void RepaintControl(int) override {}
  void RepaintLamps() override {}
  // Calling Bands from inside the repaint makes the panel receive new levels while it is still
  // handling the previous ones.
  void RepaintMeter() override {
    ++repaints;
    const std::array<float, 9> loud = {100, 100, 100, 400, 400, 400, 400, 400, 400};
    panel->Bands(loud);
  }
  bool EnterValue(const page::EntryRequest&, double*) override { return false; }
  void ShowAbout() override {}
};

TEST(SwirlenRings, ALevelUpdateArrivingDuringOneIsDropped) {
  testing::RecordingWindows windows;
  EffectCore core{Descriptor(), windows};
  testing::CoreFields fields{core};
  ReenteringView view;
  page::PageController panel{PanelLayout(), fields, view};
  view.panel = &panel;
  const std::array<float, 9> quiet = {};
  // The nested loud update is dropped, so only one repaint is counted and the rings stay black.
  panel.Bands(quiet);
  EXPECT_EQ(view.repaints, 1);
  for (const Colour& c : panel.Rings()->Colours()) EXPECT_EQ(c, (Colour{0, 0, 0}));
  // Once the first has finished, the next one is taken again.
  panel.Bands(quiet);
  // The second outer call repaints again, and its own nested call is dropped as well, so the count
  // is 2 rather than 3.
  EXPECT_EQ(view.repaints, 2);
}

}  // namespace
}  // namespace velmora
