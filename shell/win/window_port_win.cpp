/*
 * Adapts IWindowPort to Win32 by casting each WindowHandle to an HWND. The two queries answer
 * false for a zero handle without calling the system, and PostMessage forwards its arguments to
 * PostMessageW.
 */
#include "window_port_win.h"

#include <windows.h>

namespace velmora::win {

namespace {
HWND ToHwnd(WindowHandle window) {
  return reinterpret_cast<HWND>(window);
}
}  // namespace

bool WindowPortWin::IsWindow(WindowHandle window) {
  return window != 0 && ::IsWindow(ToHwnd(window)) != FALSE;
}

bool WindowPortWin::IsWindowVisible(WindowHandle window) {
  return window != 0 && ::IsWindowVisible(ToHwnd(window)) != FALSE;
}

void WindowPortWin::PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
  ::PostMessageW(ToHwnd(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

}  // namespace velmora::win
