// Signal-processing primitives shared by the equaliser's display, the
// phaser's analysis and the limiter's dither: a real-input FFT in the packed
// conjugate-symmetric layout, a power spectrum, a mean, and a seeded uniform
// noise generator. Argument orders and layouts are fixed; callers rely on
// them and never look at a status.
#pragma once

#include <cstdint>

namespace velmora {

// Flags of nspsRealFftNip.
inline constexpr std::int32_t NSP_Forw = 1;
inline constexpr std::int32_t NSP_Inv = 2;
inline constexpr std::int32_t NSP_Init = 4;
inline constexpr std::int32_t NSP_Free = 8;
inline constexpr std::int32_t NSP_NoScale = 16;

// The noise generator's state: 32 bytes, owned by the caller.
struct NspRandUniState {
  float offset;
  float scale;
  std::uint32_t x;     // congruential value
  std::int32_t c;      // borrow, 0 or 1
  std::int32_t s0;     // lagged values
  std::int32_t s1;
  std::int32_t s2;
  std::uint32_t r;     // seeding value
};
static_assert(sizeof(NspRandUniState) == 32);

// Forward: N = 2^order real samples in, N/2 + 1 complex bins (N + 2 floats,
// real part first) out, unscaled. Inverse: the reverse, scaled by 1/N unless
// NSP_NoScale. NSP_Init only builds the tables of the order, NSP_Free drops
// them. Tables are built once per order and shared safely between threads.
void nspsRealFftNip(const float* in, float* out, std::int32_t order, std::int32_t flags);

// destination[k] = re[k]^2 + im[k]^2 over count complex values.
void nspcbPowerSpectr(const float* source, float* destination, std::int32_t count);

float nspsMean(const float* values, std::int32_t count);

void nspsRandUniInit(float seed, float low, float high, NspRandUniState* state);
void nspsbRandUni(NspRandUniState* state, float* destination, std::uint32_t count);
float nspsRandUni(NspRandUniState* state);

// Bad arguments are reported by a fixed text ("order<0", "Null pointer to
// state structure", ...) and the call does nothing else. The default handler
// ignores the report; hosts and tests may install their own.
using NspReportHandler = void (*)(const char* condition);
NspReportHandler SetNspReportHandler(NspReportHandler handler);

}  // namespace velmora
