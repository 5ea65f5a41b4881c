/*
 * Turns a knob's trackbar position into a pointer angle and end point, and turns a vertical drag
 * since the press into a new position.
 */
#include "page/knob.h"

#include "maths/maths.h"

namespace velmora::page {

namespace {
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
}

double KnobAngle(std::int32_t position, const FaderMapping& range, const KnobSweep& sweep) {
  const double steps = static_cast<double>(range.maximum) - range.minimum + 1.0;
  // Range 0..99 with a 180-degree sweep from 0: position 49 gives 50 * 180 / 100 = 90 degrees.
  return (static_cast<double>(position) - range.minimum + 1.0) * sweep.degrees / steps +
         sweep.start;
}

Point KnobCentre(int width, int height) {
  return {(width + 1) / 2, (height + 1) / 2};
}

Point KnobPointerEnd(int width, int height, std::int32_t position, const FaderMapping& range,
                     const KnobSweep& sweep) {
  const Point c = KnobCentre(width, height);
  const double a = KnobAngle(position, range, sweep) * kRadiansPerDegree;
  // The pointer's length is the centre's y, and y is subtracted because page y grows downward.
  return {c.x + static_cast<int>(c.y * maths::cos(a)), c.y - static_cast<int>(c.y * maths::sin(a))};
}

std::int32_t KnobDragPosition(std::int32_t pressPosition, int pressY, int currentY,
                              const FaderMapping& range) {
  // Done in 64 bits so the drag cannot overflow before the clamp; position 10 moved up 10 pixels
  // gives 0.
  const std::int64_t moved = static_cast<std::int64_t>(pressPosition) - (pressY - currentY);
  if (moved < range.minimum) return range.minimum;
  if (moved > range.maximum) return range.maximum;
  return static_cast<std::int32_t>(moved);
}

}  // namespace velmora::page
