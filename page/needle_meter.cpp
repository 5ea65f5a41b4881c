/*
 * Converts a posted peak to a clamped dB level and eases the needle toward it; the gauge then
 * turns the eased level into an angle and an end point.
 */
#include "page/needle_meter.h"

#include "maths/maths.h"

namespace velmora::page {

double MeterLevel(float peak) {
  const double d = peak == 0.0f ? -240.0 : 20.0 * maths::log10(static_cast<double>(peak));
  // Written so that a NaN fails the first test and rests at the bottom.
  if (!(d > -20.0)) return -20.0;
  if (d >= 3.0) return 3.0;
  return d;
}

bool NeedleMeter::Update(float peak) {
  const double d = MeterLevel(peak);
  // Moves 30% of the way: from -20 toward 0 dB, the needle goes to -14.
  value_ = (value_ * 70.0 + d * 30.0) * 0.01;
  return peak > 1.0f;
}

void NeedleMeter::Reset() {
  value_ = kRest;
  // A peak of 0.1 is about -20 dB, so the needle stays near rest.
  Update(0.1f);
}

double NeedleMeter::AngleDegrees() const {
  return (gauge_.topPosition - ScalePosition()) * gauge_.degreesPerUnit + gauge_.topDegrees;
}

Point NeedleMeter::End() const {
  const double a = AngleDegrees() * gauge_.radiansPerDegree;
  return {gauge_.pivot.x + static_cast<int>(gauge_.length * maths::cos(a)),
          gauge_.pivot.y - static_cast<int>(gauge_.length * maths::sin(a))};
}

}  // namespace velmora::page
