/*
 * Maps between a 0..1 value and the thumb's place along the control, and turns presses, drags and
 * keys into new values. Every move goes through MoveTo, which redraws only the swept area, writes
 * the parameter and tells listeners. Refresh instead redraws from the parameter's own position.
 * value_ is the value the thumb was last drawn at, and reference_ is where a Ctrl drag started.
 */
#include "fader.h"

#include <algorithm>
#include <cmath>

#include "drawing.h"
#include "virtual_keys.h"

namespace velmora::editor {

namespace {

std::int32_t Round(float v) {
  return static_cast<std::int32_t>(std::lround(v));
}

}  // namespace

Fader::Fader(ControlParts parts, std::shared_ptr<const BitmapImage> thumb,
             std::shared_ptr<const BitmapImage> mask)
    : EditorControl(std::move(parts)), thumb_(std::move(thumb)), mask_(std::move(mask)) {}

Rect Fader::ThumbAt(float value) const {
  const Rect& r = Bounds();
  const std::int32_t tw = thumb_ ? thumb_->Width() : 0;
  const std::int32_t th = thumb_ ? thumb_->Height() : 0;
  if (Horizontal())
    return {r.left + Round(value * static_cast<float>(r.width - tw)), r.top, tw, th};
  return {r.left, r.top + Round((1.0f - value) * static_cast<float>(r.height - th)), tw, th};
}

float Fader::PointerValue(std::int32_t x, std::int32_t y) const {
  const Rect& r = Bounds();
  const std::int32_t tw = thumb_ ? thumb_->Width() : 0;
  const std::int32_t th = thumb_ ? thumb_->Height() : 0;
  const std::int32_t travel = Horizontal() ? r.width - tw : r.height - th;
  // A thumb as large as the rectangle leaves no travel.
  if (travel <= 0) return 0.0f;
  // Measured from the thumb's centre, so a click lands the thumb under the pointer. Left 0, width
  // 120 and thumb 20 give travel 100; x 60 then gives (60 - 10) / 100 = 0.5, whose thumb spans
  // 50..70.
  float v = Horizontal()
                ? static_cast<float>(x - (r.left + tw / 2)) / static_cast<float>(travel)
                : 1.0f - static_cast<float>(y - (r.top + th / 2)) / static_cast<float>(travel);
  return std::clamp(v, 0.0f, 1.0f);
}

void Fader::DrawThumb(const Rect& at) {
  if (!thumb_) return;
  const CopyArea area{0, 0, at.width, at.height, at.left, at.top};
  if (mask_)
    MaskedCopy(Surface(), *thumb_, *mask_, area);
  else
    CopyImage(Surface(), *thumb_, area);
}

void Fader::Refresh() {
  if (!Usable()) return;
  value_ = Position();
  RestoreBackground(Bounds());
  DrawThumb(ThumbAt(value_));
}

void Fader::MoveTo(float value) {
  // The old rectangle is taken before value_ changes, so restoring the union also erases the old
  // thumb.
  const Rect swept = Union(ThumbAt(value_), ThumbAt(value));
  value_ = value;
  RestoreBackground(swept);
  DrawThumb(ThumbAt(value_));
  CopyToWindow(swept);
  Link().SetPosition(Parameter(), value_);
  Notification n;
  n.kind = NotificationKind::kUpdated;
  NotifyListeners(n);
}

void Fader::Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) {
  if (!Usable()) return;
  if (IsButtonDown(code) && Bounds().Contains(x, y)) {
    SetFocused(true);
    SetPressed(true);
    value_ = Position();
    if (!ctrl) MoveTo(PointerValue(x, y));
    // The value a fine adjustment starts from.
    reference_ = value_;
    // Followers hear every press, so an open edit field closes.
    EditorControl::Mouse(x, y, code, ctrl);
    return;
  }
  if (IsDrag(code) && Pressed()) {
    const float p = PointerValue(x, y);
    // One percent of the pointer's value plus 99 percent of the reference: reference 0.5 and
    // pointer 0.7 give (0.7 + 49.5) * 0.01 = 0.502.
    const float v = ctrl ? std::clamp((p + 99.0f * reference_) * 0.01f, 0.0f, 1.0f) : p;
    // An unchanged value skips the redraw and the parameter write.
    if (v != value_) MoveTo(v);
    return;
  }
  if (IsButtonUp(code) && Pressed()) {
    SetPressed(false);
    return;
  }
  // Not the fader's own: a click elsewhere takes its focus, and the
  // followers hear the event.
  if (IsButtonDown(code)) {
    SetFocused(false);
    SetPressed(false);
  }
  EditorControl::Mouse(x, y, code, ctrl);
}

bool Fader::Key(std::int32_t virtualKey) {
  if (!Usable()) return false;
  if (!Focused()) return EditorControl::Key(virtualKey);
  float v = Position();
  switch (virtualKey) {
    case keys::kPageUp:
      v += 0.1f;
      break;
    case keys::kPageDown:
      v -= 0.1f;
      break;
    case keys::kUp:
      v += 0.01f;
      break;
    case keys::kDown:
      v -= 0.01f;
      break;
    case keys::kHome:
      v = 1.0f;
      break;
    case keys::kEnd:
      v = 0.0f;
      break;
    default:
      return EditorControl::Key(virtualKey);
  }
  // Synced to the parameter, so the swept area starts where the parameter now puts the thumb.
  value_ = Position();
  MoveTo(std::clamp(v, 0.0f, 1.0f));
  return true;
}

}  // namespace velmora::editor
