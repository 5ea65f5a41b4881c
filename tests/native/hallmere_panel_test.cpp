// Hallmere's panel rules over a real EffectCore: read-outs and faders, the
// two knobs, the switches and their edges, value entry, the needle on its
// printed scale and the choice of background.
#include "effects/hallmere/hallmere_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/hallmere/hallmere_descriptor.h"
#include "effects/hallmere/hallmere_fields.h"
#include "page/knob.h"
#include "page/page_controller.h"
#include "page_test_support.h"

namespace velmora {
namespace {

using namespace hallmere;
using page::Point;

// The members are built in declaration order: the core from the descriptor and the recording
// windows, then the field adapter over the core, then the controller over the layout, the fields
// and the recording view. SetUp loads program 0 and refreshes everything, so the view starts with
// that program's read-outs.
class HallmerePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    core.SelectProgram(0);
    panel.RefreshAll();
  }
  std::int32_t Field(int f) { return fields.Get(f); }
  // Throws when the id is not in the layout, so a wrong id ends the test instead of leaving a
  // reference to nothing.
  static const page::ControlSpec& Control(int id) {
    for (const page::ControlSpec& c : PanelLayout().controls) {
      if (c.id == id) return c;
    }
    throw std::runtime_error("no control");
  }
  static const page::LampSpec& Lamp(int id) {
    for (const page::LampSpec& lamp : PanelLayout().lamps) {
      if (lamp.id == id) return lamp;
    }
    throw std::runtime_error("no lamp");
  }
  // A fresh start for the change and dirty flags.
  void ForgetChanges() {
    // Taking a snapshot and clearing dirty means ChangedPending and IsDirty later reflect only
    // what the test does afterwards.
    core.TakeSnapshot();
    core.SetDirty(false);
  }

  testing::RecordingWindows windows;
  EffectCore core{Descriptor(), windows};
  testing::CoreFields fields{core};
  testing::RecordingView view;
  page::PageController panel{PanelLayout(), fields, view};
};

TEST_F(HallmerePanel, OpensShowingTheDefaultProgram) {
  // The faders run reversed. Pre-delay 31 sits at 100 - 31 = 69 and room 55 at 200 - 55 = 145,
  // while the Verb fader at -220 holds tenths of a dB, shown as "-22". Input 0 sits at knob
  // position 60, because the input knob's position is 60 minus the field.
  EXPECT_EQ(view.texts[1017], "31");
  EXPECT_EQ(view.texts[1016], "35");
  EXPECT_EQ(view.texts[1013], "29");
  EXPECT_EQ(view.texts[1015], "55");
  EXPECT_EQ(view.texts[1018], "-22");
  EXPECT_EQ(view.texts[1019], "0.0");
  EXPECT_EQ(view.texts[1011], "0.0");
  EXPECT_EQ(view.positions[1031], 100 - 31);
  EXPECT_EQ(view.positions[1028], 100 - 35);
  EXPECT_EQ(view.positions[1012], 99 - 29);
  EXPECT_EQ(view.positions[1014], 200 - 55);
  EXPECT_EQ(view.positions[1005], -220);
  EXPECT_EQ(view.positions[1003], 0);
  EXPECT_EQ(view.positions[1010], 60);
  EXPECT_EQ(view.positions[1027], 100 - 80);
  EXPECT_EQ(view.positions.size(), 8u);
  EXPECT_EQ(view.texts.size(), 7u);  // COLOUR has no read-out
}

TEST_F(HallmerePanel, FadersWriteBackThroughTheirMappings) {
  // Room follows 200 minus position: 0 gives 200 and 199 gives 1. Damping follows 99 minus
  // position, pre-delay and decay follow 100 minus position, and the two level faders store their
  // position as the field unchanged.
  panel.FaderMoved(1014, 0);
  EXPECT_EQ(Field(kRoomSize), 200);
  EXPECT_EQ(view.texts[1015], "200");
  panel.FaderMoved(1014, 199);  // the bottom of the travel is the smallest room
  EXPECT_EQ(Field(kRoomSize), 1);
  panel.FaderMoved(1012, 0);
  EXPECT_EQ(Field(kDamping), 99);
  panel.FaderMoved(1031, 100);
  EXPECT_EQ(Field(kPredelay), 0);
  panel.FaderMoved(1028, 25);
  EXPECT_EQ(Field(kDecay), 75);
  panel.FaderMoved(1005, -600);
  EXPECT_EQ(Field(kVerb), -600);
  EXPECT_EQ(view.texts[1018], "-inf.");
  panel.FaderMoved(1003, -95);
  EXPECT_EQ(view.texts[1019], "-9.5");
  // Each move repaints its own fader once, in the order of the moves, even when the same fader
  // moves twice.
  EXPECT_EQ(view.repainted, (std::vector<int>{1014, 1014, 1012, 1031, 1028, 1005, 1003}));
}

