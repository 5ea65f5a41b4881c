// Assertion helpers shared by the graph tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "echorin_graph.h"

// Results compared in hexadecimal, as they are usually written.
#define EXPECT_HR(expected, actual) \
  EXPECT_EQ(::velmora::wine_test::Hex(expected), ::velmora::wine_test::Hex(actual))
#define ASSERT_HR(expected, actual) \
  ASSERT_EQ(::velmora::wine_test::Hex(expected), ::velmora::wine_test::Hex(actual))
#define ASSERT_GRAPH(graph) ASSERT_TRUE((graph).Ok()) << (graph).Error()

namespace velmora::wine_test {

// Every sample equal; the arithmetic may be carried out wider
// than 64 bits, so a rounded 16-bit output may differ by one step.
inline ::testing::AssertionResult SamePcm(const std::vector<std::int16_t>& expected,
                                          const std::vector<std::int16_t>& actual,
                                          int tolerance = 1) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "expected " << expected.size() << " samples, got " << actual.size();
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (std::abs(expected[i] - actual[i]) > tolerance) {
      return ::testing::AssertionFailure()
             << "sample " << i << " (frame " << i / 2 << "): expected " << expected[i] << ", got "
             << actual[i];
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SameFloat(const std::vector<float>& expected,
                                            const std::vector<float>& actual,
                                            float tolerance = 1e-6f) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "expected " << expected.size() << " samples, got " << actual.size();
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const float scale = std::fabs(expected[i]) > 1.0f ? std::fabs(expected[i]) : 1.0f;
    if (!(std::fabs(expected[i] - actual[i]) <= tolerance * scale)) {
      return ::testing::AssertionFailure()
             << "sample " << i << " (frame " << i / 2 << "): expected " << expected[i] << ", got "
             << actual[i];
    }
  }
  return ::testing::AssertionSuccess();
}

inline std::string GuidTextA(const GUID& guid) {
  wchar_t wide[64];
  StringFromGUID2(guid, wide, 64);
  std::string text;
  for (const wchar_t* c = wide; *c != 0; ++c) text += static_cast<char>(*c);
  return text;
}

// Parameters as the filter holds them.
inline EchorinBlock ReadBlock(IEchorinParameters* parameters) {
  EchorinBlock block{};
  parameters->GetParameters(block.data());
  return block;
}

}  // namespace velmora::wine_test
