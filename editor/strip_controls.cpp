/*
 * Draws strip-image controls and turns clicks into parameter changes. StripDisplay picks a frame
 * from the parameter's position. The toggle, push button and switch group set the linked parameter
 * from mouse presses and hand the events they leave to listeners.
 */
#include "strip_controls.h"

namespace velmora::editor {

void StripDisplay::Refresh() {
  if (Usable()) DrawFrame(FrameFor(Position()));
}

void StripDisplay::Update() {
  if (!Usable()) return;
  const std::int32_t frame = FrameFor(Position());
  // A negative frame means there is nothing to draw; the frame already shown is not drawn or
  // copied again.
  if (frame < 0 || frame == LastFrame()) return;
  DrawFrame(frame);
  CopyToWindow(Bounds());
}

void ToggleSwitch::Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) {
  if (!Usable()) return;
  // A press inside is consumed; everything else goes on to listeners.
  if (!IsButtonDown(code) || !Bounds().Contains(x, y)) {
    NotifyListeners(MouseNotice(x, y, code, ctrl));
    return;
  }
  // A position of 0.5 or more counts as on. For example, 0.7 becomes 0.0 and 0.3 becomes 1.0.
  Link().SetPosition(Parameter(), Position() >= 0.5f ? 0.0f : 1.0f);
  Update();
}

void PushButton::Refresh() {
  if (Usable()) DrawFrame(down_ ? 1 : 0);
}

void PushButton::Show(bool down) {
  // LastFrame below zero means nothing has been drawn yet, so the first call always draws.
  if (down == down_ && LastFrame() >= 0) return;
  down_ = down;
  DrawFrame(down ? 1 : 0);
  CopyToWindow(Bounds());
}

void PushButton::Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) {
  if (!Usable()) return;
  const bool inside = Bounds().Contains(x, y);
  if (IsButtonDown(code) && inside) {
    SetPressed(true);
    Show(true);
  } else if (IsDrag(code) && Pressed()) {
    // Dragging out of the button shows it up, and dragging back in shows it down.
    Show(inside);
  } else if (IsButtonUp(code)) {
    // The parameter fires only when a press that began inside is released inside; releasing
    // outside cancels.
    const bool act = Pressed() && inside;
    SetPressed(false);
    if (act) Link().SetPosition(Parameter(), 1.0f);
    Show(false);
  }
  // Each event is forwarded, including the ones handled above.
  NotifyListeners(MouseNotice(x, y, code, ctrl));
}

SwitchGroup::SwitchGroup(ControlParts parts, std::vector<SwitchItem> items)
    : StripDisplay(std::move(parts)), items_(std::move(items)) {}

void SwitchGroup::Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) {
  if (!Usable()) return;
  if (!IsButtonDown(code)) {
    NotifyListeners(MouseNotice(x, y, code, ctrl));
    return;
  }
  // Focus is set again only if some item holds the point. Overlapping items each apply in turn,
  // and the last one wins.
  SetFocused(false);
  for (const SwitchItem& item : items_) {
    if (!item.rect.Contains(x, y)) continue;
    Link().SetPosition(Parameter(), item.value);
    Update();
    SetFocused(true);
  }
}

}  // namespace velmora::editor
