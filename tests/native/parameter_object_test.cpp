// The compressors' parameter objects: mappings between stored integers and
// fader positions, clamping, read-out and edit texts, the record helpers.
#include <gtest/gtest.h>

#include "shell/little_endian.h"
#include "shell/record_header.h"

#include <cmath>
#include <string>

#include "maths/maths.h"
#include "shell/parameter_object.h"
#include "effects/orvane/orvane_descriptor.h"
#include "effects/orvane/orvane_fields.h"
#include "effects/tavelin/tavelin_descriptor.h"
#include "effects/tavelin/tavelin_fields.h"

namespace velmora {
namespace {

const ParameterSpec& OrvaneSpec(std::int32_t id) { return orvane::ParameterSpecs()[id]; }
const ParameterSpec& TavelinSpec(std::int32_t id) { return tavelin::ParameterSpecs()[id]; }

TEST(ParameterMapping, LogarithmicPositionsFollowTheCurve) {
  ParameterObject release(OrvaneSpec(orvane::kRelease));
  release.SetPosition(0.5);
  // 1 + integer part of ((sqrt(1000) - 1) / 999 * 99999).
  EXPECT_EQ(release.Value(), 3066);
  release.SetPosition(0.0);
  EXPECT_EQ(release.Value(), 1);
  release.SetPosition(1.0);
  EXPECT_EQ(release.Value(), 100000);

  // Near the top the curve snaps to the maximum; its read-out has no point.
  ParameterObject ratio(TavelinSpec(tavelin::kRatio));
  ratio.SetPosition(0.9999999);
  EXPECT_EQ(ratio.Value(), 3000);
  EXPECT_EQ(ratio.Text(TextForm::kReadout), "30");

  // The default attack sits at about 0.632 on its fader.
  ParameterObject attack(TavelinSpec(tavelin::kAttack));
  EXPECT_NEAR(attack.Position(), 0.632, 0.001);
  // A ratio's position is log30 of the ratio.
  ratio.SetValue(400);
  EXPECT_NEAR(ratio.Position(), maths::log10(4.0) / maths::log10(30.0), 1e-12);
}

TEST(ParameterMapping, LinearPositionsAndTheirRoundTrip) {
  ParameterObject threshold(TavelinSpec(tavelin::kThreshold));
  threshold.SetValue(-1500);
  EXPECT_DOUBLE_EQ(threshold.Position(), 0.75);
  threshold.SetPosition(0.25);
  EXPECT_EQ(threshold.Value(), -4500);

  // MeterMode's lamps sit at 0, 0.4, 0.7 and 1.0.
  ParameterObject mode(TavelinSpec(tavelin::kMeterMode));
  const float lamps[] = {0.0f, 0.4f, 0.7f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    mode.SetPosition(lamps[i]);
    EXPECT_EQ(mode.Value(), i) << lamps[i];
  }

  // From a position the step is truncated, never rounded up.
  ParameterObject gain(TavelinSpec(tavelin::kInputGain));
  gain.SetPosition(0.5);
  EXPECT_EQ(gain.Value(), 0);
  gain.SetPosition(0.99999);
  EXPECT_EQ(gain.Value(), 2999);
}

TEST(ParameterMapping, OutOfRangeValuesAndPositionsAreClamped) {
  ParameterObject release(OrvaneSpec(orvane::kRelease));
  release.SetValue(0);
  EXPECT_EQ(release.Value(), 1);
  release.SetValue(200000);
  EXPECT_EQ(release.Value(), 100000);
  release.SetPosition(-3.0);
  EXPECT_EQ(release.Value(), 1);
  release.SetPosition(7.0);
  EXPECT_EQ(release.Value(), 100000);
  release.SetPosition(std::nan(""));
  EXPECT_EQ(release.Value(), 1);

  ParameterObject knee(OrvaneSpec(orvane::kKnee));
  knee.SetValue(-5);
  EXPECT_EQ(knee.Value(), 0);
  knee.SetValue(9);
  EXPECT_EQ(knee.Value(), 1);
}

TEST(ParameterText, ReadoutIsCutAndEditFormIsNot) {
  const ParameterSpec& threshold = OrvaneSpec(orvane::kThreshold);
  EXPECT_EQ(ParameterObject::TextOf(threshold, -200, TextForm::kReadout), "-2");
  EXPECT_EQ(ParameterObject::TextOf(threshold, -250, TextForm::kReadout), "-2.5");
  EXPECT_EQ(ParameterObject::TextOf(threshold, -250, TextForm::kEdit), "-2.50");
  EXPECT_EQ(ParameterObject::TextOf(threshold, -5, TextForm::kEdit), "-0.05");
  EXPECT_EQ(ParameterObject::TextOf(threshold, 0, TextForm::kReadout), "0");

  const ParameterSpec& release = OrvaneSpec(orvane::kRelease);
  EXPECT_EQ(ParameterObject::TextOf(release, 100, TextForm::kReadout), "1");
  EXPECT_EQ(ParameterObject::TextOf(release, 12345, TextForm::kReadout), "123");
  EXPECT_EQ(ParameterObject::TextOf(release, 12345, TextForm::kEdit), "123.45");
  EXPECT_EQ(ParameterObject::TextOf(release, 3066, TextForm::kReadout), "30.6");

  // The maximum text, and a cut that leaves a point at the end.
  const ParameterSpec& left = OrvaneSpec(orvane::kLeftInput);
  EXPECT_EQ(ParameterObject::TextOf(left, 0, TextForm::kReadout), "0.0");
  EXPECT_EQ(ParameterObject::TextOf(left, -1250, TextForm::kReadout), "-12");
  EXPECT_EQ(TavelinSpec(tavelin::kThreshold).maximumText, nullptr);
  EXPECT_EQ(ParameterObject::TextOf(TavelinSpec(tavelin::kThreshold), -1250, TextForm::kReadout),
            "-12");

  // Switches have no decimals and are not cut.
  EXPECT_EQ(ParameterObject::TextOf(TavelinSpec(tavelin::kMeterMode), 3, TextForm::kReadout), "3");
}

TEST(ParameterText, TypedTextsAreReadAsDecimals) {
  ParameterObject threshold(OrvaneSpec(orvane::kThreshold));
  threshold.SetText("-2.5");
  EXPECT_EQ(threshold.Value(), -250);
  // 0.29 is 28.999999999999996 hundredths in binary; it still means 29.
  ParameterObject ceiling(TavelinSpec(tavelin::kOutputGain));
  ceiling.SetText("0.29");
  EXPECT_EQ(ceiling.Value(), 29);
  // More digits than the decimals truncate toward zero.
  ceiling.SetText("-1.239");
  EXPECT_EQ(ceiling.Value(), -123);
  ceiling.SetText("1e9");
  EXPECT_EQ(ceiling.Value(), 3000);
  ceiling.SetText("-inf");
  EXPECT_EQ(ceiling.Value(), -3000);
  // Text that is no number reads as 0, as the C library reads it; NaN is
  // refused and leaves the value.
  ceiling.SetText("abc");
  EXPECT_EQ(ceiling.Value(), 0);
  ceiling.SetValue(55);
  ceiling.SetText("nan");
  EXPECT_EQ(ceiling.Value(), 55);
}

TEST(ParameterListLookup, FindsByIdAndWritesMarkChanged) {
  ParameterList list(tavelin::ParameterSpecs());
  ASSERT_EQ(list.Count(), 12u);
  ParameterObject* detector = list.Find(tavelin::kDetector);
  ASSERT_NE(detector, nullptr);
  EXPECT_EQ(detector->Value(), 1);
  EXPECT_EQ(list.Find(12), nullptr);
  EXPECT_EQ(list.Find(-1), nullptr);
  EXPECT_TRUE(detector->Changed());
  detector->CacheMappedValue(1.0);
  EXPECT_FALSE(detector->Changed());
  detector->SetValue(1);  // even an unchanged value counts as a write
  EXPECT_TRUE(detector->Changed());
}

TEST(RecordWords, LittleEndianAndHeaderCheck) {
  std::uint8_t word[4];
  WriteLeInt32(word, -200);
  EXPECT_EQ(word[0], 0x38);
  EXPECT_EQ(word[3], 0xFF);
  EXPECT_EQ(ReadLeInt32(word), -200);

  std::uint8_t record[24] = {};
  const Guid id = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  WriteRecordHeader(record, 24, id);
  EXPECT_TRUE(RecordHeaderMatches(record, 24, id));
  EXPECT_FALSE(RecordHeaderMatches(std::span(record, 20), 24, id));
  EXPECT_FALSE(RecordHeaderMatches(record, 28, id));
  const Guid other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 12}};
  EXPECT_FALSE(RecordHeaderMatches(record, 24, other));
  // Too short to hold a header at all.
  EXPECT_FALSE(RecordHeaderMatches(std::span(record, 3), 3, id));

  char small[4];
  EXPECT_EQ(CopyText("-12.5", small, sizeof small), 5u);
  EXPECT_STREQ(small, "-12");
}

}  // namespace
}  // namespace velmora
