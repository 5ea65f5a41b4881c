/*
 * Lays out Echorin's page as constant tables that kLayout gathers: bitmaps, fader thumbs, faders
 * and knobs with their mappings, typed readouts with their entry rules, lamps with what lights
 * them and what a click does, and the gangs that couple a left and a right field. Controls,
 * readouts and lamps name fields through the Field enum and bitmaps through the Bitmap enum, whose
 * order must follow kBitmaps. The two time readouts go through ShownTime and StoreTime, so typing
 * a time can also change its range field. MeterScalePosition maps a level onto the meter's printed
 * scale through kSegments.
 */
#include "effects/echorin/echorin_panel.h"

#include <array>
#include <cmath>

#include "effects/echorin/delay_engine.h"
#include "effects/echorin/echorin_descriptor.h"
#include "effects/echorin/echorin_fields.h"
#include "effects/echorin/echorin_help.h"
#include "page/field_port.h"

namespace velmora::echorin {

namespace {

using page::BitmapSpec;
using page::ControlKind;
using page::ControlSpec;
using page::EntryKind;
using page::EntryRule;
using page::FaderMapping;
using page::GangSpec;
using page::IFieldPort;
using page::LampClick;
using page::LampSpec;
using page::LampTest;
using page::ReadoutSpec;
using page::Rect;
using page::ThumbSpec;

// Bitmaps in loading order; the lamps' and thumbs' indices below refer here.
enum Bitmap : int {
  // Each name is an index into kBitmaps, so inserting or moving a bitmap shifts every lamp and
  // thumb that uses these names.
  kBackground,
  kTrackHa,
  kTrackHb,
  kTrackHc,
  kTrackVa,
  kTrackVb,
  kIn,
  kOut,
  kDelay,
  kReset,
  kClip,
  kGang,
  kGang2,
  kX1,
  kX2,
  kBypassLamp,
  kX3,
};

constexpr std::array<BitmapSpec, 17> kBitmaps = {{
    {104, nullptr, "backgroud"},
    {147, nullptr, "trackha"},
    {144, nullptr, "trackhb"},
    {145, nullptr, "trackhc"},
    {146, nullptr, "trackva"},
    {143, nullptr, "trackvb"},
    {122, nullptr, "in"},
    {123, nullptr, "out"},
    {121, nullptr, "delay"},
    {124, nullptr, "reset"},
    {128, nullptr, "gain"},
    {148, nullptr, "gang"},
    {149, nullptr, "gang2"},
    {138, nullptr, "x1"},
    {137, nullptr, "x2"},
    {142, nullptr, "bypass"},
    {136, nullptr, "x3", false},
}};

// Thumb kinds 0 to 4 and the messages with which a fader asks for them.
enum Thumb : int { kHa, kHb, kHc, kVa, kVb };
// The first member is the thumb's bitmap index, and the flag is true only for the two thumbs that
// the vertical faders use.
constexpr std::array<ThumbSpec, 5> kThumbs = {{
    {kTrackHa, false, 0x8032},
    {kTrackHb, false, 0x8033},
    {kTrackHc, false, 0x8034},
    {kTrackVa, true, 0x8028},
    {kTrackVb, true, 0x8029},
}};

// The span 0 to 14999 has as many steps as the time field's 1 to 15000, and the tone span 0 to 99
// has as many as its 1 to 100.
constexpr FaderMapping kTimeMapping{0, 14999, true, 15000};
constexpr FaderMapping kLevelMapping{-600, 0, false, 0};
constexpr FaderMapping kSpinMapping{0, 100, true, 100};
constexpr FaderMapping kToneMapping{0, 99, true, 100};
constexpr FaderMapping kGainMapping{-200, 200, false, 0};

constexpr ControlKind kV = ControlKind::kVerticalFader;
constexpr ControlKind kH = ControlKind::kHorizontalFader;
constexpr ControlKind kKnob = ControlKind::kKnob;

// Each row holds the control id, rectangle, kind, field, mapping and thumb kind, then two further
// numbers; the knobs give -1 as their thumb.
constexpr std::array<ControlSpec, 10> kControls = {{
    {1036, {138, 166, 18, 119}, kV, kRightTime, kTimeMapping, kVb, 1000, 50},
    {1034, {68, 166, 18, 119}, kV, kLeftTime, kTimeMapping, kVb, 1000, 50},
    {1033, {262, 276, 119, 17}, kH, kMix, kLevelMapping, kHc, 120, 10},
    {1031, {262, 229, 119, 17}, kH, kRightDelayLevel, kLevelMapping, kHb, 120, 10},
    {1032, {262, 203, 119, 17}, kH, kLeftDelayLevel, kLevelMapping, kHb, 120, 10},
    {1008, {163, 166, 18, 119}, kV, kRightSpin, kSpinMapping, kVa, 120, 10},
    {1035, {93, 166, 18, 119}, kV, kLeftSpin, kSpinMapping, kVa, 120, 10},
    {1039, {282, 116, 17, 22}, kKnob, kLeftTone, kToneMapping, -1, 10, 10},
    {1040, {349, 116, 17, 22}, kKnob, kRightTone, kToneMapping, -1, 10, 10},
    {2000, {260, 66, 119, 17}, kH, kGain, kGainMapping, kHa, 120, 10},
}};

// Any field other than kLeftTime maps to the right range, so callers pass only the two time
// fields.
int RangeFieldOf(int timeField) {
  return timeField == kLeftTime ? kLeftRange : kRightRange;
}

// Dividing by 10 shows milliseconds, in the units of kTimeEntry's 0.1 to 1500 bounds.
double ShownTime(IFieldPort& port, int field) {
  return EffectiveTime(port.Get(field), port.Get(RangeFieldOf(field))) / 10.0;
}

// The current range is read so that EnterTime can raise it but never lower it; the range is then
// stored before the raw time computed for it.
void StoreTime(IFieldPort& port, int field, double milliseconds) {
  const int rangeField = RangeFieldOf(field);
  const TimeEntry entry = EnterTime(milliseconds, port.Get(rangeField));
  port.Put(rangeField, entry.range);
  port.Put(field, entry.rawTime);
}

// For each rule, its bounds times its last member give the field's stored range: -60 to 0 × 10 is
// -600 to 0, and Gain's -20 to 20 × 10 is -200 to 200.
constexpr EntryRule kLevelEntry{true, EntryKind::kDecimal, -60.0, 0.0, 10.0};
constexpr EntryRule kGainEntry{true, EntryKind::kDecimal, -20.0, 20.0, 10.0};
constexpr EntryRule kSpinEntry{true, EntryKind::kWhole, 0.0, 100.0, 1.0};
constexpr EntryRule kTimeEntry{true, EntryKind::kDecimal, 0.1, 1500.0, 1.0, ShownTime, StoreTime};

constexpr int kReadoutWidth = 31;
constexpr int kReadoutHeight = 15;
constexpr Rect At(int x, int y) {
  return {x, y, kReadoutWidth, kReadoutHeight};
}

// Each row holds the readout id, its 31 × 15 rectangle from At, its field and its entry rule.
constexpr std::array<ReadoutSpec, 8> kReadouts = {{
    {1009, At(128, 310), kRightTime, kTimeEntry},
    {1006, At(55, 310), kLeftTime, kTimeEntry},
    {1016, At(387, 278), kMix, kLevelEntry},
    {1011, At(387, 230), kRightDelayLevel, kLevelEntry},
    {1005, At(387, 203), kLeftDelayLevel, kLevelEntry},
    {1015, At(162, 310), kRightSpin, kSpinEntry},
    {1013, At(88, 310), kLeftSpin, kSpinEntry},
    {1041, At(387, 67), kGain, kGainEntry},
}};

constexpr LampTest kIs = LampTest::kFieldIs;
constexpr LampTest kSource = LampTest::kMeterSourceIs;
constexpr LampTest kSwitch = LampTest::kSwitchOn;

// In hit-test order.
constexpr std::array<LampSpec, 17> kLamps = {{
    {1000, {190, 60, 22, 11}, kIn, kSource, 0, 0, LampClick::kSetMeterSource, 0, 0, false},
    {1001, {190, 73, 22, 11}, kOut, kSource, 0, 1, LampClick::kSetMeterSource, 0, 1, false},
    {1002, {190, 85, 22, 11}, kDelay, kSource, 0, 2, LampClick::kSetMeterSource, 0, 2, false},
    {1003,
     {270, 152, 32, 9},
     kReset,
     LampTest::kFieldIsNot,
     kLeftTone,
     100,
     LampClick::kSetField,
     kLeftTone,
     100,
     false},
    {1004,
     {340, 152, 32, 9},
     kReset,
     LampTest::kFieldIsNot,
     kRightTone,
     100,
     LampClick::kSetField,
     kRightTone,
     100,
     false},
    {1005,
     {197, 121, 10, 11},
     kClip,
     kSwitch,
     kClipSwitch,
     0,
     LampClick::kSwitchOff,
     kClipSwitch,
     0,
     false},
    {1006,
     {28, 331, 33, 11},
     kGang,
     kSwitch,
     kTimeGang,
     0,
     LampClick::kToggleSwitch,
     kTimeGang,
     0,
     false},
    {1007,
     {185, 331, 33, 11},
     kGang,
     kSwitch,
     kSpinGang,
     0,
     LampClick::kToggleSwitch,
     kSpinGang,
     0,
     false},
    {1008,
     {381, 181, 33, 11},
     kGang2,
     kSwitch,
     kLevelGang,
     0,
     LampClick::kToggleSwitch,
     kLevelGang,
     0,
     false},
    {10100, {219, 14, 169, 34}, -1, LampTest::kNever, 0, 0, LampClick::kAbout, 0, 0, false},
    {1009, {43, 142, 18, 10}, kX1, kIs, kLeftRange, 0, LampClick::kSetField, kLeftRange, 0, true},
    {1010, {66, 142, 18, 10}, kX2, kIs, kLeftRange, 1, LampClick::kSetField, kLeftRange, 1, true},
    {1011, {89, 142, 18, 10}, kX3, kIs, kLeftRange, 2, LampClick::kSetField, kLeftRange, 2, true},
    {1012,
     {129, 142, 18, 10},
     kX1,
     kIs,
     kRightRange,
     0,
     LampClick::kSetField,
     kRightRange,
     0,
     true},
    {1013,
     {153, 142, 18, 10},
     kX2,
     kIs,
     kRightRange,
     1,
     LampClick::kSetField,
     kRightRange,
     1,
     true},
    {1014,
     {176, 142, 18, 10},
     kX3,
     kIs,
     kRightRange,
     2,
     LampClick::kSetField,
     kRightRange,
     2,
     true},
    {2001,
     {290, 319, 83, 14},
     kBypassLamp,
     kIs,
     kBypass,
     1,
     LampClick::kToggleField,
     kBypass,
     0,
     false},
}};

// Each gang names the panel switch that couples the pair, then the left and right fields it joins.
constexpr std::array<GangSpec, 3> kGangs = {{
    {kTimeGang, kLeftTime, kRightTime},
    {kSpinGang, kLeftSpin, kRightSpin},
    {kLevelGang, kLeftDelayLevel, kRightDelayLevel},
}};

// A segment maps level v to o + (v - m) × c / b: it ends at level m with position o and covers the
// b dB below m over c scale units. For example, segment 0 takes -20 to -10 dB onto -20 to -17.
struct Segment {
  double m, b, o, c;
};
constexpr std::array<Segment, 16> kSegments = {{
    {-10, 10, -17, 3},
    {-7, 3, -15, 2},
    {-6, 1, -14, 1},
    {-5, 1, -13.25, 0.75},
    {-4, 1, -11.9, 1.35},
    {-3, 1, -10, 1.9},
    {-2, 1, -8.25, 1.75},
    {-1, 1, -6, 2.25},
    {-0.5, 0.5, -4.5, 1.5},
    {0, 0.5, -3.5, 1},
    {0.5, 0.5, -2.5, 1},
    {1, 0.5, -1.25, 1.25},
    {1.5, 0.5, -0.25, 1.25},
    {2, 0.5, 1, 1.25},
    {2.5, 0.5, 2, 1},
    {3, 0.5, 3, 1},
}};

const page::MeterSpec kMeter = {
    {MeterScalePosition,
     3.0,
     6.2173915,
     18.0,
     0.017453287,
     {68, 43, 96, 48},
     {115, 82},
     40,
     {96, 52, 52}},
    kClipSwitch,
};

const page::PanelLayout kLayout = {
    Descriptor(),    kBitmaps, kThumbs,      kControls,    kReadouts,    kLamps,
    kGangs,          &kMeter,  {180.0, 0.0}, {20, 20, 20}, {58, 11, 75}, {196, 196, 196},
    "MS Sans Serif", 8,        false,        32700,        kHelpTable,   kHelpFile,
    kHelpContents,
};

}  // namespace

const page::PanelLayout& PanelLayout() {
  return kLayout;
}

double MeterScalePosition(double v) {
  const double t = std::trunc(v);
  // Levels whose truncation is at or below -20, or at or above 3, pass through unchanged. The end
  // segments meet them there, -20 mapping to -20 and 3 to 3.
  if (t <= -20.0 || t >= 3.0) return v;
  // n counts the thresholds the level has passed, which picks the segment whose upper end comes
  // next. Whole-dB tests use t, which for a negative level truncates toward zero, so -5.5 (t = -5)
  // fails t > -5 and lands in segment 3: -13.25 + (-0.5) × 0.75 / 1 = -13.625. Half-dB tests use v
  // itself.
  const int n = (t > -10) + (t > -7) + (t > -6) + (t > -5) + (t > -4) + (t > -3) + (t > -2) +
                (t > -1) + (v > -0.5) + (t > 0) + (v > 0.5) + (t > 1) + (v > 1.5) + (t > 2) +
                (v > 2.5);
  const Segment& s = kSegments[static_cast<std::size_t>(n)];
  return s.o + (v - s.m) * s.c / s.b;
}

TimeEntry EnterTime(double milliseconds, std::int32_t currentRange) {
  std::int32_t range = currentRange;
  // For example, 1200 ms at range 0 becomes range 2 with raw 12000, while 300 ms at range 2 keeps
  // range 2 with raw 3000.
  if (milliseconds > 1000.0 && range < 2) range = 2;
  if (milliseconds > 500.0 && range < 1) range = 1;
  const double factor = range == 0 ? 3.0 : range == 1 ? 1.5 : 1.0;
  // For example, 700 ms at range 0 becomes range 1, and trunc(700 × 1.5 × 10) = 10500.
  const double raw = std::trunc(milliseconds * factor * 10.0);
  // The field's Put clamps; keep the conversion itself defined.
  const double limited = raw > 2e9 ? 2e9 : raw < -2e9 ? -2e9 : raw;
  return {range, static_cast<std::int32_t>(limited)};
}

}  // namespace velmora::echorin
