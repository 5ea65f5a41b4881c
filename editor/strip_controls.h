// Controls shown as one frame of a strip of pictures: a plain display (lamps,
// multi-position images), a two-state toggle, a push button and a group of
// switches that each give the parameter their own value.
#pragma once

#include <cstdint>
#include <vector>

#include "editor_control.h"

namespace velmora::editor {

// Frame round((frames - 1) * value). Update draws and copies only when the
// frame changed.
class StripDisplay : public EditorControl {
 public:
  using EditorControl::EditorControl;
  void Refresh() override;
  void Update() override;
};

// A click flips the parameter between 0 and 1.0 (frames 0 and 1).
class ToggleSwitch : public StripDisplay {
 public:
  using StripDisplay::StripDisplay;
  void Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) override;
};

// Frame 0 up, frame 1 down. The action, setting the parameter to 1.0,
// happens when the button is released with the pointer still on it.
class PushButton : public EditorControl {
 public:
  using EditorControl::EditorControl;
  void Refresh() override;
  void Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) override;

 private:
  void Show(bool down);
  bool down_ = false;
};

struct SwitchItem {
  Rect rect;
  float value;
};

// One control over several item rectangles: a click sets the value of every
// item under the pointer, in order, and shows its frame.
class SwitchGroup : public StripDisplay {
 public:
  SwitchGroup(ControlParts parts, std::vector<SwitchItem> items);
  void Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) override;
  const std::vector<SwitchItem>& Items() const { return items_; }

 private:
  std::vector<SwitchItem> items_;
};

}  // namespace velmora::editor
