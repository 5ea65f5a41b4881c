// The level meter a panel shows: the peak of a chosen signal, held between
// posts and published ten times per second of audio.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "effect_core.h"

namespace velmora {

// Peak of a block: the larger of its highest value and the magnitude of its
// lowest, each counted as 0 when not finite. An empty block has peak 0.
float MeasurePeak(const float* values, std::size_t count);

class PeakMeter {
 public:
  // Called when streaming starts: interval = sample rate / 10 frames.
  void Start(std::uint32_t sampleRate);
  // Counts processed frames; true when this block posts.
  bool Count(std::uint32_t frames);
  // Holds a peak; when post is set, publishes the held peak to the window and
  // starts holding afresh.
  void HoldAndPost(float peak, bool post, IWindowPort& port, WindowHandle window);

  std::uint32_t Interval() const { return interval_; }
  float Published() const { return published_.load(std::memory_order_relaxed); }

 private:
  std::uint32_t interval_ = 0;
  std::uint32_t counter_ = 0;
  float held_ = 0;
  std::atomic<float> published_{0};
};

}  // namespace velmora
