/*
 * Describes Hallmere's rack-unit page as constant tables for the shared page code: bitmaps by
 * resource name, fader thumbs, faders and knobs tied to fields through value-to-position mappings,
 * readouts with typed-entry rules, clickable lamps and a meter. The Bitmap and Thumb enums index
 * kBitmaps and kThumbs, and Field values tie each control to its parameter. MeterScalePosition
 * bends a dB level onto the printed meter scale in straight segments.
 */
#include "effects/hallmere/hallmere_panel.h"

#include <array>
#include <cmath>

#include "effects/hallmere/hallmere_descriptor.h"
#include "effects/hallmere/hallmere_fields.h"
#include "effects/hallmere/hallmere_help.h"

namespace velmora::hallmere {

namespace {

using page::BitmapSpec;
using page::ControlKind;
using page::ControlSpec;
using page::EntryKind;
using page::EntryRule;
using page::FaderMapping;
using page::LampClick;
using page::LampSpec;
using page::LampTest;
using page::ReadoutSpec;
using page::ThumbSpec;

// Bitmaps in loading order, by resource name; the indices below refer here.
enum Bitmap : int {
  // These values follow the kBitmaps order, so an entry added there must go in here at the same
  // place.
  kBackground,
  kPaletteBackground,
  kTrack,
  kTrack2,
  kIn,
  kOut,
  k32,
  k64,
  kBypassSwitch,
};

constexpr std::array<BitmapSpec, 9> kBitmaps = {{
    {0, "backgroud", "backgroud"},
    {0, "backgroud256", "backgroud256"},
    {0, "track", "track"},
    {0, "track2", "track2"},
    {0, "in", "in"},
    {0, "out", "out"},
    {0, "32", "32"},
    {0, "64", "64"},
    {0, "bypass", "bypass"},
}};

// The horizontal faders wear "track2", the vertical ones "track".
enum Thumb : int { kHorizontalThumb, kVerticalThumb };
// The middle flag is true only for the vertical thumb.
constexpr std::array<ThumbSpec, 2> kThumbs = {{
    {kTrack2, false, 0x8032},
    {kTrack, true, 0x8028},
}};

// Vertical trackbars have their minimum at the top, so the larger value
// sits higher: position = offset - value.
constexpr FaderMapping kPercentMapping{0, 100, true, 100};
constexpr FaderMapping kDampingMapping{0, 99, true, 99};
// RoomSize runs 1..200 and maps to 200 - value, so 1 sits at 199 and 200 at 0, which covers the
// 0..199 track exactly.
constexpr FaderMapping kRoomMapping{0, 199, true, 200};
// Level faders are not inverted and have no offset, so the position is the value itself, -600..60.
constexpr FaderMapping kLevelMapping{-600, 60, false, 0};
// The knobs turn clockwise as the value falls: position 0 is the largest.
constexpr FaderMapping kInputMapping{0, 660, true, 60};
// Colour runs 1..100 onto a 0..99 track: 100 - value puts 100 at 0 and 1 at 99.
constexpr FaderMapping kColourMapping{0, 99, true, 100};

constexpr ControlKind kV = ControlKind::kVerticalFader;
constexpr ControlKind kH = ControlKind::kHorizontalFader;
constexpr ControlKind kKnob = ControlKind::kKnob;

constexpr std::array<ControlSpec, 8> kControls = {{
    {1031, {288, 39, 12, 82}, kV, kPredelay, kPercentMapping, kVerticalThumb, 10, 10},
    {1028, {322, 39, 12, 82}, kV, kDecay, kPercentMapping, kVerticalThumb, 10, 10},
    {1012, {355, 39, 12, 82}, kV, kDamping, kDampingMapping, kVerticalThumb, 10, 10},
    {1014, {390, 39, 12, 82}, kV, kRoomSize, kRoomMapping, kVerticalThumb, 20, 10},
    {1005, {430, 34, 108, 16}, kH, kVerb, kLevelMapping, kHorizontalThumb, 120, 10},
    {1003, {430, 53, 108, 16}, kH, kDry, kLevelMapping, kHorizontalThumb, 120, 10},
    {1010, {36, 54, 36, 30}, kKnob, kInput, kInputMapping, -1, 120, 10},
    {1027, {458, 77, 24, 30}, kKnob, kColour, kColourMapping, -1, 10, 10},
}};

// The typed range of -60..6 dB is the level fields' -600..60 tenths divided by the 10.0.
constexpr EntryRule kLevelEntry{true, EntryKind::kDecimal, -60.0, 6.0, 10.0};
constexpr EntryRule kPercentEntry{true, EntryKind::kWhole, 0.0, 100.0, 1.0};
constexpr EntryRule kDampingEntry{true, EntryKind::kWhole, 0.0, 99.0, 1.0};
constexpr EntryRule kRoomEntry{true, EntryKind::kWhole, 1.0, 200.0, 1.0};

constexpr std::array<ReadoutSpec, 7> kReadouts = {{
    {1017, {282, 17, 21, 14}, kPredelay, kPercentEntry},
    {1016, {316, 17, 21, 14}, kDecay, kPercentEntry},
    {1013, {351, 17, 21, 14}, kDamping, kDampingEntry},
    {1015, {385, 17, 21, 14}, kRoomSize, kRoomEntry},
    {1018, {567, 30, 21, 16}, kVerb, kLevelEntry},
    {1019, {567, 48, 21, 16}, kDry, kLevelEntry},
    {1011, {71, 108, 21, 16}, kInput, kLevelEntry},
}};

constexpr LampTest kIs = LampTest::kFieldIs;
// A meter-source lamp lights when the source equals its value (0 In, 1 Out) and sets that value on
// a click. The Bits lamps do the same with kBits. The bypass lamp lights at Bypass 1 and toggles
// the field.
constexpr LampTest kSource = LampTest::kMeterSourceIs;

// In hit-test order. The click areas take their right and bottom edges.
constexpr std::array<LampSpec, 7> kLamps = {{
    {10000, {244, 39, 21, 10}, kIn, kSource, 0, 0, LampClick::kSetMeterSource, 0, 0, false},
    {10001, {244, 54, 21, 10}, kOut, kSource, 0, 1, LampClick::kSetMeterSource, 0, 1, false},
    {10002, {529, 82, 16, 18}, k32, kIs, kBits, 0, LampClick::kSetField, kBits, 0, false},
    {10003, {546, 82, 16, 18}, k64, kIs, kBits, 1, LampClick::kSetField, kBits, 1, false},
    {10004,
     {33, 16, 47, 17},
     kBypassSwitch,
     kIs,
     kBypass,
     1,
     LampClick::kToggleFieldRestingMeter,
     kBypass,
     0,
     false},
    // The two name plates.
    {10100, {514, 114, 65, 13}, -1, LampTest::kNever, 0, 0, LampClick::kAbout, 0, 0, false},
    {10101, {126, 7, 76, 6}, -1, LampTest::kNever, 0, 0, LampClick::kAbout, 0, 0, false},
}};

// The printed scale's segments: from k = trunc(level) in [low, high] the
// position is f + (level - e) * s.
struct Segment {
  int low, high;
  // e is a reference level, f the scale position at e, and s the change in position per dB.
  double e, f, s;
};
// Neighbouring segments meet: -7 gives -16 from either side. A level of -8.5 (k = -8) gives -16 +
// (-1.5)(2/3) = -17.
constexpr std::array<Segment, 8> kSegments = {{
    {-19, -10, -10, -18, 0.2},
    {-9, -7, -7, -16, 2.0 / 3.0},
    {-6, -5, -5, -13, 1.5},
    {-4, -3, -3, -10, 1.5},
    {-2, -1, -1, -7, 1.5},
    {0, 0, 0, -4, 3},
    {1, 1, 1, -1.5, 2.5},
    {2, 2, 2, 1, 2.5},
}};

const page::MeterSpec kMeter = {
    {MeterScalePosition,
     3.0,
     4.521739,
     38.0,
     0.017453287,
     {120, 20, 96, 80},
     {164, 81},
     56,
     {0, 0, 0}},
    -1,
};

const page::PanelLayout kLayout = {
    Descriptor(),
    kBitmaps,
    kThumbs,
    kControls,
    kReadouts,
    kLamps,
    {},
    &kMeter,
    {270.0, -45.0},
    {0, 0, 0},
    {255, 64, 64},
    {0, 0, 0},
    "MS Sans Serif",
    8,
    true,
    32700,
    kHelpTable,
    kHelpFile,
    kHelpContents,
    nullptr,
    nullptr,
    nullptr,
    kPaletteBackground,
    1000,
};

}  // namespace

const page::PanelLayout& PanelLayout() {
  return kLayout;
}

double MeterScalePosition(double level) {
  // Not a number stays what it is and rests the needle like the ends do.
  if (!(level > -20.0 && level < 3.0)) return level;
  // trunc rounds toward zero, so k = 0 covers -1 < level < 1: -0.5 gives -4 + (-0.5)(3) = -5.5.
  // The range test keeps k within -19..2, and the segments cover all of it.
  const auto k = static_cast<int>(std::trunc(level));
  for (const Segment& s : kSegments) {
    if (k >= s.low && k <= s.high) return s.f + (level - s.e) * s.s;
  }
  return level;
}

}  // namespace velmora::hallmere
