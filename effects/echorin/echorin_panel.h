// Echorin's panel: the layout of its page and the rules of its own (the
// meter's printed scale and the time entry that also sets the range).
#pragma once

#include <cstdint>

#include "page/panel_layout.h"

namespace velmora::echorin {

const page::PanelLayout& PanelLayout();

// The panel's switches.
enum PanelSwitch : int { kClipSwitch = 0, kTimeGang, kSpinGang, kLevelGang };

// The meter's scale position of a level in dB: sixteen straight segments
// that follow the printed scale (0 dB at -3.5, -10 dB at -17, +3 dB at 3).
double MeterScalePosition(double level);

// A time typed in milliseconds: the side's range is raised (never lowered)
// to x2 above 500 ms and to x3 above 1000 ms and written first, then the raw
// time for that range.
struct TimeEntry {
  std::int32_t range;
  std::int32_t rawTime;
};
TimeEntry EnterTime(double milliseconds, std::int32_t currentRange);

}  // namespace velmora::echorin
