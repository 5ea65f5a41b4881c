// The needle level meter of the dialog pages: a peak posted by the filter
// becomes a level in dB between -20 and +3, the needle moves part of the
// way toward it, and the plug-in's printed scale decides the angle.
#pragma once

#include "page/geometry.h"

namespace velmora::page {

struct NeedleGauge {
  // The printed scale: a level in dB to a position on the scale.
  double (*scalePosition)(double level);
  // angle in degrees = (topPosition - scale position) * degreesPerUnit + topDegrees
  double topPosition;
  double degreesPerUnit;
  double topDegrees;
  double radiansPerDegree;
  Rect face;  // restored from the background before each needle
  Point pivot;
  int length;
  Colour colour;
};

// The level a peak shows: 20 log10(p), -240 for 0; at or below -20 (or not
// a number) it is -20, at or above 3 it is 3.
double MeterLevel(float peak);

class NeedleMeter {
 public:
  static constexpr double kRest = -20.0;

  explicit NeedleMeter(const NeedleGauge& gauge) : gauge_(gauge) {}

  // A posted peak. Returns true when it is over full scale (above 1.0),
  // which lights a clip lamp where the page has one.
  bool Update(float peak);
  // Streaming started or stopped: back to rest, as if a peak of 0.1 came.
  void Reset();

  double Value() const { return value_; }
  double ScalePosition() const { return gauge_.scalePosition(value_); }
  double AngleDegrees() const;
  // The needle's far end, truncated toward the pivot.
  Point End() const;
  const NeedleGauge& Gauge() const { return gauge_; }

 private:
  const NeedleGauge& gauge_;
  double value_ = kRest;
};

}  // namespace velmora::page
