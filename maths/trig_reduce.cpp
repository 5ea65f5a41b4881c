// Payne and Hanek's argument reduction: the fraction of |x| / (2 pi) from a
// long product of the mantissa with the binary digits of 1/(2 pi), skipping
// the digits whose products are whole turns.
#include <bit>
#include <cstdint>

#include "maths/tables.h"
#include "maths/trig_reduce.h"

namespace velmora::maths::detail {

namespace {

constexpr int kWords = 8;                // 256 bits of 1/(2 pi) past the skipped ones
constexpr int kLimbs = kWords + 2;       // the 53 x 256-bit product

// Bits [position, position + 63] of the product, zero below bit 0.
std::uint64_t Window(const std::uint32_t* limbs, int position) {
  std::uint64_t v = 0;
  for (int b = 63; b >= 0; --b) {
    const int p = position + b;
    const std::uint64_t bit = p < 0 ? 0 : (limbs[p >> 5] >> (p & 31)) & 1u;
    v = (v << 1) | bit;
  }
  return v;
}

}  // namespace

Reduced ReduceLarge(double ax) {
  const std::uint64_t u = Bits(ax);
  const int exponent = static_cast<int>(u >> 52) - 1075;  // ax = mantissa * 2^exponent
  const std::uint64_t mantissa = (u & 0x000fffffffffffffULL) | 0x0010000000000000ULL;

  // Words before `first` (1-based) only add whole turns.
  const int first = exponent >= 0 ? exponent / 32 + 1 : 1;
  std::uint32_t limbs[kLimbs] = {};
  const std::uint64_t m[2] = {mantissa & 0xffffffffu, mantissa >> 32};
  for (int t = 0; t < kWords; ++t) {
    const std::uint64_t w = kInvTwoPiWords[first - 1 + t];
    const int at = kWords - 1 - t;  // limb of this word's least significant bit
    std::uint64_t carry = 0;
    for (int h = 0; h < 2; ++h) {
      const std::uint64_t sum = limbs[at + h] + m[h] * w + carry;
      limbs[at + h] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    for (int a = at + 2; carry != 0 && a < kLimbs; ++a) {
      const std::uint64_t sum = limbs[a] + carry;
      limbs[a] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
  }

  // The binary point of |x| / (2 pi) lies `point` bits up the product. The
  // next 11 bits are k mod 2048, the rest the fraction g of one step.
  const int point = 32 * (first + kWords - 1) - exponent;
  std::int64_t k = static_cast<std::int64_t>(Window(limbs, point - 64) >> 53) & 2047;
  std::uint64_t g[3] = {Window(limbs, point - 75), Window(limbs, point - 139),
                        Window(limbs, point - 203)};
  bool negative = false;
  if (g[0] >> 63) {
    // Past half a step: count the next step and keep 1 - g, negated.
    ++k;
    negative = true;
    g[2] = ~g[2] + 1;
    g[1] = ~g[1] + (g[2] == 0 ? 1 : 0);
    g[0] = ~g[0] + (g[2] == 0 && g[1] == 0 ? 1 : 0);
  }
  // Normalise and take 53 + 53 bits, each converted exactly.
  int shift = 0;
  while (g[0] == 0 && shift < 128) {
    g[0] = g[1];
    g[1] = g[2];
    g[2] = 0;
    shift += 64;
  }
  if (g[0] == 0) return {k, 0.0, 0.0};
  const int lead = std::countl_zero(g[0]);
  if (lead > 0) {
    g[0] = (g[0] << lead) | (g[1] >> (64 - lead));
    g[1] = (g[1] << lead) | (g[2] >> (64 - lead));
  }
  shift += lead;
  const double top = static_cast<double>(static_cast<std::int64_t>(g[0] >> 11));
  const std::uint64_t next = ((g[0] & 0x7ff) << 42) | (g[1] >> 22);
  const double second = static_cast<double>(static_cast<std::int64_t>(next));
  const double scale = Power2(-53 - shift);
  const DoubleDouble fraction = FastTwoSum(top * scale, second * scale * 0x1p-53);
  const DoubleDouble r = Multiply(fraction, kPiOver1024);
  return negative ? Reduced{k, -r.hi, -r.lo} : Reduced{k, r.hi, r.lo};
}

}  // namespace velmora::maths::detail
