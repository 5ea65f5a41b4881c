// Hallmere's help: the file beside the module, the page's topic and the
// topic of each control. Help topics are map numbers of
// help/hallmere.help.md; the build checks that each one is there.
#pragma once

#include <cstdint>

namespace velmora::hallmere {

inline constexpr char kHelpFile[] = "hallmere.HLP";
inline constexpr std::uint32_t kHelpContents = 10;

// Control id and topic, ended by a 0 pair; the first pair wins.
inline constexpr std::uint32_t kHelpTable[] = {
    1003, 140, 1019, 140,  // DRY
    1005, 130, 1018, 130,  // VERB
    1010, 80,              // INPUT knob
    1012, 100, 1013, 100,  // DAMPING
    1014, 110, 1015, 110,  // ROOM SIZE
    1016, 95, 1028, 95,    // DECAY
    1017, 90, 1031, 90,    // PREDELAY
    1027, 120,             // COLOUR knob
    10000, 70, 10001, 70,  // meter IN and OUT
    10002, 150, 10003, 150,  // BITS 32 and 64
    10004, 160,            // bypass
    0, 0};

}  // namespace velmora::hallmere
