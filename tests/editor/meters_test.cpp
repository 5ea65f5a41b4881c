// The needle meter's tables, speed limit and swept area, and the level bars'
// peak hold, scales and colours.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "editor/drawing.h"
#include "editor/level_bar.h"
#include "editor/needle_meter.h"
#include "editor_test_support.h"

namespace velmora::editor {
namespace {

using testing::NumberLink;
using testing::PixelAt;
using testing::RecordingHost;
using Bgr = std::array<std::uint8_t, 3>;

ControlParts MeterParts(RecordingHost& host, NumberLink& link, Rect rect, std::int32_t slot) {
  ControlParts parts;
  parts.host = &host;
  parts.link = &link;
  parts.parameter = slot;
  parts.rect = rect;
  parts.background = testing::Picture(120, 220, [](auto, auto) { return Colour{90, 90, 90, 255}; });
  return parts;
}

// A face like Tavelin's: pivot below the face, needle 63 long, shown above y = 86.
constexpr NeedleGeometry kFace{46, 87, 63, 55, {0, 0, 0, 255}};

TEST(NeedleMeter, TablesRunFrom135To45Degrees) {
  RecordingHost host(120, 100);
  NumberLink link;
  const NeedleMeter meter(MeterParts(host, link, {0, 0, 98, 55}, 0), kFace);
  EXPECT_EQ(meter.Rise(0), 45);
  EXPECT_EQ(meter.Offset(0), -44);  // trunc(-44.55 + 0.5)
  EXPECT_EQ(meter.Rise(124), 63);
  EXPECT_EQ(meter.Offset(124), 0);
  EXPECT_EQ(meter.Rise(249), 45);
  EXPECT_EQ(meter.Offset(249), 45);
  for (std::int32_t i = 1; i < NeedleMeter::kTableSize; ++i)
    EXPECT_GE(meter.Offset(i), meter.Offset(i - 1)) << i;
  EXPECT_EQ(NeedleMeter::IndexFor(1.0f), 224);
  EXPECT_EQ(NeedleMeter::IndexFor(7.0f), 224);
  EXPECT_EQ(NeedleMeter::IndexFor(0.1f), 22);
  EXPECT_EQ(NeedleMeter::IndexFor(-1.0f), 0);
}

TEST(NeedleMeter, FollowsAtThreeDecibelsATickAndRestsAtATenth) {
  float d = 0.0f;
  d = NeedleMeter::Follow(d, 0.0f);
  EXPECT_FLOAT_EQ(d, 0.1f);
  for (int i = 0; i < 50; ++i) {
    const float next = NeedleMeter::Follow(d, 1.0f);
    EXPECT_LE(next, d * 1.4285715f * 1.000001f);
    d = next;
  }
  EXPECT_FLOAT_EQ(d, 0.70794576f);  // a full-scale reading shows 3 dB down
  const float fallen = NeedleMeter::Follow(d, 0.0f);
  EXPECT_FLOAT_EQ(fallen, d * 0.7f);
  for (int i = 0; i < 50; ++i) {
    d = NeedleMeter::Follow(d, 0.0f);
    EXPECT_GE(d, 0.1f);
  }
  EXPECT_FLOAT_EQ(d, 0.1f);
  EXPECT_FLOAT_EQ(NeedleMeter::Follow(0.5f, std::nanf("")), 0.1f);
}

TEST(NeedleMeter, DrawsAboveTheBaselineAndCopiesOnlyTheSweptArea) {
  RecordingHost host(120, 100);
  NumberLink link;
  NeedleMeter meter(MeterParts(host, link, {0, 0, 98, 55}, 2), kFace);
  FillRect(host.Surface(), host.Surface().Bounds(), {90, 90, 90, 255});
  meter.Refresh();
  // At rest (index 0) the needle runs from the baseline up to the tip.
  const NeedleMeter::Segment rest = meter.NeedleAt(0);
  EXPECT_EQ(rest.y0, 55);
  EXPECT_EQ(rest.x1, 46 - 44);
  EXPECT_EQ(rest.y1, 87 - 45);
  EXPECT_EQ(rest.x0, 46 + static_cast<std::int32_t>(std::lround(-44.0 / 45.0 * 32.0)));
  EXPECT_EQ(PixelAt(host.Surface(), rest.x1, rest.y1), (Bgr{0, 0, 0}));
  EXPECT_EQ(PixelAt(host.Surface(), rest.x0, rest.y0), (Bgr{0, 0, 0}));
  // Nothing of the line from the pivot shows below the baseline.
  EXPECT_EQ(PixelAt(host.Surface(), 16, 56), (Bgr{90, 90, 90}));
  EXPECT_EQ(PixelAt(host.Surface(), 15, 57), (Bgr{90, 90, 90}));

  link.meterReadings = {0.0f, 0.0f};
  meter.TimerTick();  // to 0.1: index 22
  const Rect swept = Union(NeedleMeter::BoundsOf(rest), NeedleMeter::BoundsOf(meter.NeedleAt(22)));
  ASSERT_EQ(host.copies.size(), 1u);
  EXPECT_EQ(host.copies.back(), swept);
  EXPECT_EQ(PixelAt(host.Surface(), rest.x1, rest.y1), (Bgr{90, 90, 90}));  // old needle gone
  meter.TimerTick();  // still 0.1: nothing to copy
  EXPECT_EQ(host.copies.size(), 1u);
  EXPECT_FLOAT_EQ(meter.Displayed(), 0.1f);
}

class LevelBars : public ::testing::Test {
 protected:
  LevelBar Bar(std::int32_t slot) {
    return LevelBar(MeterParts(host, link, {10, 10, 9, 198}, slot));
  }
  Bgr Row(std::int32_t row) { return PixelAt(host.Surface(), 14, 10 + row); }

