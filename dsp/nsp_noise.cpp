// The uniform noise generator's seeding and its entry points; its step is in
// nsp_rand_uni.h.
#include <cmath>
#include <cstdint>

#include "nsp.h"
#include "nsp_rand_uni.h"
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
  NspRandUniStream stream(*state);
  for (int i = 0; i < 5; ++i) stream.Next();
  stream.Save(*state);
}

void nspsbRandUni(NspRandUniState* state, float* destination, std::uint32_t count) {
  if (state == nullptr) return NspReport("Null pointer to state structure");
  if (destination == nullptr) return NspReport("Null pointer to data buffer");
  if (count == 0) return NspReport("Null length of buffer");
  NspRandUniStream stream(*state);
  for (std::uint32_t i = 0; i < count; ++i) destination[i] = stream.Next();
  stream.Save(*state);
}

float nspsRandUni(NspRandUniState* state) {
  if (state == nullptr) {
    NspReport("Null pointer to state structure");
    return 0.0f;
  }
  NspRandUniStream stream(*state);
  const float value = stream.Next();
  stream.Save(*state);
  return value;
}

}  // namespace velmora
