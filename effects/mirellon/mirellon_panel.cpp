/*
 * Lays out Mirellon's panel as constant tables (bitmaps, fader thumbs, 24 faders, 20 typed
 * read-outs and the lamps) and supplies MirellonRules, the panel's own behaviour. The rules give
 * each of the six peaking bands one of three frequency ranges. That range picks the scale of the
 * band's frequency fader, lights its range lamps and is changed by clicking them, while Refreshing
 * derives it again from the frequency fields. Range and reset lamps carry the band as their
 * subject, which LampLit and LampClicked read, and Changed feeds the whole field block to a
 * ResponseCurve, which reports whether the curve needs redrawing.
 */
#include "effects/mirellon/mirellon_panel.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "effects/mirellon/eq_engine.h"
#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_fields.h"
#include "effects/mirellon/mirellon_help.h"
#include "page/field_port.h"

namespace velmora::mirellon {

namespace {

using page::BitmapSpec;
using page::ControlKind;
using page::ControlSpec;
using page::EntryKind;
using page::EntryRule;
using page::FaderMapping;
using page::IFieldPort;
using page::LampClick;
using page::LampSpec;
using page::LampTest;
using page::ReadoutSpec;
using page::Rect;
using page::ThumbSpec;

// Bitmaps in loading order; the lamps' and thumbs' indices refer here.
enum Bitmap : int {
  // These are indices into kBitmaps, so both lists must stay in the same order.
  kBackground,
  kBypassLamp,
  kGainH,
  kGainV,
  kFreqV,
  kWidthV,
  kHigh,
  kMid,
  kLow,
  kHighII,
  kMidII,
  kLowII,
  k6,
  k12,
  k18,
  k24,
  kX1,
  kX10,
  kClip,
  kOut,
};

constexpr std::array<BitmapSpec, 20> kBitmaps = {{
    {107, nullptr, "backgroud"},
    {122, nullptr, "bypass"},
    {105, nullptr, "gainh"},
    {106, nullptr, "gainv"},
    {104, nullptr, "freqv"},
    {103, nullptr, "widthv"},
    {109, nullptr, "high", true, true},
    {108, nullptr, "mid", true, true},
    {110, nullptr, "low", true, true},
    {132, nullptr, "highII", true, true},
    {130, nullptr, "midII", true, true},
    {133, nullptr, "lowII", true, true},
    {118, nullptr, "6", true, true},
    {119, nullptr, "12", true, true},
    {114, nullptr, "18", true, true},
    {116, nullptr, "24", true, true},
    {121, nullptr, "x1", true, true},
    {120, nullptr, "x10", true, true},
    {127, nullptr, "gain", true, true},
    {129, nullptr, "out", true, true},
}};

// These index kThumbs; each thumb names the Bitmap it draws.
enum Thumb : int { kThumbGainH, kThumbGainV, kThumbFreq, kThumbWidth };
constexpr std::array<ThumbSpec, 4> kThumbs = {{
    {kGainH, false, 0x8032},
    {kGainV, true, 0x8028},
    {kFreqV, true, 0x8029},
    {kWidthV, true, 0x802A},
}};

// For reference, the level fields run -240..60, the band gain fields -240..240 (a span of 480) and
// the width fields 1..50.
constexpr FaderMapping kLevelMapping{-240, 60, false, 0};
constexpr FaderMapping kGainMapping{0, 480, true, 240};
constexpr FaderMapping kWidthMapping{0, 49, true, 50};
// The frequency faders' positions; their values come from the rules.
constexpr FaderMapping kFrequencyMapping{0, 100, false, 0};

constexpr ControlKind kV = ControlKind::kVerticalFader;
constexpr ControlKind kH = ControlKind::kHorizontalFader;

// Control ids: widths 1001.., gains 1011.., frequencies 1021.., the shelves
// 1031..1034, the input and output gains 1035 and 1036.
constexpr int kWidthId = 1001;
constexpr int kGainId = 1011;
constexpr int kFreqId = 1021;
constexpr int kLowShelfGainId = 1031;
constexpr int kLowShelfFreqId = 1032;
constexpr int kHighShelfGainId = 1033;
constexpr int kHighShelfFreqId = 1034;

constexpr std::array<int, 6> kWidthX = {220, 281, 342, 403, 463, 517};
constexpr std::array<int, 6> kGainX = {233, 294, 355, 416, 477, 528};
constexpr std::array<int, 6> kFreqX = {250, 311, 372, 433, 493, 547};

// Every band fader is vertical; only the id, place, size, field, mapping and thumb vary.
constexpr ControlSpec Band(int id, int x, int y, int w, int h, int field, FaderMapping m, int thumb) {
  return {id, {x, y, w, h}, kV, field, m, thumb, 120, 10};
}

// Expands over bands 0..5 into six width, six gain and six frequency faders, then adds the four
// shelf faders and the two level faders, 24 in all. ScaleOf finds a peaking band as id − kFreqId,
// so those ids must stay consecutive.
template <std::size_t... I>
constexpr std::array<ControlSpec, 24> MakeControls(std::index_sequence<I...>) {
  return {{
      Band(kWidthId + static_cast<int>(I), kWidthX[I], 111, 12, 75, kBand1Width + static_cast<int>(I),
           kWidthMapping, kThumbWidth)...,
      Band(kGainId + static_cast<int>(I), kGainX[I], 101, 12, 100, kBand1Gain + static_cast<int>(I),
           kGainMapping, kThumbGainV)...,
      Band(kFreqId + static_cast<int>(I), kFreqX[I], 101, 12, 70, kBand1Freq + static_cast<int>(I),
           kFrequencyMapping, kThumbFreq)...,
      Band(kLowShelfGainId, 13, 143, 12, 60, kLowShelfGain, kGainMapping, kThumbGainV),
      Band(kLowShelfFreqId, 38, 71, 12, 60, kLowShelfFreq, kFrequencyMapping, kThumbFreq),
      Band(kHighShelfGainId, 186, 143, 12, 60, kHighShelfGain, kGainMapping, kThumbGainV),
      Band(kHighShelfFreqId, 163, 71, 12, 60, kHighShelfFreq, kFrequencyMapping, kThumbFreq),
      {1035, {59, 23, 98, 10}, kH, kInputGain, kLevelMapping, kThumbGainH, 120, 10},
      {1036, {59, 41, 98, 10}, kH, kOutputGain, kLevelMapping, kThumbGainH, 120, 10},
  }};
}
constexpr std::array<ControlSpec, 24> kControls = MakeControls(std::make_index_sequence<6>{});

// Relies on the gain and range fields lying in the same band order, so kBand3Gain maps to
// kBand3Range; the offset holds only for the six peaking gains.
int RangeFieldOf(int gainField) {
  return kBand1Range + (gainField - kBand1Gain);
}

// Takes the slider value times its range's factor, then converts tenths to dB, for the gain
// read-out's entry.
double ShownBandGain(IFieldPort& port, int field) {
  return port.Get(field) * RangeFactor(port.Get(RangeFieldOf(field))) * 0.1;
}

// EnterGain may widen the range but never narrows it; the range is stored first, then the value
// that was scaled for it.
void StoreBandGain(IFieldPort& port, int field, double db) {
  const int rangeField = RangeFieldOf(field);
  const GainEntry entry = EnterGain(db, port.Get(rangeField));
  port.Put(rangeField, entry.range);
  port.Put(field, entry.value);
}

// A typed number of tenths (a level in dB, a width in octaves), rounded to
// the nearest tenth: 0.3 octaves is 3 tenths, though 0.3 x 10 falls just
// short of 3 in binary.
void StoreTenths(IFieldPort& port, int field, double entry) {
  port.Put(field, static_cast<std::int32_t>(std::lround(entry * 10.0)));
}

// Typed gains run -24..24 dB. The width entry (0.1..5.0 octaves) and level entry (-24..6 dB) match
// their fields' 1..50 and -240..60 tenths.
constexpr EntryRule kBandGainEntry{true, EntryKind::kDecimal, -24.0, 24.0, 1.0, ShownBandGain,
                                   StoreBandGain};
constexpr EntryRule kFrequencyEntry{true, EntryKind::kWhole, 20.0, 20000.0, 1.0};
constexpr EntryRule kWidthEntry{true, EntryKind::kDecimal, 0.1, 5.0, 10.0, nullptr, StoreTenths};
constexpr EntryRule kLevelEntry{true, EntryKind::kDecimal, -24.0, 6.0, 10.0, nullptr, StoreTenths};

constexpr std::array<int, 6> kGainReadoutX = {227, 288, 349, 410, 468, 524};
constexpr std::array<int, 6> kWidthReadoutX = {226, 285, 346, 407, 467, 521};
constexpr std::array<int, 6> kFreqReadoutX = {222, 281, 342, 405, 464, 517};

// Builds six gain, six width and six frequency read-outs, then input and output level, 20 in all,
// with ids 1101.., 1111.., 1121.., 1131 and 1132.
template <std::size_t... I>
constexpr std::array<ReadoutSpec, 20> MakeReadouts(std::index_sequence<I...>) {
  return {{
      {1101 + static_cast<int>(I), {kGainReadoutX[I], 86, 27, 10}, kBand1Gain + static_cast<int>(I),
       kBandGainEntry}...,
      {1111 + static_cast<int>(I), {kWidthReadoutX[I], 205, 27, 10},
       kBand1Width + static_cast<int>(I), kWidthEntry}...,
      {1121 + static_cast<int>(I), {kFreqReadoutX[I], 219, 34, 10}, kBand1Freq + static_cast<int>(I),
       kFrequencyEntry}...,
      {1131, {164, 21, 28, 10}, kInputGain, kLevelEntry},
      {1132, {164, 40, 28, 10}, kOutputGain, kLevelEntry},
  }};
}
constexpr std::array<ReadoutSpec, 20> kReadouts = MakeReadouts(std::make_index_sequence<6>{});

// What a click of the rules' own does: a band's frequency range (the value
// is the range), a band's reset, all bands' reset.
constexpr std::int32_t kResetBand = 10;
// Both values sit apart from the frequency-range values, which index three-entry tables and also
// travel as click values; LampClicked tests for these two first.
constexpr std::int32_t kResetAll = 11;

// Band order is 0..7 with the shelves as 6 and 7, as in ResetBand and the curve's ModeOf.
constexpr std::array<int, 8> kGainRangeField = {kBand1Range, kBand2Range, kBand3Range,
                                                kBand4Range, kBand5Range, kBand6Range,
                                                kLowShelfRange, kHighShelfRange};
constexpr std::array<int, 8> kOnField = {kBand1On, kBand2On, kBand3On,   kBand4On,
                                         kBand5On, kBand6On, kLowShelfOn, kHighShelfOn};

// Lamp ids count up from 1200 in the order of the add calls, so inserting or moving a call
// renumbers every later lamp.
std::vector<LampSpec> MakeLamps() {
  std::vector<LampSpec> lamps;
  int id = 1200;
  const auto add = [&](Rect area, int bitmap, LampTest test, int testSubject, std::int32_t testValue,
                       LampClick click, int clickSubject, std::int32_t clickValue, bool round) {
    lamps.push_back({id++, area, bitmap, test, testSubject, testValue, click, clickSubject,
                     clickValue, true, round});
  };
  add({78, 8, 52, 8}, kBypassLamp, LampTest::kFieldIs, kBypass, 1, LampClick::kToggleField, kBypass,
      0, false);
  // Gain ranges: "6" and "12" above "18" and "24".
  constexpr std::array<int, 4> kRangeBitmap = {k6, k12, k18, k24};
  const auto ranges = [&](int field, std::array<page::Point, 4> at) {
    for (int r = 0; r < 4; ++r) {
      const page::Point p = at[static_cast<std::size_t>(r)];
      // Each range lamp tests and sets the same field, using its own index r, 0..3.
      add({p.x, p.y, 18, 9}, kRangeBitmap[static_cast<std::size_t>(r)], LampTest::kFieldIs, field, r,
          LampClick::kSetField, field, r, false);
    }
  };
  constexpr std::array<int, 6> kRangeX = {221, 280, 341, 403, 462, 516};
  for (std::size_t b = 0; b < 6; ++b) {
    const int x = kRangeX[b];
    // The four lamps form a two-by-two grid: x and x + 22, on rows 63 and 75.
    ranges(kGainRangeField[b], {{{x, 63}, {x + 22, 63}, {x, 75}, {x + 22, 75}}});
  }
  ranges(kLowShelfRange, {{{57, 101}, {81, 101}, {116, 101}, {140, 101}}});
  ranges(kHighShelfRange, {{{57, 124}, {81, 124}, {116, 124}, {140, 124}}});
  // Frequency ranges: the small lamps beside each band, the large ones under it.
  constexpr std::array<int, 6> kSmallX = {250, 311, 372, 434, 492, 546};
  constexpr std::array<int, 6> kLargeX = {247, 308, 371, 430, 491, 544};
  for (int b = 0; b < 6; ++b) {
    const int x = kSmallX[static_cast<std::size_t>(b)];
    // The subject is the band and the value is the frequency range, which is how LampLit and
    // LampClicked read them.
    add({x, 176, 8, 7}, kHigh, LampTest::kPanel, b, kHighRange, LampClick::kPanel, b, kHighRange,
        false);
    add({x, 185, 8, 7}, kMid, LampTest::kPanel, b, kMiddleRange, LampClick::kPanel, b,
        kMiddleRange, false);
    add({x, 193, 8, 7}, kLow, LampTest::kPanel, b, kLowRange, LampClick::kPanel, b, kLowRange,
        false);
  }
  for (int b = 0; b < 6; ++b) {
    const int x = kLargeX[static_cast<std::size_t>(b)];
    add({x - 26, 241, 12, 9}, kLowII, LampTest::kPanel, b, kLowRange, LampClick::kPanel, b,
        kLowRange, false);
    add({x - 13, 241, 12, 9}, kMidII, LampTest::kPanel, b, kMiddleRange, LampClick::kPanel, b,
        kMiddleRange, false);
    add({x, 241, 12, 9}, kHighII, LampTest::kPanel, b, kHighRange, LampClick::kPanel, b,
        kHighRange, false);
  }
  // Band switches: "out" lit while the band is off.
  constexpr std::array<page::Point, 8> kSwitchAt = {
      {{227, 252}, {289, 252}, {351, 252}, {412, 252}, {474, 252}, {525, 252}, {57, 86}, {129, 86}}};
  for (std::size_t b = 0; b < 8; ++b) {
    add({kSwitchAt[b].x, kSwitchAt[b].y, 24, 11}, kOut, LampTest::kFieldIs, kOnField[b], 0,
        LampClick::kToggleField, kOnField[b], 0, true);
  }
  constexpr std::array<int, 6> kResetX = {253, 267, 281, 295, 310, 324};
  for (int b = 0; b < 6; ++b) {
    // Has no bitmap and is never lit: a click area that resets band b.
    add({kResetX[static_cast<std::size_t>(b)], 17, 9, 11}, -1, LampTest::kNever, 0, 0,
        LampClick::kPanel, b, kResetBand, false);
  }
  // Bands 6 and 7 reset the low and high shelf.
  add({14, 217, 11, 9}, -1, LampTest::kNever, 0, 0, LampClick::kPanel, 6, kResetBand, false);
  add({186, 217, 11, 9}, -1, LampTest::kNever, 0, 0, LampClick::kPanel, 7, kResetBand, true);
  // The subject is not read for kResetAll.
  add({218, 16, 32, 14}, -1, LampTest::kNever, 0, 0, LampClick::kPanel, 0, kResetAll, false);
  add({180, 99, 16, 10}, kX1, LampTest::kFieldIs, kHighShelfFreqScale, 1, LampClick::kToggleField,
      kHighShelfFreqScale, 0, true);
  add({15, 98, 16, 10}, kX10, LampTest::kFieldIs, kLowShelfFreqScale, 1, LampClick::kToggleField,
      kLowShelfFreqScale, 0, true);
  add({28, 250, 11, 12}, kClip, LampTest::kSwitchOn, kClipSwitch, 0, LampClick::kSwitchOff,
      kClipSwitch, 0, true);
  return lamps;
}

const std::vector<LampSpec>& Lamps() {
  // Built once, on first use; the initialisation of kLayout makes that first call.
  static const std::vector<LampSpec> lamps = MakeLamps();
  return lamps;
}

std::unique_ptr<page::PanelRules> MakeRules() {
  // Each call makes a fresh rules object with its own ranges, start flag and curve.
  return std::make_unique<MirellonRules>();
}

const page::PanelLayout kLayout = {
    Descriptor(),  kBitmaps,  kThumbs,       kControls,        kReadouts,
    Lamps(),       {},        nullptr,       {180.0, 0.0},     {20, 20, 20},
    {0xD6, 0xD6, 0xD6}, {18, 20, 24}, "Small Fonts", 10, true,
    32700,         kHelpTable, kHelpFile,    kHelpContents,    MakeRules,
};

// A peaking band's frequency fader: the bottom and span of its range.
struct Scale {
  std::int32_t lo;
  std::int32_t span;
};
constexpr std::array<Scale, 3> kBandScales = {{{20, 180}, {201, 3799}, {4001, 15999}}};
// These are the peaking bands' defaults, the same as in the field table.
constexpr std::array<std::int32_t, 6> kDefaultFreq = {50, 120, 400, 1000, 5000, 8000};

}  // namespace

const page::PanelLayout& PanelLayout() {
  return kLayout;
}

FrequencyRange RangeOf(std::int32_t hz) {
  // Boundaries fall to the lower range: 200 Hz is low, 201 middle, 4000 middle and 4001 high.
  return hz <= 200 ? kLowRange : hz <= 4000 ? kMiddleRange : kHighRange;
}

std::int32_t FrequencyPosition(std::int32_t hz, std::int32_t lo, std::int32_t span) {
  const std::int32_t f = hz < lo ? lo : hz > lo + span ? lo + span : hz;
  // Clamps into the scale, then maps lo to 100 and lo + span to 0 on a log curve; 99 × (f − lo) /
  // span is integer division. For 50 Hz on the 20 + 180 scale: 99 × 30 / 180 = 16, log10 17 ≈
  // 1.23, giving position 38.
  return static_cast<std::int32_t>(100.0 - 50.0 * std::log10(1.0 + 99.0 * (f - lo) / span));
}

std::int32_t FrequencyOfPosition(std::int32_t position, std::int32_t lo, std::int32_t span) {
  // This is the inverse curve, truncated: position 100 gives lo, and position 38 on the low scale
  // gives 20 + 16.38 × 180 / 99 ≈ 49.8, stored as 49.
  return static_cast<std::int32_t>(lo + (std::pow(10.0, (100 - position) * 0.02) - 1.0) * span /
                                            99.0);
}

GainEntry EnterGain(double db, std::int32_t currentRange) {
  const double size = std::fabs(db);
  // The range needed depends on the size of the gain: 5 dB needs range 0, 10 needs 1, 15 needs 2
  // and 20 needs 3. A wider current range is kept, so -10 dB at range 0 moves to range 1.
  const std::int32_t needed = size <= 6.0 ? 0 : size <= 12.0 ? 1 : size <= 18.0 ? 2 : 3;
  const std::int32_t range = currentRange < needed ? needed : currentRange;
  const double value = std::round(db * 10.0 / RangeFactor(range));
  // The field's Put clamps; keep the conversion itself defined.
  const double limited = value > 1e6 ? 1e6 : value < -1e6 ? -1e6 : value;
  return {range, static_cast<std::int32_t>(limited)};
}

bool MirellonRules::ScaleOf(const ControlSpec& c, std::int32_t* lo, std::int32_t* span) const {
  Scale s{};
  // The band's present range picks the scale, so the same frequency sits at different fader
  // positions in different ranges.
  if (c.id >= kFreqId && c.id < kFreqId + kPeakingBands) {
    s = kBandScales[static_cast<std::size_t>(Range(c.id - kFreqId))];
  } else if (c.id == kLowShelfFreqId) {
    // The shelf scales are fixed and equal their fields' bounds.
    s = {200, 1800};
  } else if (c.id == kHighShelfFreqId) {
    s = {2000, 18000};
  } else {
    // Any other control has no scale here, and Position and Value then return false.
    return false;
  }
  *lo = s.lo;
  *span = s.span;
  return true;
}

bool MirellonRules::Position(const ControlSpec& c, IFieldPort& port, std::int32_t* position) {
  std::int32_t lo = 0, span = 0;
  if (!ScaleOf(c, &lo, &span)) return false;
  *position = FrequencyPosition(port.Get(c.field), lo, span);
  return true;
}

// The result depends only on the position and the scale; the field is not read.
bool MirellonRules::Value(const ControlSpec& c, IFieldPort& /*port*/, std::int32_t position,
                          std::int32_t* value) {
  std::int32_t lo = 0, span = 0;
  if (!ScaleOf(c, &lo, &span)) return false;
  *value = FrequencyOfPosition(position, lo, span);
  return true;
}

bool MirellonRules::LampLit(const LampSpec& lamp, IFieldPort& /*port*/) {
  // Only band lamps 0..5 can light here, and only when their value is the band's present range.
  return lamp.testSubject >= 0 && lamp.testSubject < kPeakingBands &&
         Range(lamp.testSubject) == lamp.testValue;
}

void MirellonRules::LampClicked(const LampSpec& lamp, IFieldPort& port) {
  const int band = lamp.clickSubject;
  // Reset-all covers the shelves too. Range clicks are taken only for peaking bands and real range
  // values; anything else is ignored.
  if (lamp.clickValue == kResetAll) {
    for (int b = 0; b < kBandCount; ++b) ResetBand(b, port);
  } else if (lamp.clickValue == kResetBand) {
    ResetBand(band, port);
  } else if (band >= 0 && band < kPeakingBands && lamp.clickValue >= kLowRange &&
             lamp.clickValue <= kHighRange) {
    SelectRange(band, static_cast<FrequencyRange>(lamp.clickValue), port);
  }
}

void MirellonRules::SelectRange(int band, FrequencyRange range, IFieldPort& port) {
  const FrequencyRange from = Range(band);
  // Clicking the range that is already lit writes nothing.
  if (range == from) return;
  ranges_[static_cast<std::size_t>(band)] = range;
  // Moving up the frequency goes to the bottom of the new range, moving
  // down to its top.
  static constexpr std::array<std::int32_t, 3> kBottom = {20, 201, 4001};
  static constexpr std::array<std::int32_t, 3> kTop = {200, 4000, 20000};
  const auto r = static_cast<std::size_t>(range);
  // The written frequency lies inside the new range, so Refreshing, which reassigns a range from
  // the frequency, keeps this choice.
  port.Put(kBand1Freq + band, range > from ? kBottom[r] : kTop[r]);
}

void MirellonRules::ResetBand(int band, IFieldPort& port) {
  if (band < 0 || band >= kBandCount) return;
  // The gain-range and on fields are left as they are. The frequency range follows the default
  // frequency, so 50 and 120 Hz are low, 400 and 1000 middle, and 5000 and 8000 high.
  if (band < kPeakingBands) {
    const auto b = static_cast<std::size_t>(band);
    port.Put(kBand1Gain + band, 0);
    port.Put(kBand1Freq + band, kDefaultFreq[b]);
    port.Put(kBand1Width + band, 10);
    ranges_[b] = RangeOf(kDefaultFreq[b]);
  } else if (band == 6) {
    port.Put(kLowShelfGain, 0);
    port.Put(kLowShelfFreq, 300);
    port.Put(kLowShelfFreqScale, 1);
  } else {
    port.Put(kHighShelfGain, 0);
    port.Put(kHighShelfFreq, 500);  // the field keeps it at its bottom, 2000
    port.Put(kHighShelfFreqScale, 1);
  }
}

void MirellonRules::Refreshing(IFieldPort& port) {
  // At the start every band's range comes from its frequency; later a
  // frequency that left its range (typed, loaded, set by a host) takes the
  // range that holds it, and the others keep theirs.
  for (int b = 0; b < kPeakingBands; ++b) {
    const std::int32_t hz = port.Get(kBand1Freq + b);
    const FrequencyRange holding = RangeOf(hz);
    if (!started_ || holding != Range(b)) ranges_[static_cast<std::size_t>(b)] = holding;
  }
  started_ = true;
}

bool MirellonRules::Changed(IFieldPort& port) {
  // Copies every field in Field order, the same layout as a stored program.
  std::array<std::int32_t, kFieldCount> block{};
  for (int f = 0; f < kFieldCount; ++f) block[static_cast<std::size_t>(f)] = port.Get(f);
  // Returns true only when the band settings differ from those of the curve's last computation.
  return curve_.Update(block.data());
}

}  // namespace velmora::mirellon
