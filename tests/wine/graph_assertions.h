// Assertion helpers shared by the graph tests of every module.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "filter_graph.h"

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

// The type the sink was last connected with: the source's wave format with
// the given channel count (block alignment and bytes per second following).
inline ::testing::AssertionResult ConnectedWithChannels(const FilterGraph& graph, WORD channels) {
  const std::vector<MediaType> types = graph.sink->ConnectedTypes();
  const MediaType offered = graph.source->Type();
  if (types.empty() || types.back().Wave() == nullptr || offered.Wave() == nullptr) {
    return ::testing::AssertionFailure() << "the sink holds no wave type";
  }
  const WaveFields in = FieldsOf(*offered.Wave());
  const WaveFields out = FieldsOf(*types.back().Wave());
  const WORD align = static_cast<WORD>(in.bits / 8 * channels);
  const WaveFields expected{in.tag, channels, in.rate, in.rate * align, align, in.bits};
  if (out == expected && types.back().Get().majortype == MEDIATYPE_Audio) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "connected with " << types.back().Describe() << ", expected " << channels
         << " channel(s) of " << offered.Describe();
}

inline std::string GuidTextA(const GUID& guid) {
  wchar_t wide[64];
  StringFromGUID2(guid, wide, 64);
  std::string text;
  for (const wchar_t* c = wide; *c != 0; ++c) text += static_cast<char>(*c);
  return text;
}

}  // namespace velmora::wine_test
