// The edit caret's blink, driven by the editor's 50 ms timer: the caret shows
// and hides once per system blink period.
#pragma once

#include <cstdint>

namespace velmora::editor {

inline constexpr std::uint32_t kTimerPeriodMs = 50;

class CaretBlink {
 public:
  // True when the caret changed and must be redrawn.
  bool Tick(std::uint32_t blinkTimeMs) {
    ++count_;
    if (count_ < blinkTimeMs / kTimerPeriodMs) return false;
    visible_ = !visible_;
    count_ = 0;
    return true;
  }
  // After a key: shown, and a whole period before it hides.
  void Restart() {
    visible_ = true;
    count_ = 0;
  }
  bool Visible() const { return visible_; }

 private:
  std::uint32_t count_ = 0;
  bool visible_ = true;
};

}  // namespace velmora::editor
