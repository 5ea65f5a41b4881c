// A bar of lit rows showing a meter in decibels: the input and output levels
// light from the bottom up over 31 dB, the gain reductions from the top down
// over 11 dB. The shown value holds its peak and falls 2.25 dB a tick.
#pragma once

#include <cstdint>

#include "editor_control.h"

namespace velmora::editor {

class LevelBar : public EditorControl {
 public:
  // Slots 0 to 3 are levels, 4 and 5 gains (1 is no reduction).
  static constexpr std::int32_t kFirstGainSlot = 4;
  static constexpr double kFallPerTick = 0.7717915155850124;  // 10^-0.1125

  // parts.parameter is the meter slot that ReadMeter takes.
  explicit LevelBar(ControlParts parts);

  void Refresh() override;
  void TimerTick() override;

  bool ShowsGain() const { return Parameter() >= kFirstGainSlot; }
  float Held() const { return held_; }
  // The held value after a tick that read v (already turned into a
  // reduction for the gain slots).
  static float Fall(float held, float v);
  // How many of the bar's rows a held value lights.
  std::int32_t LitRows(float held) const;

 private:
  void Draw();

  float held_ = 0.0f;
};

}  // namespace velmora::editor
