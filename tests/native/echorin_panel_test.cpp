// Echorin's panel rules over a real EffectCore: read-out texts, faders and
// their gangs, knobs, lamps, value entry and the meter's clip lamp.
#include "effects/echorin/echorin_panel.h"

#include <gtest/gtest.h>

#include "effects/echorin/echorin_descriptor.h"
#include "effects/echorin/echorin_fields.h"
#include "page/page_controller.h"
#include "page_test_support.h"

namespace velmora {
namespace {

using namespace echorin;
using page::Point;

// Each test runs a PageController over the Echorin layout, backed by a real EffectCore. The panel
// writes fields through CoreFields, and RecordingView captures texts, positions and repaints.
class EchorinPanel : public ::testing::Test {
 protected:
  // Program 0 is selected first, so that RefreshAll pushes that program's values into the view.
  void SetUp() override {
    core.SelectProgram(0);
    panel.RefreshAll();
  }
  std::int32_t Field(int f) { return fields.Get(f); }
  // The centre of a lamp area.
  Point CentreOf(int id) {
    // The centre uses integer halves of the lamp area's width and height.
    for (const page::LampSpec& lamp : PanelLayout().lamps) {
      if (lamp.id == id)
        return {lamp.area.x + lamp.area.width / 2, lamp.area.y + lamp.area.height / 2};
    }
    // When the lamp is missing, the test is marked failed but keeps running, and the default point
    // is returned.
    ADD_FAILURE() << "no lamp " << id;
    return {};
  }
  // Returns the nth lamp carrying this id, since the table may hold an id more than once. nth
  // counts down only on lamps that match.
  const page::LampSpec& Lamp(int id, int nth = 0) {
    for (const page::LampSpec& lamp : PanelLayout().lamps) {
      if (lamp.id == id && nth-- == 0) return lamp;
    }
    // A reference has nothing to return for a missing lamp, so the test throws instead.
    throw std::runtime_error("no lamp");
  }

