// The streaming thread allocates nothing once it is under way: every
// effect, 16-bit and float, mono and stereo, through the same calls a
// filter makes per media sample and, for the plug-ins with a tail, per
// drained buffer. The first blocks may size buffers; after them, a count of
// every allocation the program makes stays where it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "shell/effect_instance.h"
#include "shell/engine_call.h"
#include "shell/window_port.h"
#include "effect_cases.h"
#include "test_support.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Every allocation of this program goes through here and is counted. The
// compiler cannot see that malloc and free pair with these, so it is told.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace velmora {
namespace {


using testing::EffectCase;

class SteadyStateTest : public ::testing::TestWithParam<EffectCase> {};

TEST_P(SteadyStateTest, NoAllocationAfterTheFirstBlocks) {
  const EffectCase& c = GetParam();
  testing::ShownWindows windows;
  testing::StreamingEffect s = testing::StartEffect(c, windows, 48000, true);
  ASSERT_TRUE(s.effect);
  const ConnectedFormat& in = s.in;
  const ConnectedFormat& out = s.out;
  IEffectProcessor& processor = s.effect->Processor();

  constexpr std::uint32_t kFrames = 4096;
  std::vector<std::uint8_t> input(kFrames * in.blockAlign);
  std::vector<std::uint8_t> output(kFrames * out.blockAlign);
  for (std::size_t i = 0; i < kFrames * c.channels; ++i) {
    const float v = static_cast<float>((i * 7919) % 2000) / 1000.0f - 1.0f;
    if (c.tag == kFormatTagPcm) {
      reinterpret_cast<std::int16_t*>(input.data())[i] = static_cast<std::int16_t>(v * 30000);
    } else {
      reinterpret_cast<float*>(input.data())[i] = v;
    }
  }
  const auto block = [&](ProcessMode mode) {
    std::uint32_t inFrames = kFrames;
    std::uint32_t outFrames = kFrames;
    const bool drain = mode == kProcessDrain;
    return ProcessMediaBytes(processor, mode, drain ? nullptr : input.data(),
                             drain ? nullptr : &inFrames, output.data(), &outFrames, in, out);
  };

  // The first blocks of each kind may size what they need.
  ASSERT_GE(block(kProcessFirst), S_OK);
  ASSERT_GE(block(kProcessContinue), S_OK);
  ASSERT_GE(block(kProcessDrain), S_OK);
  const long before = g_allocations.load();
  for (int i = 0; i < 40; ++i) {
    ASSERT_GE(block(i % 10 == 0 ? kProcessFirst : kProcessContinue), S_OK);
  }
  for (int i = 0; i < 5; ++i) ASSERT_GE(block(kProcessDrain), S_OK);
  EXPECT_EQ(g_allocations.load() - before, 0) << "allocations while streaming";
  processor.StopStreaming();
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, SteadyStateTest, ::testing::ValuesIn(testing::EffectCases()),
                         testing::CaseName);

}  // namespace
}  // namespace velmora
