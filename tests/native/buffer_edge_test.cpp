// Every effect reads and writes the frames it is handed and nothing past
// them: the input and output buffers end where the program's memory ends,
// at a page it may not touch, so a vector loop that loads or stores a few
// samples too many faults here instead of passing unseen. Each effect runs
// blocks of every length that leaves a different remainder for loops of
// two, four and eight frames, and some of a host's lengths, in four lanes
// and in two.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "effect_cases.h"
#include "effects/registry.h"
#include "maths/pairs.h"
#include "shell/effect_instance.h"
#include "shell/engine_call.h"
#include "test_support.h"

namespace velmora {
namespace {

using testing::EffectCase;

// Memory whose last `bytes` end at a page that cannot be read or written.
class FencedBytes {
 public:
  explicit FencedBytes(std::size_t bytes) : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    span_ = (bytes + page_ - 1) / page_ * page_ + page_;
    void* base = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<std::uint8_t*>(base);
    if (mprotect(base_ + span_ - page_, page_, PROT_NONE) != 0) {
      munmap(base_, span_);
      base_ = nullptr;
    }
  }
  ~FencedBytes() {
    if (base_ != nullptr) munmap(base_, span_);
  }
  FencedBytes(const FencedBytes&) = delete;
  FencedBytes& operator=(const FencedBytes&) = delete;

  bool Ready() const { return base_ != nullptr; }
  // The last `bytes` before the fence.
  std::uint8_t* Last(std::size_t bytes) { return base_ + span_ - page_ - bytes; }

 private:
  std::size_t page_;
  std::size_t span_ = 0;
  std::uint8_t* base_ = nullptr;
};

constexpr std::uint32_t kLengths[] = {1,  2,  3,   4,   5,   6,   7,   8,   9,    11,  13,
                                      15, 16, 17,  31,  33,  255, 256, 257, 441,  1023, 1025};
constexpr std::uint32_t kLongest = 1025;

class BufferEdgeTest : public ::testing::TestWithParam<EffectCase> {};

TEST_P(BufferEdgeTest, NothingPastTheFramesIsTouched) {
  const EffectCase& c = GetParam();
  const bool hadFour = maths::lanes::FourLanes();
  for (const bool four : {true, false}) {
    if (four && !hadFour) continue;
    maths::lanes::AllowFourLanes(four);
    testing::ShownWindows windows;
    testing::StreamingEffect s = testing::StartEffect(c, windows, 44100, true);
    ASSERT_TRUE(s.effect);
    IEffectProcessor& processor = s.effect->Processor();

    FencedBytes inputMemory(kLongest * s.in.blockAlign);
    FencedBytes outputMemory(kLongest * s.out.blockAlign);
    ASSERT_TRUE(inputMemory.Ready() && outputMemory.Ready());
    for (const std::uint32_t frames : kLengths) {
      SCOPED_TRACE(::testing::Message() << frames << " frames" << (four ? ", four lanes" : ""));
      std::uint8_t* input = inputMemory.Last(frames * s.in.blockAlign);
      std::uint8_t* output = outputMemory.Last(frames * s.out.blockAlign);
      for (std::uint32_t i = 0; i < frames * c.channels; ++i) {
        const float v = static_cast<float>((i * 7919) % 2000) / 1000.0f - 1.0f;
        if (c.tag == kFormatTagPcm) {
          const auto sample = static_cast<std::int16_t>(v * 30000);
          std::memcpy(input + 2 * i, &sample, sizeof sample);
        } else {
          std::memcpy(input + 4 * i, &v, sizeof v);
        }
      }
      std::uint32_t inFrames = frames;
      std::uint32_t outFrames = frames;
      ASSERT_GE(ProcessMediaBytes(processor, kProcessContinue, input, &inFrames, output, &outFrames,
                                  s.in, s.out),
                S_OK);
      outFrames = frames;
      ASSERT_GE(ProcessMediaBytes(processor, kProcessDrain, nullptr, nullptr, output, &outFrames,
                                  s.in, s.out),
                S_OK);
    }
    processor.StopStreaming();
  }
  maths::lanes::AllowFourLanes(hadFour);
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, BufferEdgeTest, ::testing::ValuesIn(testing::EffectCases()),
                         testing::CaseName);

}  // namespace
}  // namespace velmora
