// A subtract-with-borrow generator over three lagged values, combined with a
// congruential generator; both run in 32-bit wrap-around arithmetic.
#include <cmath>
#include <cstdint>
#include <limits>

#include "nsp.h"
#include "nsp_report.h"

namespace velmora {

namespace {

constexpr double kTwoToMinus32 = 2.3283064365386963e-10;

// The seed as an integer, truncated toward zero and taken modulo 2^32. A seed
// that is not a number counts as 0; one beyond the 32-bit ranges saturates.
std::uint32_t SeedValue(float seed) {
  if (std::isnan(seed)) return 0;
  const double value = std::trunc(static_cast<double>(seed));
  if (value <= -2147483648.0) return 0x80000000u;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

// One step of the seeding generator: the new value's bits 16..30.
std::int32_t Next15(std::uint32_t& r) {
  r = r * 214013u + 2531011u;
  return static_cast<std::int32_t>((r >> 16) & 0x7FFFu);
}

// The range is half-open: the top few integers would round up to the upper
// bound itself, and give the largest value below it instead.
struct Top {
  float high;
  float below;
};

Top TopOf(const NspRandUniState& s) {
  const auto high = static_cast<float>(static_cast<double>(s.offset) + s.scale * 2147483648.0);
  return {high, std::nextafter(high, -std::numeric_limits<float>::infinity())};
}

// One value, without a branch: the borrow and the top's replacement are
// selected, as the signal gives no branch predictor anything to learn.
inline float Step(NspRandUniState& s, const Top& top) {
  // t = s1 - (s2 + c), wrapping.
  std::uint32_t t = static_cast<std::uint32_t>(s.s1) -
                    (static_cast<std::uint32_t>(s.s2) + static_cast<std::uint32_t>(s.c));
  const std::uint32_t borrow = static_cast<std::int32_t>(t) <= 0 ? 1u : 0u;
  t -= 18u * borrow;
  s.c = static_cast<std::int32_t>(borrow);
  s.s2 = s.s1;
  s.s1 = s.s0;
  s.s0 = static_cast<std::int32_t>(t);
  s.x = s.x * 69069u + 1013904243u;
  const auto v = static_cast<std::int32_t>(s.x + t);
  const double exact = static_cast<double>(v) * s.scale + s.offset;
  const auto value = static_cast<float>(exact);
  const bool roundedUp = (value >= top.high) & (exact < static_cast<double>(top.high));
  return roundedUp ? top.below : value;
}

}  // namespace

void nspsRandUniInit(float seed, float low, float high, NspRandUniState* state) {
  if (state == nullptr) return NspReport("Null pointer to state structure");
  const float range = high - low;
  state->offset = low + 0.5f * range;
  state->scale = static_cast<float>(range * kTwoToMinus32);
  std::uint32_t r = SeedValue(seed);
  state->c = 0;
  state->s0 = static_cast<std::int32_t>(r);
  state->s1 = Next15(r);
  state->s2 = Next15(r);
  state->r = r;
  state->x = 1131199209u;
  const Top top = TopOf(*state);
  for (int i = 0; i < 5; ++i) Step(*state, top);
}

void nspsbRandUni(NspRandUniState* state, float* destination, std::uint32_t count) {
  if (state == nullptr) return NspReport("Null pointer to state structure");
  if (destination == nullptr) return NspReport("Null pointer to data buffer");
  if (count == 0) return NspReport("Null length of buffer");
  // The state in locals while the block runs.
  NspRandUniState s = *state;
  const Top top = TopOf(s);
  for (std::uint32_t i = 0; i < count; ++i) destination[i] = Step(s, top);
  *state = s;
}

float nspsRandUni(NspRandUniState* state) {
  if (state == nullptr) {
    NspReport("Null pointer to state structure");
    return 0.0f;
  }
  return Step(*state, TopOf(*state));
}

}  // namespace velmora
