// Orvane's panel: one 531 x 356 picture with ganged input faders, pointer
// faders for the thresholds and the ceiling beside LED ladders for input,
// attenuation and output, a release fader, the knee and dither switches, an
// A/B comparison and the channel-mode and sample-rate displays. Positions
// are picture coordinates (left, top, width, height); pictures are the
// module's bitmap resources.
#pragma once

#include <cstdint>

#include "editor/geometry.h"
#include "orvane_fields.h"

namespace velmora::orvane::layout {

using editor::Colour;
using editor::Rect;

inline constexpr std::int32_t kPanelWidth = 531;
inline constexpr std::int32_t kPanelHeight = 356;

enum Bitmap : std::int32_t {
  kLedFontBitmap = 120,     // "+-.0123456789k", 65 x 7
  kBackground = 130,        // 531 x 356, 24 bits, every label drawn in
  kKneeStrip = 175,         // 2 frames of 82 x 15: HARD, SOFT
  kWideThumb = 176,         // 24 x 11: input and release faders
  kPointerRight = 177,      // 17 x 11, pointing right at its bar
  kLabelFontBitmap = 178,   // the 77-character font, 457 x 11
  kPointerRightMask = 184,  // 17 x 11, 8 bits: 177's coverage
  kCompareStrip = 185,      // 12 frames of 107 x 27
  kGangStrip = 186,         // 2 frames of 42 x 15
  kInfFontBitmap = 187,     // "+-.0123456789kInf", 84 x 6
  kDitherStrip = 188,       // 2 frames of 56 x 10: YES, NO
  kStatusFontBitmap = 189,  // "/0123456789emnorst", 101 x 10
  kPointerLeftMask = 190,   // 17 x 11, 8 bits: 191's coverage
  kPointerLeft = 191,       // 17 x 11, pointing left at its bar
};

// The two input faders move together while Gang is on.
struct InputPlace {
  Parameter parameter;
  Rect rect;
  Rect readout;
};

inline constexpr InputPlace kInputs[] = {
    {kLeftInput, {54, 137, 24, 125}, {53, 267, 22, 17}},
    {kRightInput, {80, 137, 24, 125}, {78, 267, 22, 17}},
};

inline constexpr Rect kGangToggle{56, 290, 42, 15};

// Faders with a pointer thumb, drawn through its coverage mask so the tip
// lies softly over the ladder it points at.
struct PointerPlace {
  Parameter parameter;
  Rect rect;
  Bitmap thumb;
  Bitmap mask;
};

inline constexpr PointerPlace kPointers[] = {
    {kThreshold, {122, 96, 17, 201}, kPointerRight, kPointerRightMask},
    {kThresholdRight, {207, 96, 17, 201}, kPointerLeft, kPointerLeftMask},
    {kCeiling, {366, 96, 17, 201}, kPointerRight, kPointerRightMask},
};

// SLOW at the top: the largest Release is the slowest.
inline constexpr Rect kReleaseFader{316, 100, 24, 152};
inline constexpr Rect kReleaseReadout{312, 268, 29, 17};

struct BarPlace {
  MeterSlot slot;
  Rect rect;
};

// Levels light from the bottom, attenuations from the top.
inline constexpr BarPlace kBars[] = {
    {kMeterInputLeft, {142, 100, 9, 198}},  {kMeterInputRight, {196, 100, 9, 198}},
    {kMeterGainLeft, {249, 100, 9, 198}},   {kMeterGainRight, {268, 100, 9, 198}},
    {kMeterOutputLeft, {386, 100, 9, 198}}, {kMeterOutputRight, {402, 100, 9, 198}},
};

struct ItemPlace {
  Rect rect;
  float position;
};

struct SwitchPlace {
  Parameter parameter;
  Rect rect;
  Bitmap strip;
  ItemPlace items[2];
};

inline constexpr SwitchPlace kSwitchGroups[] = {
    {kKnee, {29, 73, 82, 15}, kKneeStrip, {{{29, 73, 40, 15}, 0.0f}, {{71, 73, 38, 15}, 1.0f}}},
    {kDither,
     {257, 36, 56, 10},
     kDitherStrip,
     {{{257, 36, 25, 10}, 0.0f}, {{295, 36, 17, 10}, 1.0f}}},
};

// The comparison: SET A, SET B and the swap. The frame shown is the active
// side (0 none, 1 A, 2 B) + 4 x the lit button (0 none, 1 SET A, 2 SET B).
inline constexpr Rect kCompareGroup{365, 18, 107, 27};
inline constexpr ItemPlace kCompareItems[] = {
    {{365, 21, 30, 28}, 0.0f},  // SET A
    {{397, 21, 30, 28}, 0.5f},  // SET B
    {{430, 21, 33, 28}, 1.0f},  // A<->B
};

// The format displays edit no parameter.
inline constexpr std::int32_t kNoParameter = -1;
inline constexpr Rect kModeDisplay{146, 20, 50, 10};
inline constexpr Rect kRateDisplay{295, 20, 40, 10};

// The read-outs' tint (a pale blue once the tinted copy lays it on) and the
// format displays' amber.
inline constexpr Colour kLedColour{58, 193, 248, 255};
inline constexpr Colour kDisplayColour{255, 180, 70, 255};

}  // namespace velmora::orvane::layout