  // Members are built in declaration order: core needs windows, fields needs core, and panel needs
  // fields and view. Reordering these lines would hand them unbuilt objects.
  testing::RecordingWindows windows;
  EffectCore core{Descriptor(), windows};
  testing::CoreFields fields{core};
  testing::RecordingView view;
  page::PageController panel{PanelLayout(), fields, view};
};

// Time 14520 at range 0 is 4840 tenths of a millisecond, shown as "484.0".
TEST_F(EchorinPanel, OpensShowingTheDefaultProgram) {
  EXPECT_EQ(view.texts[1006], "484.0");
  EXPECT_EQ(view.texts[1009], "484.0");
  EXPECT_EQ(view.texts[1013], "30");
  EXPECT_EQ(view.texts[1015], "30");
  EXPECT_EQ(view.texts[1005], "-13.6");
  EXPECT_EQ(view.texts[1011], "-13.6");
  EXPECT_EQ(view.texts[1016], "0.0");
  EXPECT_EQ(view.texts[1041], "-1.5");
  // The time fader is inverted: its position is 15000 minus the raw time. The spin fader is 100
  // minus the spin, and the tone knob is 100 minus the tone.
  EXPECT_EQ(view.positions[1034], 15000 - 14520);
  EXPECT_EQ(view.positions[1035], 70);
  EXPECT_EQ(view.positions[1032], -136);
  EXPECT_EQ(view.positions[2000], -15);
  EXPECT_EQ(view.positions[1039], 0);
  EXPECT_EQ(view.positions.size(), 10u);
  EXPECT_EQ(view.texts.size(), 8u);
}

// 15000 at range 1 is 10000 tenths, so 1000 ms, which is shown without a decimal.
TEST_F(EchorinPanel, TimeTextsFollowTheRange) {
  const auto timeText = [&](std::int32_t raw, std::int32_t range) {
    fields.Put(kLeftTime, raw);
    fields.Put(kLeftRange, range);
    panel.Refresh(1006);
    return view.texts[1006];
  };
  EXPECT_EQ(timeText(15000, 0), "500.0");
  EXPECT_EQ(timeText(15000, 1), "1000");
  EXPECT_EQ(timeText(15000, 2), "1500");
  // Above 999.9 ms whole milliseconds, truncated.
  EXPECT_EQ(timeText(14999, 2), "1499");
  // 9999 at range 2 stays below 1000 ms and keeps its tenth. Raw 1 at range 0 gives 0 tenths,
  // which is raised to 1 and shown as "0.1".
  EXPECT_EQ(timeText(9999, 2), "999.9");
  EXPECT_EQ(timeText(1, 0), "0.1");
  fields.Put(kGain, -200);
  fields.Put(kMix, -600);
  panel.Refresh(32700);  // the format notification's id refreshes all
  EXPECT_EQ(view.texts[1041], "-20.0");
  EXPECT_EQ(view.texts[1016], "-Inf.");
}

// Fader position 5000 is raw 10000. At range 0 that is 3333 tenths, shown as "333.3". A gain above
// 200 is clamped to 200.
TEST_F(EchorinPanel, FadersWriteThroughTheirMappings) {
  panel.FaderMoved(1034, 5000);  // position 5000 is raw time 10000
  EXPECT_EQ(Field(kLeftTime), 10000);
  EXPECT_EQ(view.texts[1006], "333.3");
  EXPECT_EQ(Field(kRightTime), 14520);  // no gang
  panel.FaderMoved(1033, -250);
  EXPECT_EQ(Field(kMix), -250);
  EXPECT_EQ(view.texts[1016], "-25.0");
  panel.FaderMoved(2000, 250);  // beyond the trackbar's range
  EXPECT_EQ(Field(kGain), 200);
  EXPECT_EQ(view.repainted, (std::vector<int>{1034, 1033, 2000}));
}

// A ganged move adds the same difference to the partner, and the result is clamped to the field's
// range. Spin 20 to 40 adds 20, so the right spin's 90 becomes 110, clamped to 100.
TEST_F(EchorinPanel, GangedFadersMoveTheirPartnersByTheSameDifference) {
  fields.Put(kLeftSpin, 20);
  fields.Put(kRightSpin, 90);
  panel.Click(CentreOf(1007));  // spin gang on
  ASSERT_TRUE(panel.SwitchOn(kSpinGang));
  panel.FaderMoved(1035, 100 - 40);
  EXPECT_EQ(Field(kLeftSpin), 40);
  EXPECT_EQ(Field(kRightSpin), 100);   // 110, clamped
  EXPECT_EQ(view.positions[1008], 0);  // the right fader at the top
  EXPECT_EQ(view.texts[1015], "100");

  // The pair keeps its offset away from the limits.
  panel.Click(CentreOf(1006));  // time gang on
  fields.Put(kRightTime, 9000);
  // Left 14520 to 13520 is -1000, so the right time moves from 9000 to 8000, and its fader
  // position becomes 15000 - 8000 = 7000.
  panel.FaderMoved(1034, 15000 - 13520);  // left 14520 -> 13520
  EXPECT_EQ(Field(kLeftTime), 13520);
  EXPECT_EQ(Field(kRightTime), 8000);
  EXPECT_EQ(view.positions[1036], 7000);
  panel.FaderMoved(1036, 15000 - 9000);  // and from the right side
  EXPECT_EQ(Field(kLeftTime), 14520);

  // Levels: the gang switch is its own; off again, the partner stays put.
  panel.Click(CentreOf(1008));
  // Fader 1031 moving from -136 to -600 is a change of -464, and the left level follows it to
  // -600. Once the gang is off, moving 1031 again leaves the left level where it was.
  panel.FaderMoved(1031, -600);
  EXPECT_EQ(Field(kLeftDelayLevel), -600);  // -136 - 464
  panel.Click(CentreOf(1008));
  panel.FaderMoved(1031, -100);
  EXPECT_EQ(Field(kLeftDelayLevel), -600);
}

// Position 40 is tone 60. The reset lamp lights when the tone leaves 100, and the lamp is
// repainted only when its state flips.
TEST_F(EchorinPanel, KnobsTurnTonesAndLightTheirResetLamps) {
  EXPECT_FALSE(panel.LampLit(Lamp(1003)));
  const int repaints = view.lampRepaints;
  panel.KnobTurned(1039, 40);
  EXPECT_EQ(Field(kLeftTone), 60);
  EXPECT_TRUE(panel.LampLit(Lamp(1003)));
  EXPECT_EQ(view.lampRepaints, repaints + 1);  // crossed from 100
  panel.KnobTurned(1039, 30);
  EXPECT_EQ(view.lampRepaints, repaints + 1);  // no lamp changed
  panel.Click(CentreOf(1003));
  EXPECT_EQ(Field(kLeftTone), 100);
  EXPECT_EQ(view.positions[1039], 0);
  EXPECT_FALSE(panel.LampLit(Lamp(1003)));
  EXPECT_EQ(Field(kRightTone), 100);
}

// Lamps 1000 to 1002 select the meter source, with 1002 giving source 2, and lamp 2001 toggles
// bypass.
TEST_F(EchorinPanel, LampAreasActInTableOrder) {
  panel.Click(CentreOf(1000));
  EXPECT_EQ(core.MeterSource(), 0);
  EXPECT_TRUE(panel.LampLit(Lamp(1000)));
  EXPECT_FALSE(panel.LampLit(Lamp(1001)));
  panel.Click(CentreOf(1002));
  EXPECT_EQ(core.MeterSource(), 2);

  panel.Click(CentreOf(2001));
  EXPECT_EQ(Field(kBypass), 1);
  EXPECT_TRUE(panel.LampLit(Lamp(2001)));
  panel.Click(CentreOf(2001));
  EXPECT_EQ(Field(kBypass), 0);

  // A range lamp sets the range and refreshes the times' texts.
  panel.Click({66 + 17, 142 + 9});  // the bottom-right pixel of x2 on the left
  EXPECT_EQ(Field(kLeftRange), 1);
  EXPECT_EQ(view.texts[1006], "968.0");
  EXPECT_TRUE(panel.LampLit(Lamp(1010)));
  EXPECT_FALSE(panel.LampLit(Lamp(1009)));
  EXPECT_FALSE(panel.Click({66 + 18, 142 + 10}));  // the right and bottom edges are outside
  panel.Click(CentreOf(1014));
  EXPECT_EQ(Field(kRightRange), 2);
  // At range 2, 14520 tenths is 1452.0 ms, which is shown in whole milliseconds.
  EXPECT_EQ(view.texts[1009], "1452");

  panel.Click(CentreOf(10100));
  EXPECT_EQ(view.aboutBoxes, 1);
  EXPECT_FALSE(panel.Click({5, 5}));
}

// Exactly 1.0 is not a clip, but anything above it lights the clip lamp. Each Peak repaints the
// meter once.
TEST_F(EchorinPanel, PeaksAboveFullScaleLightClipUntilClicked) {
  panel.Peak(1.0f);
  EXPECT_FALSE(panel.SwitchOn(kClipSwitch));
  panel.Peak(1.0001f);
  EXPECT_TRUE(panel.SwitchOn(kClipSwitch));
  EXPECT_TRUE(panel.LampLit(Lamp(1005)));
  EXPECT_EQ(view.meterRepaints, 2);
  panel.StreamChanged();
  // After the stream changes, the meter reads -20.0, but the clip lamp stays lit.
  EXPECT_NEAR(panel.Meter()->Value(), -20.0, 1e-7);
  EXPECT_TRUE(panel.SwitchOn(kClipSwitch));  // only a click puts it out
  panel.Click(CentreOf(1005));
  EXPECT_FALSE(panel.SwitchOn(kClipSwitch));
}

// Answers are taken in order, one for each entry request. Each typed decibel value is stored times
// ten: -13.6 becomes -136, -0.5 becomes -5 and -20 becomes -200.
TEST_F(EchorinPanel, TypedValuesAreStoredTimesTen) {
  view.answers = {-13.6, -5.0 / 10.0, -20.0};
  ASSERT_TRUE(panel.ReadoutClicked(1016));
  ASSERT_EQ(view.requests.size(), 1u);
  const page::EntryRequest& mix = view.requests[0];
  // The mix entry's current value is 0.0 because the default program's mix is 0, and the left
  // level's current value is its -136 divided by ten.
  EXPECT_EQ(mix.corner, (Point{383, 274}));
  EXPECT_EQ(mix.kind, page::EntryKind::kDecimal);
  EXPECT_EQ(mix.minimum, -60.0);
  EXPECT_EQ(mix.maximum, 0.0);
  EXPECT_EQ(mix.current, 0.0);
  EXPECT_EQ(Field(kMix), -136);
  ASSERT_TRUE(panel.ReadoutClicked(1005));
  EXPECT_EQ(Field(kLeftDelayLevel), -5);
  EXPECT_EQ(view.requests[1].current, -13.6);
  ASSERT_TRUE(panel.ReadoutClicked(1041));
  EXPECT_EQ(Field(kGain), -200);
  EXPECT_EQ(view.requests[2].minimum, -20.0);
  EXPECT_EQ(view.texts[1041], "-20.0");

  // Spin is entered as a whole number between 0 and 100 and stored as typed.
  view.answers = {77};
  ASSERT_TRUE(panel.ReadoutClicked(1015));
  EXPECT_EQ(view.requests[3].kind, page::EntryKind::kWhole);
  EXPECT_EQ(view.requests[3].maximum, 100.0);
  EXPECT_EQ(Field(kRightSpin), 77);
  EXPECT_FALSE(panel.ReadoutClicked(1034));  // a fader, not a read-out
}

// 700 ms exceeds range 0's 500 ms, so the range is raised to 1 and raw = 7000 tenths * 3 / 2 =
// 10500.
TEST_F(EchorinPanel, TimeEntriesRaiseTheRangeFirst) {
  view.answers = {700.0};
  ASSERT_TRUE(panel.ReadoutClicked(1006));
  EXPECT_EQ(view.requests[0].corner, (Point{51, 306}));
  EXPECT_EQ(view.requests[0].current, 484.0);
  EXPECT_EQ(view.requests[0].minimum, 0.1);
  EXPECT_EQ(view.requests[0].maximum, 1500.0);
  EXPECT_EQ(Field(kLeftRange), 1);
  EXPECT_EQ(Field(kLeftTime), 10500);
  EXPECT_EQ(view.texts[1006], "700.0");

  // A right range already at 2 stays at 2, so 600 ms is stored as 6000 tenths unchanged.
  fields.Put(kRightRange, 2);
  view.answers = {600.0};
  ASSERT_TRUE(panel.ReadoutClicked(1009));
  EXPECT_EQ(Field(kRightRange), 2);  // never lowered
  EXPECT_EQ(Field(kRightTime), 6000);

  // 1000.0 ms still fits range 1, whose maximum is 1000 ms, while 1000.1 needs range 2. At range
  // 0, 0.1 ms is 1 tenth times 3, so raw 3. 1500 ms at range 1 is raw 15000.
  EXPECT_EQ(EnterTime(1000.0, 0).range, 1);
  EXPECT_EQ(EnterTime(1000.1, 0).range, 2);
  EXPECT_EQ(EnterTime(500.0, 0).rawTime, 15000);
  EXPECT_EQ(EnterTime(0.1, 0).rawTime, 3);
  EXPECT_EQ(EnterTime(1500.0, 1).rawTime, 15000);
}

// 14521 / 3 truncates to 4840, so it reads as 484.0. Cancelling must not write that shown value
// back as 14520, and must leave no change pending since the snapshot.
TEST_F(EchorinPanel, ACancelledEntryChangesNothing) {
  fields.Put(kLeftTime, 14521);  // shown as 484.0, like 14520
  core.TakeSnapshot();
  ASSERT_TRUE(panel.ReadoutClicked(1006));  // no answer: cancelled
  EXPECT_EQ(Field(kLeftTime), 14521);
  EXPECT_FALSE(core.ChangedPending());
}

}  // namespace
}  // namespace velmora
