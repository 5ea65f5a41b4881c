// Hallmere's panel: the layout of its rack-unit page and the meter's printed
// scale, which is its own.
#pragma once

#include "page/panel_layout.h"

namespace velmora::hallmere {

const page::PanelLayout& PanelLayout();

// The meter's scale position of a level in dB: eight straight segments
// between -20 and +3 that follow the printed scale (0 dB at -4, -10 dB at
// -18); outside them the position is the level itself.
double MeterScalePosition(double level);

}  // namespace velmora::hallmere
