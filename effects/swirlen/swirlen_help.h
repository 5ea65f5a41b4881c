// Swirlen's help: the file beside the module, the page's topic and the
// topic of each control. Help topics are map numbers of
// help/swirlen.help.md; the build checks that each one is there.
#pragma once

#include <cstdint>

namespace velmora::swirlen {

inline constexpr char kHelpFile[] = "swirlen.HLP";
inline constexpr std::uint32_t kHelpContents = 10;

// Control id and topic, ended by a 0 pair; the first pair wins. The three
// polarity switches are the areas 1044 (dry), 1045 (wet) and 1037
// (feedback); no control has the id 1046, whose topic is ENHANCE's.
inline constexpr std::uint32_t kHelpTable[] = {
    1030, 140, 1031, 140,  // DRY
    1032, 130, 1033, 130,  // WET
    1034, 180, 1035, 180,  // FEEDBACK
    1037, 170,             // polarity
    1038, 190, 1039, 190,  // RATE
    1040, 200, 1041, 200,  // DEPTH
    1042, 210, 1043, 210,  // FREQUENCY
    1044, 170, 1045, 170,  // polarity
    1046, 220,             // ENHANCE
    1047, 230, 1048, 230,  // GAIN
    10000, 210,            // x 10
    10001, 240, 10002, 240,  // MONO and STEREO
    10003, 160,            // BYPASS
    10004, 220,            // ENHANCE
    10007, 250,            // clip lamp
    0, 0};

}  // namespace velmora::swirlen
