// Tavelin's panel: one 650 x 135 picture with faders, LED read-outs, lamp
// switches, a four-position meter selector and a needle meter. Positions
// are picture coordinates (left, top, width, height); pictures are the
// module's bitmap resources.
#pragma once

#include <cstdint>

#include "editor/geometry.h"
#include "tavelin_fields.h"

namespace velmora::tavelin::layout {

using editor::Colour;
using editor::Rect;

inline constexpr std::int32_t kPanelWidth = 650;
inline constexpr std::int32_t kPanelHeight = 135;

enum Bitmap : std::int32_t {
  kLedFontBitmap = 120,     // "+-.0123456789k", 65 x 7
  kKneeStrip = 122,         // 2 frames of 65 x 25
  kMeterModeStrip = 123,    // 4 frames of 28 x 74
  kAutoReleaseStrip = 127,  // 2 frames of 11 x 35
  kBackground = 130,        // 650 x 135, 24 bits, every label drawn in
  kHorizontalThumb = 131,   // 9 x 15
  kVerticalThumb = 132,     // 20 x 9
  kWallStrip = 173,         // 2 frames of 16 x 8
  kDetectorStrip = 174,     // 2 frames of 64 x 8
  kLabelFontBitmap = 175,   // the 77-character font, 457 x 11
};

struct FaderPlace {
  Parameter parameter;
  Rect rect;
  bool horizontal;
  Rect readout;
};

inline constexpr FaderPlace kFaders[] = {
    {kInputGain, {61, 28, 20, 67}, false, {35, 41, 20, 15}},
    {kThreshold, {112, 34, 105, 15}, true, {223, 30, 20, 15}},
    {kOutputGain, {112, 50, 105, 15}, true, {223, 47, 20, 15}},
    {kAttack, {283, 35, 20, 70}, false, {283, 19, 20, 14}},
    {kRelease, {307, 35, 20, 70}, false, {306, 19, 24, 14}},
    {kRatio, {387, 35, 20, 70}, false, {382, 19, 28, 14}},
    {kCeiling, {416, 35, 20, 70}, false, {416, 19, 20, 14}},
};

struct ItemPlace {
  Rect rect;
  float position;
};

struct SwitchPlace {
  Parameter parameter;
  Rect rect;
  Bitmap strip;
  ItemPlace items[4];
  int itemCount;
};

inline constexpr SwitchPlace kSwitchGroups[] = {
    {kKnee,
     {188, 82, 65, 25},
     kKneeStrip,
     {{{193, 89, 17, 20}, 0.0f}, {{234, 89, 17, 20}, 1.0f}},
     2},
    {kDetector,
     {93, 84, 64, 8},
     kDetectorStrip,
     {{{93, 84, 25, 8}, 0.0f}, {{130, 84, 25, 8}, 1.0f}},
     2},
    // OFF, OUT, IN and GR: the positions give the values 0 to 3.
    {kMeterMode,
     {575, 25, 28, 74},
     kMeterModeStrip,
     {{{577, 80, 18, 13}, 0.0f},
      {{577, 64, 18, 13}, 0.4f},
      {{577, 50, 18, 13}, 0.7f},
      {{577, 36, 18, 13}, 1.0f}},
     4},
};

struct TogglePlace {
  Parameter parameter;
  Rect rect;
  Bitmap strip;
};

inline constexpr TogglePlace kToggles[] = {
    {kAutoRelease, {342, 47, 11, 35}, kAutoReleaseStrip},
    {kWall, {414, 107, 16, 8}, kWallStrip},
};

// The needle meter over meter 0.
inline constexpr Rect kMeterFace{464, 31, 98, 55};
inline constexpr std::int32_t kNeedlePivotX = 510;
inline constexpr std::int32_t kNeedlePivotY = 118;
inline constexpr std::int32_t kNeedleLength = 63;
inline constexpr std::int32_t kNeedleBaseline = 86;  // the face's bottom edge
inline constexpr Colour kNeedleColour{0, 0, 0, 255};

inline constexpr Colour kLedColour{58, 193, 248, 255};

}  // namespace velmora::tavelin::layout
