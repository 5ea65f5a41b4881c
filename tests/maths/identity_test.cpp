// The same bits in both trees: each tree's digest of results over the fixed
// argument set equals the stored one.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "tests/maths/identity.h"

namespace velmora::maths_test {
namespace {

TEST(MathsIdentity, ResultsMatchTheStoredDigests) {
  for (const Function f : kFunctions) {
    const std::uint64_t digest = ResultDigest(f);
    std::printf("%-6s digest 0x%016" PRIx64 "\n", Name(f), digest);
    EXPECT_EQ(digest, StoredDigest(f)) << Name(f) << " gives other bits than the stored results";
  }
}

}  // namespace
}  // namespace velmora::maths_test
