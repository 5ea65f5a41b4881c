// Echorin's help: the file beside the module, the page's topic and the
// topic of each control. Help topics are map numbers of help/echorin.help.md;
// the build checks that each one is there.
#pragma once

#include <cstdint>

namespace velmora::echorin {

inline constexpr char kHelpFile[] = "echorin.HLP";
inline constexpr std::uint32_t kHelpContents = 10;

// Control id and topic, ended by a 0 pair. Ids 1005 to 1008 name both a
// fader or readout and a lamp area; the first pair wins, so the lamp
// pairs near the end are reached only by the lamp ids that stand alone.
inline constexpr std::uint32_t kHelpTable[] = {
    1016, 30, 1033, 30,                        // MIX
    1005, 40, 1032, 40, 1011, 40, 1031, 40,    // LEFT and RIGHT DELAY levels
    1006, 50, 1034, 50, 1009, 50, 1036, 50,    // TIME
    1039, 60, 1040, 60,                        // TONE knobs
    1013, 80, 1035, 80, 1015, 80, 1008, 80,    // SPIN
    2000, 90,                                  // GAIN
    1005, 100,                                 // CLIP lamp
    1006, 110, 1007, 110, 1008, 110,           // gang switches
    2001, 0,                                   // BYPASS
    0, 0};

}  // namespace velmora::echorin
