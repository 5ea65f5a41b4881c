/*
 * Hosts an editor panel in a window of the module's own class. Open registers the class through a
 * locked per-kind count and passes this as the creation parameter. The procedure stores that
 * pointer in the window's user data at WM_CREATE, so each later message reaches Handle on the
 * right host. Handle turns paint, focus, key, timer and mouse messages into the host's calls.
 * Close and WM_NCDESTROY both go through Forget, which drops the key registration and the user
 * data.
 */
#include "editor_window.h"

#include <mutex>

#include "editor/caret_blink.h"
#include "editor/window_events.h"
#include "keyboard_hook.h"
#include "shell/lock.h"
#include "surface_blit.h"

namespace velmora::editor::win {

namespace {

const char* ClassName(WindowKind kind) {
  return kind == WindowKind::kEditor ? kEditorWindowClass : kAboutBoxWindowClass;
}

// The module's windows of each kind share a class, registered by the
// first open and unregistered by the last close of that kind.
class ClassCounts {
 public:
  // Registration happens only when the kind's count is zero: a second editor window finds a count
  // of 1, skips registering and raises the count to 2.
  bool Acquire(HINSTANCE module, WindowKind kind, WNDPROC procedure) {
    std::lock_guard<CriticalSection> hold(lock_);
    int& count = counts_[Index(kind)];
    if (count == 0) {
      WNDCLASSA type{};
      type.lpfnWndProc = procedure;
      type.hInstance = module;
      type.hCursor = LoadCursor(nullptr, IDC_ARROW);
      type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      type.lpszClassName = ClassName(kind);
      // A class left behind by a host that could not unregister it (its
      // windows were still there) serves as well.
      if (RegisterClassA(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    }
    ++count;
    return true;
  }
  void Release(HINSTANCE module, WindowKind kind) {
    std::lock_guard<CriticalSection> hold(lock_);
    int& count = counts_[Index(kind)];
    // The count > 0 test keeps an extra Release from going negative or unregistering twice.
    if (count > 0 && --count == 0) UnregisterClassA(ClassName(kind), module);
  }

 private:
  static int Index(WindowKind kind) { return kind == WindowKind::kEditor ? 0 : 1; }
  CriticalSection lock_;
  int counts_[2] = {0, 0};
};

ClassCounts& Classes() {
  static ClassCounts counts;
  return counts;
}

RECT AsRect(const Rect& rect) {
  // Rect keeps a width and height, while RECT wants right and bottom edges.
  return {rect.left, rect.top, rect.Right(), rect.Bottom()};
}

}  // namespace

WindowEditorHost::WindowEditorHost(HINSTANCE module, WindowKind kind, const Rect& place)
    : EditorHost(place.width, place.height), module_(module), kind_(kind), place_(place) {}

WindowEditorHost::~WindowEditorHost() {
  Close();
  FreeSurfacePalette(Surface());
}

bool WindowEditorHost::Open(HWND parent) {
  // A host that is already open returns true without making a second window.
  if (window_ != nullptr) return true;
  if (!registered_) {
    if (!Classes().Acquire(module_, kind_, &Procedure)) return false;
    registered_ = true;
  }
  RECT outer = AsRect(place_);
  DWORD style = WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (kind_ == WindowKind::kEditor) {
    style |= WS_CHILD;
  } else {
    style |= WS_POPUP | WS_DLGFRAME;
    // For the about box, place is the client area, so it grows by the frame to the outer
    // rectangle; an editor child takes place as it is.
    AdjustWindowRectEx(&outer, style, FALSE, 0);
  }
  CreateWindowExA(0, ClassName(kind_), "", style, outer.left, outer.top, outer.right - outer.left,
                  outer.bottom - outer.top, parent, nullptr, module_, this);
  // CreateWindowExA's result is not needed, because WM_CREATE sets window_; null here means
  // creation failed, and the class count is given back.
  if (window_ == nullptr) {
    Classes().Release(module_, kind_);
    registered_ = false;
    return false;
  }
  if (kind_ == WindowKind::kEditor) {
    // hooked_ makes Forget unregister exactly the windows registered here.
    RegisterForKeys(window_);
    hooked_ = true;
  }
  return true;
}

void WindowEditorHost::Close() {
  if (window_ != nullptr) DestroyWindow(window_);
  // A window its parent destroyed first has already been forgotten.
  Forget();
  if (registered_) {
    Classes().Release(module_, kind_);
    registered_ = false;
  }
}

void WindowEditorHost::Forget() {
  if (hooked_) {
    UnregisterForKeys(window_);
    hooked_ = false;
  }
  // Clearing the user data sends any later message for the window to the default procedure instead
  // of to this host.
  if (window_ != nullptr && IsWindow(window_)) SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  window_ = nullptr;
  active_ = false;
}

void WindowEditorHost::Place(const Rect& place) {
  place_ = place;
  if (window_ != nullptr && kind_ == WindowKind::kEditor)
    MoveWindow(window_, place.left, place.top, place.width, place.height, TRUE);
}

void WindowEditorHost::CopyToWindow(const Rect& rect) {
  BlitSurface(window_, Surface(), rect);
}

std::uint32_t WindowEditorHost::CaretBlinkTime() const {
  return GetCaretBlinkTime();
}

WindowEditorHost* WindowEditorHost::FromWindow(HWND window) {
  if (window == nullptr || !IsWindow(window)) return nullptr;
  // Matching the procedure first keeps a foreign window's user data from being read as a host.
  if (GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&Procedure))
    return nullptr;
  return reinterpret_cast<WindowEditorHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK WindowEditorHost::Procedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    // WM_CREATE carries the this passed to CreateWindowExA. Storing it before the lookup lets
    // Handle see its own WM_CREATE, while earlier messages find null and go to the default
    // procedure.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* host = reinterpret_cast<WindowEditorHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (host == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return host->Handle(window, message, wParam, lParam);
}

LRESULT WindowEditorHost::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto handle = reinterpret_cast<WindowHandle>(window);
  switch (message) {
    case WM_CREATE:
      // window_ is set here, during CreateWindowExA, and this is what Open checks afterwards.
      window_ = window;
      SetTimer(window, kEditorTimer, kTimerPeriodMs, nullptr);
      active_ = true;
      return 0;
    case WM_DESTROY:
      KillTimer(window, kEditorTimer);
      active_ = false;
      return 0;
    case WM_NCDESTROY:
      // The window is gone for good, whoever destroyed it: nothing may
      // reach this host through it any more.
      Forget();
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (reinterpret_cast<HWND>(wParam) != window) Focus(handle, message == WM_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      RECT update;
      if (GetUpdateRect(window, &update, FALSE)) {
        // The area is validated before painting so that the same region is not sent again. For
        // example, an update rectangle from (10,20) to (30,50) is copied as left 10, top 20, width
        // 20, height 30.
        ValidateRect(window, &update);
        Paint();
        CopyToWindow({update.left, update.top, update.right - update.left,
                      update.bottom - update.top});
      } else {
        // A paint asked for without an update area: nothing to show, and
        // nothing must ask again.
        ValidateRect(window, nullptr);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      // Returning 1 reports the background as erased; the surface covers every pixel, so no
      // separate erase is needed.
      return 1;
    case WM_KEYDOWN:
      OnKey(static_cast<std::int32_t>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kEditorTimer) TimerTick();
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      // The low word holds the button and modifier flags that RouteMouse and CtrlFromKeyState
      // read.
      const auto keyState = static_cast<std::uint32_t>(LOWORD(wParam));
      const MouseRoute route = RouteMouse(message, keyState);
      if (!route.send) return 0;
      // Taking capture on a press keeps events coming when the pointer leaves the window. Capture
      // is released after the client has the event, and only if this window still holds it.
      if (route.capture == MouseRoute::kTake) SetCapture(window);
      const MousePoint point = PointFromPosition(static_cast<std::uintptr_t>(lParam));
      Mouse(point.x, point.y, route.code, CtrlFromKeyState(keyState));
      if (route.capture == MouseRoute::kRelease && GetCapture() == window) ReleaseCapture();
      return 0;
    }
    case WM_QUERYNEWPALETTE:
      return OnPalette(window);
    case WM_PALETTECHANGED:
      // The window's own palette change is skipped, since it has already realized its palette.
      if (reinterpret_cast<HWND>(wParam) != window) OnPalette(window);
      return 0;
    default: {
      LRESULT result = 0;
      // Messages with no rule go to the owner first, then to the default procedure.
      if (OnOtherMessage(message, wParam, lParam, result)) return result;
      return DefWindowProcA(window, message, wParam, lParam);
    }
  }
}

LRESULT WindowEditorHost::OnPalette(HWND window) {
  // A zero from RealizeSurfacePalette ends here with no redraw; anything else invalidates the
  // whole window.
  if (RealizeSurfacePalette(window, Surface()) == 0) return 0;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE);
  return 1;
}

}  // namespace velmora::editor::win
