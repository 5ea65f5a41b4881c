/*
 * Implements the behaviour shared by all controls: reading the parameter position, drawing frames
 * from a strip, and passing events along the listener and follower lists. Each event method checks
 * Usable first, then wraps the event in a Notification. Deliver hands that notification to each
 * target through Receive, which calls the target's matching virtual method; that method may in
 * turn notify the target's own listeners. Only a key's result travels back, and a delivering_ flag
 * on each sender stops a notification that comes round again.
 */
#include "editor_control.h"

#include <algorithm>
#include <cmath>

#include "drawing.h"

namespace velmora::editor {

EditorControl::EditorControl(ControlParts parts)
    : link_(parts.link),
      parameter_(parts.parameter),
      host_(parts.host),
      background_(std::move(parts.background)),
      strip_(std::move(parts.strip)),
      rect_(parts.rect),
      flags_(parts.flags) {
  // Only whole frames count: a 330-pixel strip over a 32-pixel control gives 10 frames. Without a
  // non-empty strip and a positive width the count stays -1.
  if (strip_ && !strip_->Empty() && rect_.width > 0) frameCount_ = strip_->Width() / rect_.width;
}

EditorControl::~EditorControl() {
  // Removes every occurrence of this control from the other side's list, so no list keeps a
  // pointer to the destroyed control.
  auto drop = [this](std::vector<EditorControl*>& list) {
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  };
  for (EditorControl* leader : followed_) drop(leader->listeners_);
  for (EditorControl* listener : listeners_) drop(listener->followed_);
}

void EditorControl::Follow(EditorControl& leader) {
  // Following itself would send each notification straight back; following the same leader twice
  // lists it twice.
  if (&leader == this) return;
  leader.listeners_.push_back(this);
  followed_.push_back(&leader);
}

float EditorControl::Position() const {
  if (link_ == nullptr) return 0.0f;
  const float position = link_->GetPosition(parameter_);
  // A position outside 0..1 (or not a number) must not place a part
  // outside its control.
  if (!(position >= 0.0f)) return 0.0f;
  return position > 1.0f ? 1.0f : position;
}

void EditorControl::Update() {
  if (!Usable()) return;
  Refresh();
  CopyToWindow(rect_);
}

void EditorControl::Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) {
  if (Usable()) NotifyListeners(MouseNotice(x, y, code, ctrl));
}

bool EditorControl::Key(std::int32_t virtualKey) {
  if (!Usable()) return false;
  Notification n;
  n.kind = NotificationKind::kKey;
  n.key = virtualKey;
  return NotifyListeners(n);
}

void EditorControl::TimerTick() {
  if (!Usable()) return;
  Notification n;
  n.kind = NotificationKind::kTimer;
  NotifyListeners(n);
}

void EditorControl::FocusChange(WindowHandle window, bool lost) {
  if (!Usable()) return;
  Notification n;
  n.kind = NotificationKind::kFocus;
  n.window = window;
  n.lost = lost;
  NotifyListeners(n);
}

void EditorControl::RestoreBackground(const Rect& rect) const {
  if (background_) RestoreFrom(Surface(), *background_, rect);
}

std::int32_t EditorControl::FrameFor(float value) const {
  if (frameCount_ <= 0) return -1;
  const float clamped = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
  // Example: 10 frames and value 0.5 give lround(4.5) = 5, since halves round away from zero; a
  // NaN value fails the test and gives frame 0.
  return static_cast<std::int32_t>(std::lround(static_cast<float>(frameCount_ - 1) * clamped));
}

void EditorControl::DrawFrame(std::int32_t frame) {
  // The -1 that FrameFor returns without frames draws nothing and leaves LastFrame unchanged.
  if (frame < 0 || !strip_) return;
  CopyImage(Surface(), *strip_,
            {frame * rect_.width, 0, rect_.width, rect_.height, rect_.left, rect_.top});
  lastFrame_ = frame;
}

Notification EditorControl::MouseNotice(std::int32_t x, std::int32_t y, MouseEvent code,
                                        bool ctrl) {
  Notification n;
  n.kind = NotificationKind::kMouse;
  n.x = x;
  n.y = y;
  n.code = code;
  n.ctrl = ctrl;
  return n;
}

bool EditorControl::NotifyListeners(const Notification& notification) {
  return Deliver(listeners_, notification);
}

bool EditorControl::NotifyFollowed(const Notification& notification) {
  return Deliver(followed_, notification);
}

bool EditorControl::Deliver(const std::vector<EditorControl*>& targets,
                            const Notification& notification) {
  // A control that is already delivering returns false, so a ring of followers ends at the control
  // that started the round.
  if (delivering_) return false;
  delivering_ = true;
  bool used = false;
  // By index: a receiver may link or unlink controls while it runs.
  for (std::size_t i = 0; i < targets.size() && !used; ++i)
    used = Receive(*targets[i], notification);
  // The flag is cleared only after all targets have run, so it covers the whole nested chain.
  delivering_ = false;
  return used;
}

bool EditorControl::Receive(EditorControl& target, const Notification& n) {
  switch (n.kind) {
    // Only a key reports use; every other kind returns false, so Deliver goes on to all targets.
    case NotificationKind::kRefreshed:
      target.Refresh();
      return false;
    case NotificationKind::kUpdated:
      target.Update();
      return false;
    case NotificationKind::kMouse:
      target.Mouse(n.x, n.y, n.code, n.ctrl);
      return false;
    case NotificationKind::kKey:
      return target.Key(n.key);
    case NotificationKind::kTimer:
      target.TimerTick();
      return false;
    case NotificationKind::kFocus:
      target.FocusChange(n.window, n.lost);
      return false;
  }
  return false;
}

}  // namespace velmora::editor