  RecordingHost host{120, 220};
  NumberLink link;
};

TEST_F(LevelBars, AHalfLevelLights159RowsFromTheBottom) {
  LevelBar bar = Bar(0);
  link.meterReadings = {0.5f};
  bar.TimerTick();
  EXPECT_EQ(bar.LitRows(bar.Held()), 159);
  EXPECT_EQ(Row(197), (Bgr{122, 118, 18}));  // the bottom row's colour
  EXPECT_EQ(Row(39), (Bgr{static_cast<std::uint8_t>(209 - 87.0 * 39 / 198),
                          static_cast<std::uint8_t>(191 - 73.0 * 39 / 198),
                          static_cast<std::uint8_t>(32 - 14.0 * 39 / 198)}));
  EXPECT_EQ(Row(38), (Bgr{0, 0, 0}));
  EXPECT_EQ(Row(0), (Bgr{0, 0, 0}));
  EXPECT_EQ(host.copies.back(), (Rect{10, 10, 9, 198}));
}

TEST_F(LevelBars, AHalfGainLights89RowsFromTheTop) {
  LevelBar bar = Bar(4);
  link.meterReadings = {0.5f};
  bar.TimerTick();
  EXPECT_EQ(bar.LitRows(bar.Held()), 89);
  EXPECT_EQ(Row(0), (Bgr{0, 191, 129}));
  EXPECT_EQ(Row(88), (Bgr{static_cast<std::uint8_t>(23.0 * 88 / 198),
                          static_cast<std::uint8_t>(191 + 64.0 * 88 / 198),
                          static_cast<std::uint8_t>(129 + 36.0 * 88 / 198)}));
  EXPECT_EQ(Row(89), (Bgr{0, 0, 0}));
  // No reduction (a gain of 1) lights nothing; a gain of 0 fills the bar.
  link.meterReadings = {1.0f};
  LevelBar idle = Bar(5);
  idle.TimerTick();
  EXPECT_EQ(idle.LitRows(idle.Held()), 0);
  EXPECT_EQ(bar.LitRows(1.0f), 198);
}

TEST_F(LevelBars, TheHeldValueFallsEachTickUntilDark) {
  LevelBar bar = Bar(1);
  link.meterReadings = {1.0f};
  bar.TimerTick();
  link.lastMeter = 0.0f;
  EXPECT_EQ(bar.LitRows(bar.Held()), 198);
  float previous = bar.Held();
  int ticks = 0;
  while (bar.Held() > 0.0f && ticks < 100) {
    bar.TimerTick();  // the meter reads 0 from now on
    ++ticks;
    if (bar.Held() > 0.0f) {
      EXPECT_NEAR(bar.Held() / previous, 0.7717915f, 1e-5f);
      previous = bar.Held();
    }
  }
  // 0.77179^44 is just above 0.00001, the 45th fall reaches it.
  EXPECT_EQ(ticks, 45);
  EXPECT_LE(previous * 0.7717915f, 0.00001f);
  EXPECT_EQ(Row(197), (Bgr{0, 0, 0}));
  // A level that is not a number darkens the bar rather than stopping it.
  link.meterReadings = {std::nanf("")};
  bar.TimerTick();
  EXPECT_EQ(bar.Held(), 0.0f);
}

}  // namespace
}  // namespace velmora::editor
