// The panel's curve: the flat strip, a full-height peak, the drawing of a
// column, and that an unchanged setting costs no transform.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "effects/mirellon/mirellon_curve.h"
#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_fields.h"

namespace velmora::mirellon {
namespace {

using Block = std::array<std::int32_t, kFieldCount>;

Block Defaults() {
  Block block{};
  const auto& program = Descriptor().programs[0].values;
  for (int f = 0; f < kFieldCount; ++f) {
    const auto& spec = Descriptor().fields[static_cast<std::size_t>(f)];
    const std::int32_t v = program[static_cast<std::size_t>(f)];
    block[static_cast<std::size_t>(f)] = v < spec.minimum ? spec.minimum : v > spec.maximum ? spec.maximum : v;
  }
  return block;
}

TEST(MirellonCurve, PointsRunOverThreeDecadesSevenBinsAbove) {
  const auto& p = CurvePoints();
  EXPECT_EQ(p[0].frequency, 20);
  EXPECT_EQ(p[0].bin, 14);  // 7 + trunc(20 * 0.37125)
  EXPECT_EQ(p[73].frequency, 632);  // half way: 20 * 10^1.5, truncated
  EXPECT_EQ(p[145].frequency, 19075);
  for (std::size_t i = 1; i < p.size(); ++i) {
    EXPECT_GE(p[i].frequency, p[i - 1].frequency);
    EXPECT_EQ(p[i].bin, 7 + static_cast<int>(p[i].frequency * 0.37125));
  }
}

TEST(MirellonCurve, LevelsAndColumns) {
  EXPECT_EQ(CurveColumnY(CurveLevel(1.0)), 183);
  EXPECT_EQ(CurveColumnY(CurveLevel(0.0)), 224);   // silence sits at the floor
  EXPECT_EQ(CurveColumnY(CurveLevel(1e6)), 143);   // +120 dB at the top
  EXPECT_DOUBLE_EQ(CurveLevel(0.001), -24.0);
  EXPECT_EQ(CurveColumnY(-24.0), 224);
  EXPECT_EQ(CurveColumnY(24.0), 143);
  EXPECT_EQ(CurveColumnY(6.0), 173);  // 224 - 30/49 * 82 = 173.8
  EXPECT_EQ(CurveColumnColour(0), (page::Colour{41, 243, 6}));
  EXPECT_EQ(CurveColumnColour(73), (page::Colour{132, 129, 12}));
  EXPECT_EQ(CurveColumnColour(145), (page::Colour{221, 17, 17}));
}

TEST(MirellonCurve, ColumnsAreDrawnBottomUpWithTheZeroLine) {
  ResponseCurve curve;
  CurveStrip strip;
  const page::Colour marker{1, 2, 3};
  strip.pixels.fill(marker);
  const auto colour = CurveColumnColour(0);
  const page::Colour black{0, 0, 0}, edge{0x90, 0x90, 0x90}, zero{0x78, 0x78, 0x78};
  // A boost to y 150: colour up to the 0 dB line, the two grey rows, colour
  // again up to just below y 150, black above; the top row stays untouched.
  ColumnStrokes c = CurveColumn(0, 150);
  ASSERT_EQ(c.count, 6);
  int y = 224;
  std::array<page::Colour, 82> drawn{};
  drawn.fill(marker);
  for (int k = 0; k < c.count; ++k) {
    for (; y > c.strokes[static_cast<std::size_t>(k)].toY; --y) drawn[static_cast<std::size_t>(y - 143)] = c.strokes[static_cast<std::size_t>(k)].colour;
  }
  for (int row = 224; row >= 186; --row) EXPECT_EQ(drawn[static_cast<std::size_t>(row - 143)], colour) << row;
  EXPECT_EQ(drawn[185 - 143], edge);
  EXPECT_EQ(drawn[184 - 143], zero);
  for (int row = 183; row >= 151; --row) EXPECT_EQ(drawn[static_cast<std::size_t>(row - 143)], colour) << row;
  for (int row = 150; row >= 144; --row) EXPECT_EQ(drawn[static_cast<std::size_t>(row - 143)], black) << row;
  EXPECT_EQ(drawn[0], marker);
  // A cut to y 200: colour below it, black between it and the grey rows.
  c = CurveColumn(0, 200);
  EXPECT_EQ(c.count, 5);
  EXPECT_EQ(c.strokes[0].toY, 200);
  EXPECT_EQ(c.strokes[1].colour, black);
  EXPECT_EQ(c.strokes[4].toY, 143);
}

TEST(MirellonCurve, AllBandsOffIsFlatAtZero) {
  Block block = Defaults();
  for (int b = 0; b < 6; ++b) block[static_cast<std::size_t>(kBand1Gain + b)] = 200;
  block[kLowShelfGain] = -200;
  block[kHighShelfGain] = 240;
  for (int f = kBand1On; f <= kHighShelfOn; ++f) block[static_cast<std::size_t>(f)] = 0;
  ResponseCurve curve;
  curve.Update(block.data());
  CurveStrip strip;
  curve.Draw(strip);
  for (int i = 0; i < kCurvePoints; ++i) {
    EXPECT_EQ(curve.ColumnY(i), 183) << i;
    EXPECT_EQ(strip.At(i, 184), (page::Colour{0x78, 0x78, 0x78}));
    EXPECT_EQ(strip.At(i, 186), CurveColumnColour(i));
    EXPECT_EQ(strip.At(i, 183), (page::Colour{0, 0, 0}));
  }
}

TEST(MirellonCurve, FullBoostAtOneKilohertzReachesTheTop) {
  Block block = Defaults();
  block[kBand4Gain] = 240;
  block[kBand4Range] = 3;
  block[kBand4Freq] = 1000;
  block[kBand4Width] = 10;
  ResponseCurve curve;
  curve.Update(block.data());
  int top = 224;
  int topColumn = -1;
  for (int i = 0; i < kCurvePoints; ++i) {
    if (curve.ColumnY(i) < top) {
      top = curve.ColumnY(i);
      topColumn = i;
    }
  }
  EXPECT_EQ(top, 143);
  // Around 1 kHz, read seven bins higher: the middle of the strip.
  EXPECT_GT(topColumn, 60);
  EXPECT_LT(topColumn, 100);
  EXPECT_EQ(curve.ColumnY(0), 183);  // far below the peak: 0 dB
  EXPECT_NEAR(curve.Level(0), 0.0, 0.05);
}

TEST(MirellonCurve, TransformRunsOnlyWhenABandChanged) {
  Block block = Defaults();
  ResponseCurve curve;
  EXPECT_TRUE(curve.Update(block.data()));
  EXPECT_EQ(curve.Transforms(), 1);
  EXPECT_FALSE(curve.Update(block.data()));
  // Fields that do not shape the curve cost nothing.
  block[kInputGain] = -100;
  block[kBypass] = 1;
  EXPECT_FALSE(curve.Update(block.data()));
  block[kBand2Gain] = 100;
  EXPECT_TRUE(curve.Update(block.data()));
  EXPECT_EQ(curve.Transforms(), 2);
  EXPECT_GT(curve.Level(34), 1.0);
  // Switched off, the band is at unit gain whatever its slider says.
  block[kBand2On] = 0;
  EXPECT_TRUE(curve.Update(block.data()));
  block[kBand2Gain] = -100;
  EXPECT_FALSE(curve.Update(block.data()));
  EXPECT_EQ(curve.Transforms(), 3);
  EXPECT_EQ(curve.ColumnY(34), 183);
  block[kBand2On] = 1;
  block[kBand2Freq] = 121;
  EXPECT_TRUE(curve.Update(block.data()));
  EXPECT_EQ(curve.Transforms(), 4);
}

TEST(MirellonCurve, SingleRunFlushesTinyStateAsTheEngineDoes) {
  BiquadSection s(kPeak);
  DesignSection(s, 1000.0, 1.0, 44100.0, 2.0);
  std::array<float, 4> buffer{1e-12f, 0.0f, 0.0f, 0.0f};
  RunSectionSingle(s, buffer.data(), buffer.size());
  EXPECT_EQ(s.x1, 0.0);
  EXPECT_EQ(s.y1, 0.0);
  EXPECT_EQ(s.y2, 0.0);
  EXPECT_NE(buffer[0], 0.0f);
}

}  // namespace
}  // namespace velmora::mirellon
