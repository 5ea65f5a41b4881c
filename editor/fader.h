// A fader: a thumb picture moving along the control's rectangle, vertical or
// horizontal. A click moves the thumb to the pointer; with Ctrl held it stays
// and a drag then moves it at a hundredth of the pointer's speed. Keys move a
// focused fader by steps.
#pragma once

#include <cstdint>
#include <memory>

#include "editor_control.h"

namespace velmora::editor {

enum FaderFlags : std::uint32_t {
  kFaderHorizontal = 0x1,
  kFaderVertical = 0x2,  // also when neither bit is set
};

class Fader : public EditorControl {
 public:
  // mask: an optional 8-bit picture of the thumb's size giving its
  // coverage, for a thumb with soft edges.
  Fader(ControlParts parts, std::shared_ptr<const BitmapImage> thumb,
        std::shared_ptr<const BitmapImage> mask = nullptr);

  void Refresh() override;
  void Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) override;
  bool Key(std::int32_t virtualKey) override;

  bool Horizontal() const { return (Flags() & kFaderHorizontal) != 0; }
  // Where the thumb lies for a value.
  Rect ThumbAt(float value) const;
  // The value the pointer stands for, clamped to 0..1.
  float PointerValue(std::int32_t x, std::int32_t y) const;
  float Value() const { return value_; }

 private:
  // Moves the thumb to a new value, redrawing and showing only the area the
  // thumb left and entered, then sets the parameter.
  void MoveTo(float value);
  void DrawThumb(const Rect& at);

  std::shared_ptr<const BitmapImage> thumb_;
  std::shared_ptr<const BitmapImage> mask_;
  float value_ = 0.0f;
  float reference_ = 0.0f;
};

}  // namespace velmora::editor
