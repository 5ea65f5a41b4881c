// The uniform noise generator's step, for callers that draw its values one
// at a time inside a loop of their own: a subtract-with-borrow generator
// over three lagged values, combined with a congruential generator, both in
// 32-bit wrap-around arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "nsp.h"

namespace velmora {

// The state in locals while a block draws from it; Save() gives it back.
class NspRandUniStream {
 public:
  explicit NspRandUniStream(const NspRandUniState& s)
      : s_(s),
        high_(static_cast<float>(static_cast<double>(s.offset) + s.scale * 2147483648.0)),
        below_(std::nextafter(high_, -std::numeric_limits<float>::infinity())) {}

  void Save(NspRandUniState& s) const { s = s_; }

  // One value, without a branch: the borrow and the top's replacement are
  // selected, as the signal gives no branch predictor anything to learn.
  // The range is half-open: the top few integers would round up to the
  // upper bound itself, and give the largest value below it instead.
  [[gnu::always_inline]] float Next() {
    // t = s1 - (s2 + c), wrapping.
    std::uint32_t t = static_cast<std::uint32_t>(s_.s1) -
                      (static_cast<std::uint32_t>(s_.s2) + static_cast<std::uint32_t>(s_.c));
    const std::uint32_t borrow = static_cast<std::int32_t>(t) <= 0 ? 1u : 0u;
    t -= 18u * borrow;
    s_.c = static_cast<std::int32_t>(borrow);
    s_.s2 = s_.s1;
    s_.s1 = s_.s0;
    s_.s0 = static_cast<std::int32_t>(t);
    s_.x = s_.x * 69069u + 1013904243u;
    const auto v = static_cast<std::int32_t>(s_.x + t);
    const double exact = static_cast<double>(v) * s_.scale + s_.offset;
    const auto value = static_cast<float>(exact);
    const bool roundedUp = (value >= high_) & (exact < static_cast<double>(high_));
    return roundedUp ? below_ : value;
  }

 private:
  NspRandUniState s_;
  float high_;
  float below_;
};

}  // namespace velmora
