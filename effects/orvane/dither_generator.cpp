/*
 * Designs the generator's 3 kHz biquad, and restarts its uniform noise source over -1..1 together
 * with the filter's history. A design that cannot be made leaves a pass-through: b0 is 1 and the
 * rest are 0.
 */
#include "dither_generator.h"

#include <cmath>

#include "maths/maths.h"

namespace velmora::orvane {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void DitherGenerator::Design(double sampleRate) {
  b0 = 1.0f;
  b1 = b2 = a1 = a2 = 0.0f;
  // w is 3 kHz as a fraction of half the rate, in radians: at 48000 Hz it is 3000 / 24000 × π ≈
  // 0.393.
  const double w = 3000.0 / (sampleRate * 0.5) * kPi;
  if (!(w > 0.0 && w < kPi)) return;  // 3 kHz at or above half the rate: unshaped
  const double a = std::sqrt(0.0039810717055350003);
  const double s = maths::sin(w);
  const double alpha =
      maths::sinh(maths::log(2.0) * 0.5 * (w / s) * 3.0) *
      std::sqrt((a * a - 1.0) * 0.0039810717055350003 / (1.5848931924611355e-05 - a * a)) * s;
  const double n = 1.0 + alpha / a;
  const double c0 = (1.0 + alpha * a) / n;
  const double c1 = -2.0 * maths::cos(w) / n;
  const double c2 = (1.0 - alpha * a) / n;
  const double d2 = (1.0 - alpha / a) / n;
  // A design that gives any non-finite coefficient keeps the pass-through set above.
  if (!(std::isfinite(c0) && std::isfinite(c1) && std::isfinite(c2) && std::isfinite(d2))) return;
  b0 = static_cast<float>(c0);
  b1 = static_cast<float>(c1);
  b2 = static_cast<float>(c2);
  a1 = static_cast<float>(c1);
  a2 = static_cast<float>(d2);
}

void DitherGenerator::Seed() {
  nspsRandUniInit(0.1f, -1.0f, 1.0f, &noise);
  x1 = x2 = y1 = y2 = 0.0f;
}

}  // namespace velmora::orvane
