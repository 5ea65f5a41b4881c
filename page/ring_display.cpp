#include "page/ring_display.h"

#include <cmath>

namespace velmora::page {

namespace {

// One ramp term, kept within int range so that a huge or infinite level
// saturates instead of overflowing the conversion.
long long Term(double value) {
  if (std::isnan(value)) return 0;
  if (value > 1e9) return 1000000000;
  if (value < -1e9) return -1000000000;
  return static_cast<long long>(std::trunc(value));
}

unsigned char Component(double level, int mid, int full) {
  long long v = 0;
  if (level <= 0.5) {
    v = Term(level * 2.0 * mid);
  } else {
    // An infinite level makes a zero full component's term 0 * inf: none.
    const double toward = full == 0 ? 0.0 : (level - 0.5) * 2.0 * full;
    v = (Term(toward) + Term((1.0 - level) * 2.0 * mid)) / 2;
  }
  if (v > 254) return 255;
  if (v < 1) return 0;
  return static_cast<unsigned char>(v);
}

}  // namespace

Colour RingColour(double level, Colour mid, Colour full) {
  if (level == 0.0 || std::isnan(level)) return {};
  return {Component(level, mid.red, full.red), Component(level, mid.green, full.green),
          Component(level, mid.blue, full.blue)};
}

void RingDisplay::Update(std::span<const float> levels) {
  for (std::size_t i = 0; i < spec_.rings.size() && i < kMaxRings; ++i) {
    const RingSpec& ring = spec_.rings[i];
    const double level = i < levels.size() ? static_cast<double>(levels[i]) * ring.scale : 0.0;
    colours_[i] = RingColour(level, ring.mid, spec_.full);
  }
}

}  // namespace velmora::page
