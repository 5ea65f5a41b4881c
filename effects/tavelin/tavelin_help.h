// Tavelin's help in "duo.HLP", which it shares with Orvane: the page's
// topic and a topic per control group. The editor draws its controls
// itself, so they have no window ids; a control is known by the parameter
// it edits. Topics are map numbers of help/duo.help.md; the build checks
// that each one is there.
#pragma once

#include <cstdint>

#include "shell/help.h"

namespace velmora::tavelin {

inline constexpr char kHelpFile[] = "duo.HLP";
inline constexpr std::uint32_t kHelpContents = 100;

inline constexpr ParameterHelp kParameterHelp[] = {
    {0, 240},   // Ratio
    {1, 230},   // Threshold
    {2, 260},   // Attack
    {3, 260},   // Release
    {4, 220},   // InputGain
    {5, 220},   // OutputGain
    {6, 280},   // Ceiling
    {7, 250},   // Knee
    {8, 260},   // AutoRelease
    {9, 280},   // Wall
    {10, 270},  // Detector
    {11, 290},  // MeterMode
};

// The needle meter.
inline constexpr std::uint32_t kMeterHelp = 290;

}  // namespace velmora::tavelin
