// The knobs: small trackbars drawn as a pointer line over the page's
// background and turned by dragging up and down.
#pragma once

#include <cstdint>

#include "page/fader.h"
#include "page/geometry.h"

namespace velmora::page {

// How far the pointer turns over the whole range, and where it starts, in
// degrees counter-clockwise from pointing right.
struct KnobSweep {
  double degrees = 180.0;
  double start = 0.0;
};

// The pointer's angle in degrees: (position - minimum + 1) steps of
// sweep / (maximum - minimum + 1) from the start.
double KnobAngle(std::int32_t position, const FaderMapping& range, const KnobSweep& sweep);

// The pointer starts at the centre of the client area,
// ((width + 1) / 2, (height + 1) / 2), and is as long as that centre's
// height; its end is truncated toward the centre.
Point KnobCentre(int width, int height);
Point KnobPointerEnd(int width, int height, std::int32_t position, const FaderMapping& range,
                     const KnobSweep& sweep);

// One position per pixel of vertical travel since the press; moving up
// lowers the position. Kept within the range.
std::int32_t KnobDragPosition(std::int32_t pressPosition, int pressY, int currentY,
                              const FaderMapping& range);

}  // namespace velmora::page
