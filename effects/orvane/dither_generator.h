// Orvane's dither: uniform noise shaped by one peaking biquad (-48 dB at
// 3 kHz), half a 16-bit step at most. The noise of a block is drawn into a
// buffer the engine owns.
#pragma once

#include "dsp/nsp.h"

namespace velmora::orvane {

struct DitherGenerator {
  NspRandUniState noise{};
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  // Coefficients for the rate; no shaping where 3 kHz is not below half of it.
  void Design(double sampleRate);
  void Seed();
};

}  // namespace velmora::orvane