TEST_F(HallmerePanel, KnobPointersSweep270DegreesFromLowerRightToLowerLeft) {
  const page::PanelLayout& layout = PanelLayout();
  const page::ControlSpec& input = Control(1010);
  // 1 step of 661 from -45 degrees, and all 661 steps to 225 degrees.
  EXPECT_NEAR(page::KnobAngle(0, input.mapping, layout.knobSweep), 270.0 / 661.0 - 45.0, 1e-12);
  EXPECT_NEAR(page::KnobAngle(660, input.mapping, layout.knobSweep), 225.0, 1e-12);
  // The 36 x 30 knob: centre (18, 15), pointer 15 pixels long.
  EXPECT_EQ(page::KnobPointerEnd(36, 30, 0, input.mapping, layout.knobSweep), (Point{28, 25}));
  EXPECT_EQ(page::KnobPointerEnd(36, 30, 660, input.mapping, layout.knobSweep), (Point{8, 25}));
  const page::ControlSpec& colour = Control(1027);
  EXPECT_NEAR(page::KnobAngle(99, colour.mapping, layout.knobSweep), 225.0, 1e-12);
  EXPECT_EQ(page::KnobPointerEnd(24, 30, 0, colour.mapping, layout.knobSweep), (Point{23, 25}));
  EXPECT_EQ(page::KnobPointerEnd(24, 30, 99, colour.mapping, layout.knobSweep), (Point{2, 25}));
  EXPECT_EQ(layout.knobColour, (page::Colour{0, 0, 0}));
}

TEST_F(HallmerePanel, InputDraggedUp660PixelsFromTheBottomReachesPlus6AndStops) {
  fields.Put(kInput, -600);
  panel.RefreshAll();
  const page::ControlSpec& input = Control(1010);
  // Input -600 lies at position 60 - (-600) = 660, the lower-left end of the sweep.
  const std::int32_t lowest = view.positions[1010];
  ASSERT_EQ(lowest, 660);
  const int pressY = 700;
  // Each pixel dragged upward lowers the position by one: 330 pixels up from 660 gives 330, which
  // is the field 60 - 330 = -270, shown as "-27".
  panel.KnobTurned(1010, page::KnobDragPosition(lowest, pressY, pressY - 330, input.mapping));
  EXPECT_EQ(Field(kInput), -270);
  EXPECT_EQ(view.texts[1011], "-27");
  panel.KnobTurned(1010, page::KnobDragPosition(lowest, pressY, pressY - 660, input.mapping));
  EXPECT_EQ(Field(kInput), 60);
  EXPECT_EQ(view.texts[1011], "6.0");
  panel.KnobTurned(1010, page::KnobDragPosition(lowest, pressY, pressY - 900, input.mapping));
  EXPECT_EQ(Field(kInput), 60);
  // And down past the bottom: silence, no further.
  panel.KnobTurned(1010, page::KnobDragPosition(0, pressY, pressY + 2000, input.mapping));
  EXPECT_EQ(Field(kInput), -600);
  EXPECT_EQ(view.texts[1011], "-inf.");

  // Colour follows 100 minus the knob position: 99 gives 1 and 0 gives 100.
  panel.KnobTurned(1027, 99);
  EXPECT_EQ(Field(kColour), 1);
  panel.KnobTurned(1027, 0);
  EXPECT_EQ(Field(kColour), 100);
}

TEST_F(HallmerePanel, BitsSwitchesPutOnlyARealChangeAndTakeTheirEdges) {
  core.SelectProgram(1);  // "(Default (64 bit))"
  ASSERT_EQ(Field(kBits), 1);
  ForgetChanges();
  // The click on the 64 switch still counts as a hit, but putting the same value again marks
  // nothing changed or dirty.
  EXPECT_TRUE(panel.Click({546 + 8, 82 + 9}));  // 64 while 64 is on
  EXPECT_EQ(Field(kBits), 1);
  EXPECT_FALSE(core.ChangedPending());
  EXPECT_FALSE(core.IsDirty());
  EXPECT_TRUE(panel.LampLit(Lamp(10003)));
  EXPECT_FALSE(panel.LampLit(Lamp(10002)));

  // Both switch edges are included: the 32 switch covers x 529 to 545 and y 82 to 100, and 64
  // begins at x 546.
  EXPECT_TRUE(panel.Click({529 + 16, 82 + 18}));  // the bottom-right pixel of 32
  EXPECT_EQ(Field(kBits), 0);
  EXPECT_TRUE(core.ChangedPending());
  EXPECT_TRUE(panel.LampLit(Lamp(10002)));
  EXPECT_TRUE(panel.Click({546, 82}));  // 64 starts right after 32's right edge
  EXPECT_EQ(Field(kBits), 1);
  // One pixel past 64's right edge at 563, or past the bottom at 101, is not a hit.
  EXPECT_FALSE(panel.Click({546 + 17, 82}));
  EXPECT_FALSE(panel.Click({529, 82 + 19}));
}

