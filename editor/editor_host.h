// The seam between the editor's panels and the window that shows them. The
// host owns the off-screen surface and copies rectangles of it to its window;
// the client (a compressor's panel) draws into the surface and reacts to
// mouse, key, timer and focus events, which arrive as plain values.
#pragma once

#include <cstdint>

#include "editor_surface.h"
#include "geometry.h"
#include "shell/platform_types.h"

namespace velmora::editor {

enum MouseEvent : std::int32_t {
  kLeftDown = 0,
  kRightDown = 1,
  kLeftDrag = 2,   // moved with the left button held
  kRightDrag = 3,  // moved with the right button held
  kLeftUp = 4,
  kRightUp = 5,
  kLeftDouble = 6,
  kRightDouble = 7,
};

inline bool IsButtonDown(MouseEvent code) {
  return code == kLeftDown || code == kRightDown || code == kLeftDouble || code == kRightDouble;
}
inline bool IsDrag(MouseEvent code) {
  return code == kLeftDrag || code == kRightDrag;
}
inline bool IsButtonUp(MouseEvent code) {
  return code == kLeftUp || code == kRightUp;
}

class EditorClient {
 public:
  virtual ~EditorClient() = default;
  // Redraws everything into the surface; the host then shows it.
  virtual void Paint() = 0;
  // ctrl: the Ctrl key was held.
  virtual void Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) = 0;
  // True when the key was used and should go no further.
  virtual bool Key(std::int32_t virtualKey) = 0;
  virtual void TimerTick() = 0;
  // The window gained (lost false) or lost the keyboard focus.
  virtual void Focus(WindowHandle window, bool lost) = 0;
};

class EditorHost {
 public:
  EditorHost(std::int32_t width, std::int32_t height) : surface_(width, height, 24) {}
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;
  virtual ~EditorHost() = default;

  EditorSurface& Surface() { return surface_; }
  // Copies a rectangle of the surface to the window; nothing without one.
  virtual void CopyToWindow(const Rect& rect) = 0;
  // The system's caret blink period in milliseconds.
  virtual std::uint32_t CaretBlinkTime() const = 0;

  void SetClient(EditorClient* client) { client_ = client; }
  EditorClient* Client() const { return client_; }

  // What the window passes on to its client.
  bool Key(std::int32_t virtualKey) { return client_ != nullptr && client_->Key(virtualKey); }
  void Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) {
    if (client_ != nullptr) client_->Mouse(x, y, code, ctrl);
  }
  void Paint() {
    if (client_ != nullptr) client_->Paint();
  }
  // Redraws the whole picture and shows one rectangle of it: for a part
  // that covered its neighbours for a while (an edit field).
  void Redraw(const Rect& rect) {
    Paint();
    CopyToWindow(rect);
  }
  void TimerTick() {
    if (client_ != nullptr) client_->TimerTick();
  }
  void Focus(WindowHandle window, bool lost) {
    if (client_ != nullptr) client_->Focus(window, lost);
  }

 private:
  EditorSurface surface_;
  EditorClient* client_ = nullptr;
};

}  // namespace velmora::editor
