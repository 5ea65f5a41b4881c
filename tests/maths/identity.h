// A digest of the library's results over a fixed set of arguments: every
// range of every function and the special values. Both build trees compare
// theirs with the one stored here, so the native and the cross-built (and
// Windows-run) library are shown to give the same bits.
#pragma once

#include <cstdint>

#include "tests/maths/argument_sets.h"

namespace velmora::maths_test {

// Arguments per range in the digest.
inline constexpr long kIdentityArguments = 20000;

// FNV-1a over the 64-bit patterns of the results, in order.
std::uint64_t ResultDigest(Function f);

// The digests the library gave when its accuracy was last measured; a
// change here is a change of results and needs the accuracy run again.
std::uint64_t StoredDigest(Function f);

}  // namespace velmora::maths_test