TEST_F(HallmerePanel, MeterSourceKeysAndNamePlates) {
  EXPECT_EQ(core.MeterSource(), 1);
  EXPECT_TRUE(panel.LampLit(Lamp(10001)));
  const int repaints = view.lampRepaints;
  // The IN key spans x 244 to 265 and y 39 to 49. Switching the meter source repaints the lamps
  // exactly once.
  EXPECT_TRUE(panel.Click({244 + 21, 39 + 10}));  // IN's bottom-right edge
  EXPECT_EQ(core.MeterSource(), 0);
  EXPECT_TRUE(panel.LampLit(Lamp(10000)));
  EXPECT_FALSE(panel.LampLit(Lamp(10001)));
  EXPECT_EQ(view.lampRepaints, repaints + 1);
  EXPECT_TRUE(panel.Click({244, 54 + 10}));  // OUT, the size of IN
  EXPECT_EQ(core.MeterSource(), 1);
  EXPECT_FALSE(panel.Click({244 + 22, 54}));

  // Both name plates open the about box; x 203 lies just past the second one.
  EXPECT_TRUE(panel.Click({514 + 65, 114 + 13}));
  EXPECT_TRUE(panel.Click({126, 7}));
  EXPECT_EQ(view.aboutBoxes, 2);
  EXPECT_FALSE(panel.Click({126 + 77, 7}));
}

TEST_F(HallmerePanel, BypassTogglesAndRestsTheNeedle) {
  // Ten full-scale peaks lift the needle well off its rest before bypass is switched on.
  for (int i = 0; i < 10; ++i) panel.Peak(1.0f);
  ASSERT_GT(panel.Meter()->Value(), -1.0);
  const int meterRepaints = view.meterRepaints;
  // Switching bypass on drops the needle to -20 at once, with a single meter repaint.
  EXPECT_TRUE(panel.Click({33 + 47, 16 + 17}));  // the bottom-right pixel
  EXPECT_EQ(Field(kBypass), 1);
  EXPECT_TRUE(panel.LampLit(Lamp(10004)));
  EXPECT_NEAR(panel.Meter()->Value(), -20.0, 1e-6);
  EXPECT_EQ(view.meterRepaints, meterRepaints + 1);
  EXPECT_TRUE(panel.Click({33, 16}));
  EXPECT_EQ(Field(kBypass), 0);
  EXPECT_FALSE(panel.LampLit(Lamp(10004)));
}

TEST_F(HallmerePanel, TypedValuesFollowEachReadoutsRule) {
  // Each read-out click takes the next answer in this list, in order.
  view.answers = {6.0, -9.56, 150.0, 0.0, 100.0};
  ASSERT_TRUE(panel.ReadoutClicked(1011));
  const page::EntryRequest& input = view.requests[0];
  EXPECT_EQ(input.corner, (Point{67, 104}));
  EXPECT_EQ(input.kind, page::EntryKind::kDecimal);
  EXPECT_EQ(input.minimum, -60.0);
  EXPECT_EQ(input.maximum, 6.0);
  EXPECT_EQ(input.current, 0.0);
  EXPECT_EQ(Field(kInput), 60);
  ASSERT_TRUE(panel.ReadoutClicked(1018));
  EXPECT_EQ(view.requests[1].current, -22.0);
  // The answer -9.56 becomes -95.6 tenths, cut toward zero to -95.
  EXPECT_EQ(Field(kVerb), -95);  // truncated
  ASSERT_TRUE(panel.ReadoutClicked(1015));
  EXPECT_EQ(view.requests[2].kind, page::EntryKind::kWhole);
  EXPECT_EQ(view.requests[2].minimum, 1.0);
  EXPECT_EQ(view.requests[2].maximum, 200.0);
  EXPECT_EQ(view.requests[2].corner, (Point{381, 13}));
  EXPECT_EQ(Field(kRoomSize), 150);
  ASSERT_TRUE(panel.ReadoutClicked(1013));
  EXPECT_EQ(view.requests[3].maximum, 99.0);
  EXPECT_EQ(Field(kDamping), 0);
  ASSERT_TRUE(panel.ReadoutClicked(1017));
  EXPECT_EQ(view.requests[4].maximum, 100.0);
  EXPECT_EQ(Field(kPredelay), 100);
  // The COLOUR knob has no read-out, so no request is made and no answer is used.
  EXPECT_FALSE(panel.ReadoutClicked(1027));  // the COLOUR knob has none
}

