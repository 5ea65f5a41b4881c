// The base of every drawn control: bound to one parameter through a
// ParameterLink, drawn into its host's surface, and linked to the controls
// that follow it. What a control does not handle itself it passes on to its
// listeners as a notification of the same kind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap_image.h"
#include "shell/parameter_object.h"
#include "editor_host.h"
#include "geometry.h"

namespace velmora::editor {

enum class NotificationKind : std::int32_t {
  kRefreshed = 0,
  kUpdated = 1,
  kMouse = 2,
  kKey = 3,
  kTimer = 4,
  kFocus = 5,
};

struct Notification {
  NotificationKind kind = NotificationKind::kRefreshed;
  std::int32_t x = 0;
  std::int32_t y = 0;
  MouseEvent code = kLeftDown;
  bool ctrl = false;
  std::int32_t key = 0;
  WindowHandle window = 0;
  bool lost = false;
};

// What every control is made of; the panel fills it from its layout.
struct ControlParts {
  EditorHost* host = nullptr;
  ParameterLink* link = nullptr;
  std::int32_t parameter = 0;
  Rect rect;
  // What lies under the control, at the same coordinates (the panel's
  // background), to restore under moving parts.
  std::shared_ptr<const BitmapImage> background;
  // All frames side by side, each as wide as the control.
  std::shared_ptr<const BitmapImage> strip;
  std::uint32_t flags = 0;
};

class EditorControl {
 public:
  explicit EditorControl(ControlParts parts);
  EditorControl(const EditorControl&) = delete;
  EditorControl& operator=(const EditorControl&) = delete;
  // Unlinks the control from every list it is in.
  virtual ~EditorControl();

  // Draws the current value into the surface, without showing it.
  virtual void Refresh() {}
  // Draws and copies the control's rectangle to the window.
  virtual void Update();
  virtual void Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl);
  // True when the key was used.
  virtual bool Key(std::int32_t virtualKey);
  virtual void TimerTick();
  virtual void FocusChange(WindowHandle window, bool lost);
  // True while the control covers parts of its neighbours (an open edit
  // field), so a full redraw draws it last.
  virtual bool DrawsOverNeighbours() const { return false; }

  // This control follows leader: it joins leader's listeners and leader
  // joins the controls this one follows.
  void Follow(EditorControl& leader);
  const std::vector<EditorControl*>& Listeners() const { return listeners_; }
  const std::vector<EditorControl*>& Followed() const { return followed_; }

  const Rect& Bounds() const { return rect_; }
  std::int32_t Parameter() const { return parameter_; }
  bool Focused() const { return focused_; }
  bool Pressed() const { return pressed_; }
  void SetFocused(bool focused) { focused_ = focused; }
  // Strip width / control width, or -1 without a strip.
  std::int32_t FrameCount() const { return frameCount_; }
  std::int32_t LastFrame() const { return lastFrame_; }
  // The parameter's position, kept within 0..1; 0 without a link.
  float Position() const;

 protected:
  // A control without a link or a host ignores every event and draws nothing.
  bool Usable() const { return host_ != nullptr && link_ != nullptr; }
  EditorHost& Host() const { return *host_; }
  ParameterLink& Link() const { return *link_; }
  EditorSurface& Surface() const { return host_->Surface(); }
  void CopyToWindow(const Rect& rect) const { host_->CopyToWindow(rect); }
  const BitmapImage* Background() const { return background_.get(); }
  const BitmapImage* Strip() const { return strip_.get(); }
  std::uint32_t Flags() const { return flags_; }
  void SetPressed(bool pressed) { pressed_ = pressed; }

  // Restores what lies under a rectangle, when there is a background.
  void RestoreBackground(const Rect& rect) const;
  // round((frame count - 1) * value); -1 without frames.
  std::int32_t FrameFor(float value) const;
  // Copies frame `frame` of the strip to the control's rectangle.
  void DrawFrame(std::int32_t frame);

  // Sends a notification to every listener in order (or to every followed
  // control); for a key, the first one that uses it decides the result.
  bool NotifyListeners(const Notification& notification);
  bool NotifyFollowed(const Notification& notification);
  static Notification MouseNotice(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl);

 private:
  bool Deliver(const std::vector<EditorControl*>& targets, const Notification& notification);
  static bool Receive(EditorControl& target, const Notification& notification);

  std::vector<EditorControl*> listeners_;
  std::vector<EditorControl*> followed_;
  ParameterLink* link_;
  std::int32_t parameter_;
  EditorHost* host_;
  std::shared_ptr<const BitmapImage> background_;
  std::shared_ptr<const BitmapImage> strip_;
  Rect rect_;
  std::uint32_t flags_;
  std::int32_t frameCount_ = -1;
  std::int32_t lastFrame_ = -1;
  bool focused_ = false;
  bool pressed_ = false;
  // Guards against a ring of controls that follow each other.
  bool delivering_ = false;
};

}  // namespace velmora::editor
