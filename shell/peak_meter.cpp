#include "peak_meter.h"

#include <cmath>

namespace velmora {

static_assert(sizeof(std::atomic<float>) == sizeof(float) && std::atomic<float>::is_always_lock_free,
              "the panel reads the published peak as a plain float");

float MeasurePeak(const float* values, std::size_t count) {
  float maximum = 0;
  float minimum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const float v = values[i];
    maximum = v > maximum ? v : maximum;
    minimum = v < minimum ? v : minimum;
  }
  if (!std::isfinite(maximum)) maximum = 0;
  if (!std::isfinite(minimum)) minimum = 0;
  return maximum > -minimum ? maximum : -minimum;
}

void PeakMeter::Start(std::uint32_t sampleRate) {
  // A rate below 10 Hz would make an interval of 0 and a counter that never
  // comes down; one frame is the shortest interval.
  interval_ = sampleRate / 10 > 0 ? sampleRate / 10 : 1;
  counter_ = 0;
  held_ = 0;
}

bool PeakMeter::Count(std::uint32_t frames) {
  if (interval_ == 0) return false;  // not streaming
  counter_ += frames;
  if (counter_ < interval_) return false;
  counter_ %= interval_;
  return true;
}

void PeakMeter::HoldAndPost(float peak, bool post, IWindowPort& port, WindowHandle window) {
  if (peak > held_) held_ = peak;
  if (!post) return;
  published_.store(held_, std::memory_order_relaxed);
  port.PostMessage(window, kPeakNotification, 0,
                   reinterpret_cast<std::intptr_t>(&published_));
  held_ = 0;
}

}  // namespace velmora
