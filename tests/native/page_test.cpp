// The page toolkit's arithmetic: thumbs, presses, knobs, the value entry's
// texts and readings, and the needle meter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/echorin/echorin_panel.h"
#include "page/fader.h"
#include "page/knob.h"
#include "page/needle_meter.h"
#include "page/value_entry.h"

namespace velmora::page {
namespace {

constexpr FaderMapping kSpin{0, 100, true, 100};
constexpr FaderMapping kLevel{-600, 0, false, 0};

TEST(SkinnedFader, ThumbRunsFromZeroToTheEndOfItsTravel) {
  // 119 pixels long with a 26-pixel thumb: 93 pixels of travel.
  EXPECT_EQ(ThumbOffset(0, kSpin, 119, 26), 0);  // 0.0099 * 93 truncates to 0
  EXPECT_EQ(ThumbOffset(100, kSpin, 119, 26), 93);
  EXPECT_EQ(ThumbOffset(50, kSpin, 119, 26), 46);  // 51 / 101 * 93 = 46.96
  EXPECT_EQ(ThumbOffset(-600, kLevel, 119, 26), 0);
  EXPECT_EQ(ThumbOffset(0, kLevel, 119, 26), 93);
  // Every position lands inside the travel, in order.
  int last = 0;
  for (int p = -600; p <= 0; ++p) {
    const int offset = ThumbOffset(p, kLevel, 119, 26);
    ASSERT_GE(offset, last);
    ASSERT_LE(offset, 93);
    last = offset;
  }
}

TEST(SkinnedFader, MappingsInvertVerticalFaders) {
  constexpr FaderMapping time{0, 14999, true, 15000};
  EXPECT_EQ(time.Position(15000), 0);
  EXPECT_EQ(time.Value(0), 15000);
  EXPECT_EQ(time.Value(14999), 1);
  EXPECT_EQ(kLevel.Value(kLevel.Position(-136)), -136);
  EXPECT_EQ(time.Limit(20000), 14999);
  EXPECT_EQ(time.Limit(-3), 0);
}

TEST(SkinnedFader, PressesNearTheThumbGrabItFartherOnesPage) {
  // A horizontal level fader at -300: thumb at offset 46, centre 59.
  const FaderShape shape{false, 119, 26, kHorizontalGrabReach};
  const Span along{40, 51};
  const Span across{0, 17};
  const int centre = ThumbOffset(-300, kLevel, 119, 26) + 13;
  ASSERT_EQ(centre, 59);

  const FaderPress close = PressOnFader(shape, -300, kLevel, {centre + 10, 2}, along, across);
  EXPECT_TRUE(close.grabsThumb);
  EXPECT_EQ(close.point, (Point{49, 8}));  // one pixel inside the trackbar thumb's near edge

  const FaderPress left = PressOnFader(shape, -300, kLevel, {centre - 10, 15}, along, across);
  EXPECT_TRUE(left.grabsThumb);
  EXPECT_EQ(left.point, (Point{41, 8}));

  const FaderPress away = PressOnFader(shape, -300, kLevel, {centre + 20, 2}, along, across);
  EXPECT_FALSE(away.grabsThumb);
  EXPECT_EQ(away.point, (Point{centre + 20, 8}));  // pages, moved across only

  EXPECT_TRUE(PressOnFader(shape, -300, kLevel, {centre + 15, 0}, along, across).grabsThumb);
  EXPECT_FALSE(PressOnFader(shape, -300, kLevel, {centre + 16, 0}, along, across).grabsThumb);
}

TEST(SkinnedFader, VerticalFadersReachThirteenPixels) {
  const FaderShape shape{true, 119, 26, kVerticalGrabReach};
  const int centre = ThumbOffset(70, kSpin, 119, 26) + 13;
  const Span along{60, 70};
  const Span across{2, 16};
  const FaderPress grab = PressOnFader(shape, 70, kSpin, {0, centre + 13}, along, across);
  EXPECT_TRUE(grab.grabsThumb);
  EXPECT_EQ(grab.point, (Point{9, 68}));
  EXPECT_FALSE(PressOnFader(shape, 70, kSpin, {0, centre - 14}, along, across).grabsThumb);
}

TEST(Knob, PointerSweepsHalfATurnFromRightToLeft) {
  constexpr FaderMapping tone{0, 99, true, 100};
  const KnobSweep sweep{};
  EXPECT_DOUBLE_EQ(KnobAngle(0, tone, sweep), 1.8);
  EXPECT_DOUBLE_EQ(KnobAngle(99, tone, sweep), 180.0);
  // A 17 x 22 knob: centre (9, 11), pointer 11 pixels long.
  EXPECT_EQ(KnobCentre(17, 22), (Point{9, 11}));
  EXPECT_EQ(KnobPointerEnd(17, 22, 99, tone, sweep), (Point{-2, 11}));
  EXPECT_EQ(KnobPointerEnd(17, 22, 0, tone, sweep), (Point{19, 11}));  // 10.99 and 0.35 truncated
  const Point up = KnobPointerEnd(17, 22, 49, tone, sweep);            // 90 degrees
  EXPECT_EQ(up, (Point{9, 0}));
  // A sweep of three quarters of a turn that starts below the right.
  const KnobSweep wide{270.0, -45.0};
  EXPECT_DOUBLE_EQ(KnobAngle(659, {0, 659, false, 0}, wide), 225.0);
}

TEST(Knob, DraggingMovesOnePositionPerPixelWithinTheRange) {
  constexpr FaderMapping tone{0, 99, true, 100};
  EXPECT_EQ(KnobDragPosition(50, 200, 170, tone), 20);  // 30 pixels up
  EXPECT_EQ(KnobDragPosition(50, 200, 230, tone), 80);
  EXPECT_EQ(KnobDragPosition(50, 200, 100, tone), 0);  // stops at the minimum
  EXPECT_EQ(KnobDragPosition(50, 200, 400, tone), 99);
}

TEST(ValueEntry, DecimalsOpenWithOneDecimalAndTheirSign) {
  EXPECT_EQ(EntryText(EntryKind::kDecimal, -13.6), "-13.6");
  EXPECT_EQ(EntryText(EntryKind::kDecimal, -0.5), "-0.5");
  EXPECT_EQ(EntryText(EntryKind::kDecimal, 0.0), "0.0");
  EXPECT_EQ(EntryText(EntryKind::kDecimal, 484.0), "484.0");
  EXPECT_EQ(EntryText(EntryKind::kDecimal, 0.1), "0.1");
  EXPECT_EQ(EntryText(EntryKind::kDecimal, 1499.9), "1499.9");
  EXPECT_EQ(EntryText(EntryKind::kWhole, 30), "30");
  EXPECT_EQ(EntryText(EntryKind::kWhole, -7), "-7");
}

TEST(ValueEntry, TextsReadLikeTheRuntimeAndAreLimited) {
  const EntryRequest level{{0, 0}, EntryKind::kDecimal, -60.0, 0.0, -13.6};
  EXPECT_EQ(ConfirmedEntry(level, "5"), 0.0);
  EXPECT_EQ(ConfirmedEntry(level, "-75"), -60.0);
  EXPECT_EQ(ConfirmedEntry(level, "abc"), 0.0);
  EXPECT_EQ(ConfirmedEntry(level, "  -12.5dB"), -12.5);
  EXPECT_EQ(ConfirmedEntry(level, "-1e1"), -10.0);
  EXPECT_EQ(ConfirmedEntry(level, "-.5"), -0.5);
  EXPECT_EQ(ConfirmedEntry(level, "-1e999"), -60.0);
  EXPECT_EQ(ConfirmedEntry(level, "-"), 0.0);
  const EntryRequest spin{{0, 0}, EntryKind::kWhole, 0.0, 100.0, 30};
  EXPECT_EQ(ConfirmedEntry(spin, "150"), 100.0);
  EXPECT_EQ(ConfirmedEntry(spin, "42.9"), 42.0);
  EXPECT_EQ(ConfirmedEntry(spin, "+7x"), 7.0);
  EXPECT_EQ(ConfirmedEntry(spin, "-99999999999999999999"), 0.0);
  EXPECT_EQ(ReadEntry(EntryKind::kWhole, "99999999999999999999"), 2147483647.0);
}

class EchorinMeter : public ::testing::Test {
 protected:
  const page::MeterSpec& spec = *echorin::PanelLayout().meter;
  NeedleMeter meter{spec.gauge};
};

TEST_F(EchorinMeter, ScaleAndAnglesFollowThePrintedFace) {
  EXPECT_DOUBLE_EQ(echorin::MeterScalePosition(0.0), -3.5);
  EXPECT_DOUBLE_EQ(echorin::MeterScalePosition(-10.0), -17.0);
  EXPECT_DOUBLE_EQ(echorin::MeterScalePosition(3.0), 3.0);
  EXPECT_DOUBLE_EQ(echorin::MeterScalePosition(-20.0), -20.0);
  EXPECT_DOUBLE_EQ(echorin::MeterScalePosition(-15.0), -18.5);  // segment 0
  EXPECT_DOUBLE_EQ(echorin::MeterScalePosition(-0.25), -4.0);   // segment 9
  EXPECT_DOUBLE_EQ(echorin::MeterScalePosition(2.75), 2.5);     // segment 14
  // The scale climbs without a step back up to +1.5 dB; above it the
  // half-decibel segments start a quarter unit behind where the one before
  // ended, as the printed face has them.
  EXPECT_NEAR(echorin::MeterScalePosition(1.4999999), 0.0, 1e-6);
  EXPECT_NEAR(echorin::MeterScalePosition(1.5000001), -0.25, 1e-6);
  EXPECT_NEAR(echorin::MeterScalePosition(2.4999999), 2.25, 1e-6);
  EXPECT_NEAR(echorin::MeterScalePosition(2.5000001), 2.0, 1e-6);
  double last = -20.0;
  for (double v = -20.0; v <= 1.5; v += 0.01) {
    const double s = echorin::MeterScalePosition(v);
    ASSERT_GE(s, last - 1e-9) << v;
    last = s;
  }
  EXPECT_NEAR(meter.AngleDegrees(), 161.0, 1e-5);  // at rest, -20
}

TEST_F(EchorinMeter, PeaksMoveTheNeedleThirtyPercentOfTheWay) {
  EXPECT_EQ(MeterLevel(0.0f), -20.0);
  EXPECT_EQ(MeterLevel(std::numeric_limits<float>::quiet_NaN()), -20.0);
  EXPECT_EQ(MeterLevel(10.0f), 3.0);
  EXPECT_NEAR(MeterLevel(0.5f), -6.0206, 1e-4);

  EXPECT_FALSE(meter.Update(1.0f));
  EXPECT_DOUBLE_EQ(meter.Value(), -14.0);
  for (int i = 0; i < 200; ++i) meter.Update(1.0f);
  EXPECT_NEAR(meter.Value(), 0.0, 1e-9);
  EXPECT_NEAR(meter.ScalePosition(), -3.5, 1e-9);
  EXPECT_TRUE(meter.Update(1.0001f));  // over full scale
  for (int i = 0; i < 200; ++i) meter.Update(100.0f);
  EXPECT_NEAR(meter.AngleDegrees(), 18.0, 1e-6);
  // At +3 dB: 18 degrees, 40 pixels from the pivot (115, 82).
  EXPECT_EQ(meter.End(), (Point{115 + 38, 82 - 12}));
  // Back to rest as if a peak of 0.1 (as a 32-bit float, a hair above
  // -20 dB) had come.
  meter.Reset();
  EXPECT_NEAR(meter.Value(), -20.0, 1e-7);
  EXPECT_EQ(meter.End(), (Point{115 - 37, 82 - 13}));  // 161 degrees
}

}  // namespace
}  // namespace velmora::page
