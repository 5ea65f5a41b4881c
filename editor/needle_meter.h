// An analogue meter drawn as a line from a pivot below the meter face. The
// needle follows the level with limited speed and never rests below a tenth
// of its scale once it has run; only the area it sweeps is redrawn.
#pragma once

#include <array>
#include <cstdint>

#include "editor_control.h"

namespace velmora::editor {

struct NeedleGeometry {
  std::int32_t pivotX = 0;
  std::int32_t pivotY = 0;
  std::int32_t length = 0;
  // The needle shows only above this line of the face.
  std::int32_t baseline = 0;
  Colour colour;
};

class NeedleMeter : public EditorControl {
 public:
  static constexpr std::int32_t kTableSize = 250;
  static constexpr std::int32_t kLastIndex = 224;  // full scale

  // parts.parameter is the meter index that ReadMeter takes.
  NeedleMeter(ControlParts parts, NeedleGeometry geometry);

  void Refresh() override;
  void Update() override;
  void TimerTick() override;

  // The tables for the needle length: 135 degrees at index 0 to 45 at 249.
  std::int8_t Rise(std::int32_t index) const { return rise_[static_cast<std::size_t>(index)]; }
  std::int8_t Offset(std::int32_t index) const { return offset_[static_cast<std::size_t>(index)]; }
  float Displayed() const { return displayed_; }
  // round(min(max(d, 0), 1) * 224)
  static std::int32_t IndexFor(float displayed);
  // The displayed value after one tick with meter reading m.
  static float Follow(float displayed, float reading);

  struct Segment {
    std::int32_t x0, y0, x1, y1;
  };
  // The visible part of the needle at a table index.
  Segment NeedleAt(std::int32_t index) const;
  static Rect BoundsOf(const Segment& segment);

 private:
  void DrawNeedle(std::int32_t index);

  NeedleGeometry geometry_;
  std::array<std::int8_t, kTableSize> rise_{};
  std::array<std::int8_t, kTableSize> offset_{};
  float displayed_ = 0.0f;
  std::int32_t index_ = 0;
  bool drawn_ = false;
};

}  // namespace velmora::editor
