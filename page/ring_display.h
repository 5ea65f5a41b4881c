// The band display of a dialog page: concentric filled ellipses, one per
// band, coloured from the band's level along a dark-to-mid-to-full ramp and
// drawn from the outermost in, each inner ellipse covering the centre of
// the ones around it.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "page/geometry.h"

namespace velmora::page {

inline constexpr std::size_t kMaxRings = 9;

struct RingSpec {
  // The ellipse's bounding rectangle, as left, top, right, bottom.
  int left, top, right, bottom;
  Colour mid;    // the colour at level 0.5
  double scale;  // a posted band level times this is the ring's level
};

struct RingDisplaySpec {
  std::span<const RingSpec> rings;  // innermost first; drawn last to first
  Colour full;                      // the colour the ramp heads for above 0.5
};

// A ring's colour at a level: black at exactly 0; up to 0.5 each component
// is trunc(level * 2 * mid); above it (trunc((level - 0.5) * 2 * full) +
// trunc((1 - level) * 2 * mid)) / 2, so 1.0 gives half the full colour and
// levels far above 1 saturate. Components above 254 become 255, below 1
// become 0. A level that is not a number is black.
Colour RingColour(double level, Colour mid, Colour full);

class RingDisplay {
 public:
  explicit RingDisplay(const RingDisplaySpec& spec) : spec_(spec) {}

  // The filter's band levels, one per ring; missing ones count as 0.
  void Update(std::span<const float> levels);
  // Every ring black (after activation and when streaming stops).
  void Darken() { colours_ = {}; }

  std::span<const Colour> Colours() const { return {colours_.data(), spec_.rings.size()}; }
  const RingDisplaySpec& Spec() const { return spec_; }

 private:
  const RingDisplaySpec& spec_;
  std::array<Colour, kMaxRings> colours_{};
};

}  // namespace velmora::page
