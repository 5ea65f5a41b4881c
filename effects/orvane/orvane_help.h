// Orvane's help in "duo.HLP", which it shares with Tavelin: the page's
// topic and a topic per control group. The editor draws its controls
// itself, so they have no window ids; a control is known by the parameter
// it edits. Topics are map numbers of help/duo.help.md; the build checks
// that each one is there.
#pragma once

#include <cstdint>

#include "shell/help.h"

namespace velmora::orvane {

inline constexpr char kHelpFile[] = "duo.HLP";
inline constexpr std::uint32_t kHelpContents = 100;

inline constexpr ParameterHelp kParameterHelp[] = {
    {0, 130},  // Threshold
    {1, 130},  // ThresholdRight
    {2, 140},  // Release
    {3, 120},  // LeftInput
    {4, 120},  // RightInput
    {5, 120},  // Gang
    {6, 150},  // Ceiling
    {7, 160},  // Knee
    {8, 170},  // Dither
    {9, 180},  // Compare
};

// The level and attenuation bars and the mode and rate displays.
inline constexpr std::uint32_t kMeterHelp = 190;

}  // namespace velmora::orvane
