/*
 * Builds Swirlen's page as one constant PanelLayout: bitmaps, fader thumbs, seven faders each
 * paired with a typed readout, switch lamps, a nine-ring band display and a timed clip lamp, all
 * bound to Field indices and the shared descriptor. Typed values are scaled into stored field
 * units by each readout's entry rule. The frequency readout alone has its own show and store
 * functions, so that it reads and writes the x10 switch together with the frequency. Two
 * predicates decide, from the connection and the Stereo field, whether the channel keys and
 * ENHANCE are drawn.
 */
#include "effects/swirlen/swirlen_panel.h"

#include <array>

#include "effects/swirlen/swirlen_descriptor.h"
#include "effects/swirlen/swirlen_fields.h"
#include "effects/swirlen/swirlen_help.h"
#include "page/field_port.h"

namespace velmora::swirlen {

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
using page::RingSpec;
using page::ThumbSpec;

// Bitmaps in loading order; the lamps' and thumbs' indices below refer here.
enum Bitmap : int {
  kBackground,
  kX10,
  kMono,
  kStereoLamp,
  kBypassLamp,
  kEnhanceLamp,
  kInvert,
  kSliderH,
  kSliderV,
  kRed,
};

// Must stay in the Bitmap enum's order, since thumbs and lamps refer to bitmaps by those indices.
constexpr std::array<BitmapSpec, 10> kBitmaps = {{
    {0, "backgroud", "backgroud"},
    {0, "x10", "x10"},
    {0, "mono", "mono"},
    {0, "stereo", "stereo"},
    {0, "bypass", "bypass"},
    {0, "enhance", "enhance"},
    {0, "invert", "invert"},
    {0, "sliderh", "sliderh"},
    {0, "sliderv", "sliderv"},
    {0, "red", "red"},
}};

// kH uses the horizontal slider bitmap and kV the vertical one, which is flagged true.
enum Thumb : int { kH, kV };
constexpr std::array<ThumbSpec, 2> kThumbs = {{
    {kSliderH, false, 0x8032},
    {kSliderV, true, 0x8028},
}};

// Vertical trackbars have their minimum at the top: a level of 0 dB sits
// at position 0 and silence at 600.
constexpr FaderMapping kLevelMapping{0, 600, true, 0};

constexpr ControlKind kVert = ControlKind::kVerticalFader;
constexpr ControlKind kHorz = ControlKind::kHorizontalFader;

// Dry and Wet go through the inverted level mapping. The other faders span their field's stored
// range, so the frequency fader moves only over 50..500 and x10 stays a separate switch.
constexpr std::array<ControlSpec, 7> kControls = {{
    {1030, {17, 15, 10, 70}, kVert, kDry, kLevelMapping, kV, 60, 10},
    {1032, {103, 15, 10, 70}, kVert, kWet, kLevelMapping, kV, 60, 10},
    {1034, {15, 155, 70, 10}, kHorz, kFeedback, {0, 99}, kH, 10, 10},
    {1038, {15, 190, 70, 10}, kHorz, kRate, {1, 1000}, kH, 100, 10},
    {1040, {15, 122, 70, 10}, kHorz, kDepth, {0, 60}, kH, 10, 10},
    {1042, {179, 174, 90, 10}, kHorz, kFrequency, {50, 500}, kH, 2000, 10},
    {1047, {220, 194, 70, 10}, kHorz, kGain, {-200, 200}, kH, 60, 10},
}};

// The readout shows the effective frequency: a stored 120 with x10 on shows 1200.
double ShownFrequency(IFieldPort& port, int field) {
  return EffectiveFrequency(port.Get(field), port.Get(kFrequencyX10));
}

// x10 first, so that the frequency is stored against the switch it is
// read with.
void StoreFrequency(IFieldPort& port, int field, double typed) {
  std::int32_t frequency = 0;
  std::int32_t times10 = 0;
  // Typed 1200 stores 120 with x10 on. Typed 300 stores 300 with x10 off.
  SplitTypedFrequency(page::StoredEntry(typed, 1.0), &frequency, &times10);
  port.Put(kFrequencyX10, times10);
  port.Put(field, frequency);
}

constexpr EntryRule kLevelEntry{true, EntryKind::kDecimal, -60.0, 0.0, 10.0};
constexpr EntryRule kGainEntry{true, EntryKind::kDecimal, -20.0, 20.0, 10.0};
constexpr EntryRule kFeedbackEntry{true, EntryKind::kWhole, 0.0, 99.0, 1.0};
constexpr EntryRule kRateEntry{true, EntryKind::kTwoDecimals, 0.01, 10.0, 100.0};
constexpr EntryRule kDepthEntry{true, EntryKind::kDecimal, 0.0, 6.0, 10.0};
// Its range reaches 5000 Hz, ten times the field's maximum, because StoreFrequency divides large
// values by ten.
constexpr EntryRule kFrequencyEntry{true,           EntryKind::kWhole, 50.0, 5000.0, 1.0,
                                    ShownFrequency, StoreFrequency};

// Each readout's id is one above the id of the fader for the same field.
constexpr std::array<ReadoutSpec, 7> kReadouts = {{
    {1031, {30, 66, 27, 20}, kDry, kLevelEntry, {30, 66}},
    {1033, {67, 66, 27, 20}, kWet, kLevelEntry, {67, 66}},
    {1035, {92, 137, 27, 20}, kFeedback, kFeedbackEntry, {92, 143}},
    {1039, {92, 171, 27, 20}, kRate, kRateEntry, {92, 178}},
    {1041, {92, 102, 27, 20}, kDepth, kDepthEntry, {92, 109}},
    {1043, {276, 151, 44, 20}, kFrequency, kFrequencyEntry, {276, 153}},
    {1048, {301, 191, 27, 20}, kGain, kGainEntry, {297, 192}},
}};

// A kFieldIs lamp is lit while its field equals the given value. MONO (0) and STEREO (1) test the
// same Stereo field and each sets its own value on a click, so they act as a radio pair. The clip
// lamp instead follows the panel switch kClipSwitch and is turned off on a click. The name plate
// is never lit and opens the about box.
constexpr LampTest kIs = LampTest::kFieldIs;

// The lamp is lit when the field is 1, and a click flips the field between 0 and 1.
constexpr LampSpec Toggle(int id, page::Point at, int bitmap, page::Point size, int field) {
  return {id, {at.x, at.y, size.x, size.y}, bitmap, kIs, field, 1, LampClick::kToggleField,
          field, 0, false};
}

// MONO, STEREO and BYPASS all take the size of the MONO bitmap.
constexpr page::Point kKeySize{43, 10};
constexpr page::Point kInvertSize{11, 11};

// In hit-test order.
constexpr std::array<LampSpec, 10> kLamps = {{
    Toggle(kDryInvertSwitch, {38, 50}, kInvert, kInvertSize, kDryInvert),
    Toggle(kWetInvertSwitch, {75, 51}, kInvert, kInvertSize, kWetInvert),
    Toggle(kFeedbackInvertSwitch, {5, 145}, kInvert, kInvertSize, kFeedbackInvert),
    {kTimes10Switch, {244, 151, 27, 14}, kX10, kIs, kFrequencyX10, 1, LampClick::kToggleField,
     kFrequencyX10, 0, true},
    {kEnhanceSwitch, {156, 216, 54, 10}, kEnhanceLamp, kIs, kEnhance, 1, LampClick::kToggleField,
     kEnhance, 0, false, false, OutputNotMono},
    {kMonoSwitch, {216, 216, kKeySize.x, kKeySize.y}, kMono, kIs, kStereo, 0,
     LampClick::kSetField, kStereo, 0, false, false, InputNotStereo},
    {kStereoSwitch, {265, 216, kKeySize.x, kKeySize.y}, kStereoLamp, kIs, kStereo, 1,
     LampClick::kSetField, kStereo, 1, false, false, InputNotStereo},
    Toggle(kBypassSwitch, {314, 216}, kBypassLamp, kKeySize, kBypass),
    {kClipLamp, {350, 193, 12, 11}, kRed, LampTest::kSwitchOn, kClipSwitch, 0,
     LampClick::kSwitchOff, kClipSwitch, 0, false},
    {kNamePlate, {177, 11, 120, 16}, -1, LampTest::kNever, 0, 0, LampClick::kAbout, 0, 0, false},
}};

// Innermost first. The three lowest bands carry far more power per bin,
// so they are scaled down less.
constexpr page::Colour kLowMid{26, 199, 0};
constexpr page::Colour kMiddleMid{0, 124, 0};
constexpr page::Colour kHighMid{124, 0, 196};
// Scale drops from 0.03 to 0.005 at the fourth ring, which still takes the low colour.
constexpr std::array<RingSpec, 9> kRings = {{
    {229, 67, 251, 73, kLowMid, 0.03},
    {218, 64, 262, 76, kLowMid, 0.03},
    {207, 61, 271, 79, kLowMid, 0.03},
    {196, 60, 282, 82, kLowMid, 0.005},
    {185, 57, 293, 85, kMiddleMid, 0.005},
    {174, 54, 304, 88, kMiddleMid, 0.005},
    {163, 51, 316, 91, kMiddleMid, 0.005},
    {152, 48, 327, 94, kHighMid, 0.005},
    {141, 45, 338, 97, kHighMid, 0.005},
}};

const page::RingDisplaySpec kRingDisplay = {kRings, {255, 0, 0}};

// Ties the filter's clip and clip-off notifications to kClipSwitch, with the lamp held for
// kClipLampMilliseconds.
const page::TimedLampSpec kClipTimer = {kClipNotification, kClipOffNotification, kClipSwitch, 1,
                                        kClipLampMilliseconds};

const page::PanelLayout kLayout = {
    Descriptor(),
    kBitmaps,
    kThumbs,
    kControls,
    kReadouts,
    kLamps,
    {},
    nullptr,
    {180.0, 0.0},
    {20, 20, 20},
    {255, 128, 128},
    {0, 0, 0},
    "MS Sans Serif",
    8,
    true,
    32700,
    kHelpTable,
    kHelpFile,
    kHelpContents,
    nullptr,
    &kRingDisplay,
    &kClipTimer,
};

}  // namespace

const page::PanelLayout& PanelLayout() {
  return kLayout;
}

// Any channel count other than 2 counts as not stereo.
bool InputNotStereo(IFieldPort& port) {
  return port.InputChannels() != 2;
}

// A stereo input keeps ENHANCE shown whatever Stereo holds; a mono input shows it only while
// Stereo is set.
bool OutputNotMono(IFieldPort& port) {
  return port.InputChannels() == 2 || port.Get(kStereo) != 0;
}

}  // namespace velmora::swirlen