TEST(HallmereMeterScale, EightSegmentsBetweenMinus20AndPlus3) {
  // The eight segments join at -20, -10, -7, -5, -3, -1, 0, 2 and 3 dB. Each dB moves the scale
  // 0.2 below -10, 2/3 from -10 to -7, 1.5 from -7 to -1, 3 from -1 to 0, 2.5 from 0 to 2, and 2
  // from 2 to 3. Example: -0.5 gives -7 + 0.5 * 3 = -5.5.
  EXPECT_DOUBLE_EQ(MeterScalePosition(-20.0), -20.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(-15.0), -19.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(-10.0), -18.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(-8.5), -17.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(-7.0), -16.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(-5.0), -13.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(-3.0), -10.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(-1.0), -7.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(-0.5), -5.5);  // k = 0 from -1 exclusive
  EXPECT_DOUBLE_EQ(MeterScalePosition(0.0), -4.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(1.0), -1.5);
  EXPECT_DOUBLE_EQ(MeterScalePosition(2.0), 1.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(2.5), 2.25);
  EXPECT_DOUBLE_EQ(MeterScalePosition(3.0), 3.0);
  EXPECT_DOUBLE_EQ(MeterScalePosition(-19.5), -19.9);
  EXPECT_TRUE(std::isnan(MeterScalePosition(std::nan(""))));
}

TEST_F(HallmerePanel, SteadyFullScaleNearsMinus4AndSilenceRestsAtMinus20) {
  const page::NeedleMeter& meter = *panel.Meter();
  EXPECT_EQ(meter.Value(), -20.0);
  // The angle goes down 104 degrees over the 23 units from -20 to +3 on the scale, about 4.521739
  // per unit; at -20 that is 38 + 23 * 4.521739 = 142.
  EXPECT_NEAR(meter.AngleDegrees(), 142.0, 1e-5);
  EXPECT_EQ(meter.End(), (Point{164 - 44, 81 - 34}));
  double last = meter.ScalePosition();
  // Each peak moves the needle 0.3 of the way to the new reading, so after 60 peaks the remaining
  // gap from -20 to 0 is 20 * 0.7^60, far inside 1e-6.
  for (int i = 0; i < 60; ++i) {
    panel.Peak(1.0f);
    EXPECT_GT(meter.ScalePosition(), last - 1e-12);  // never swings back
    last = meter.ScalePosition();
  }
  EXPECT_NEAR(meter.Value(), 0.0, 1e-6);
  EXPECT_LE(meter.Value(), 0.0);
  EXPECT_NEAR(meter.ScalePosition(), -4.0, 1e-5);
  // Scale -4 lies 7 units below +3, which gives 38 + 7 * 4.521739 degrees.
  EXPECT_NEAR(meter.AngleDegrees(), 7 * 4.521739 + 38, 1e-4);
  for (int i = 0; i < 200; ++i) panel.Peak(0.0f);
  EXPECT_NEAR(meter.Value(), -20.0, 1e-9);
  EXPECT_EQ(meter.End(), (Point{120, 47}));
  panel.Peak(4.0f);  // +12 dB shows as +3, with no clip lamp to light
  // A reading of +12 dB is cut to +3 before smoothing, so one peak from -20 gives -14 + 0.9 =
  // -13.1.
  EXPECT_NEAR(meter.Value(), -20.0 * 0.7 + 3.0 * 0.3, 1e-9);
  EXPECT_EQ(view.lampRepaints, 1);  // only the opening refresh
}

TEST(HallmereBackground, PaletteDisplaysTakeThe4BitBackground) {
  const page::PanelLayout& layout = PanelLayout();
  const auto name = [&](int index) {
    return std::string(layout.bitmaps[static_cast<std::size_t>(index)].resourceName);
  };
  // A true-colour display reports no colour count (-1).
  EXPECT_EQ(page::ColourCount(-1), page::kNoPalette);
  // A display with no palette takes the first bitmap; 16 or 256 colours both take the second.
  EXPECT_EQ(name(page::BackgroundFor(layout, page::ColourCount(-1))), "backgroud");
  EXPECT_EQ(name(page::BackgroundFor(layout, page::ColourCount(16))), "backgroud256");
  EXPECT_EQ(name(page::BackgroundFor(layout, page::ColourCount(256))), "backgroud256");
  EXPECT_EQ(name(page::BackgroundFor(layout, page::kNoPalette)), "backgroud");
  // The needle's face is restored from the first bitmap, the 8-bit one.
  EXPECT_EQ(name(0), "backgroud");
}

}  // namespace
}  // namespace velmora
