// The library's tables, generated from exact values by make_tables.py.
#pragma once

#include <cstdint>

#include "maths/double_double.h"

namespace velmora::maths::detail {

// 2^(j / 256), j = 0..255.
inline constexpr int kExpTableSize = 256;
extern const DoubleDouble kExp2Table[kExpTableSize];

// For the mantissa m in [1, 2) whose upper eight fraction bits are j: a
// reciprocal r with m * r within 2^-8 of 1, and -log(r), or -log(2 r) from
// j = kLogUpperStart on, where the exponent is counted one higher so that
// arguments just below 1 lose nothing to cancellation.
struct LogEntry {
  double r;
  DoubleDouble minusLog;
};
inline constexpr int kLogTableSize = 256;
inline constexpr int kLogUpperStart = 106;
extern const LogEntry kLogTable[kLogTableSize];

// sin(i pi / 1024), i = 0..512: a quarter turn in 512 steps.
inline constexpr int kSinTableSize = 513;
extern const DoubleDouble kSinTable[kSinTableSize];

// The binary fraction of 1 / (2 pi), 32 bits a word, most significant first.
inline constexpr int kInvTwoPiWordCount = 48;
extern const std::uint32_t kInvTwoPiWords[kInvTwoPiWordCount];

}  // namespace velmora::maths::detail
