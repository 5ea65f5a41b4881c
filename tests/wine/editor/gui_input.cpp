#include "gui_input.h"

namespace velmora::wine_test::editor_gui {

namespace {

constexpr DWORD kStepPause = 30;

void Send(INPUT input) {
  SendInput(1, &input, sizeof input);
  Pump(kStepPause);
}

void Mouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  Send(input);
}

void Keyboard(WORD virtualKey, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = flags;
  Send(input);
}

}  // namespace

void Pump(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

bool PumpUntil(const std::function<bool()>& condition, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start >= milliseconds) return false;
    Pump(10);
  }
  return true;
}

POINT OnScreen(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return point;
}

void MoveTo(POINT screen) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Rounded up, so the system's scaling back (which truncates) lands on
  // the very pixel.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  input.mi.dx = (screen.x * 65536 + width - 1) / width;
  input.mi.dy = (screen.y * 65536 + height - 1) / height;
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  Send(input);
}

void LeftDown() { Mouse(MOUSEEVENTF_LEFTDOWN); }
void LeftUp() { Mouse(MOUSEEVENTF_LEFTUP); }
void RightDown() { Mouse(MOUSEEVENTF_RIGHTDOWN); }
void RightUp() { Mouse(MOUSEEVENTF_RIGHTUP); }

void Click(POINT screen) {
  MoveTo(screen);
  LeftDown();
  LeftUp();
}

void KeyDown(WORD virtualKey) { Keyboard(virtualKey, 0); }
void KeyUp(WORD virtualKey) { Keyboard(virtualKey, KEYEVENTF_KEYUP); }
void Key(WORD virtualKey) {
  KeyDown(virtualKey);
  KeyUp(virtualKey);
}

bool MakeForeground(HWND window) {
  // Wine's X11 driver hears of focus changes from the X server some time
  // later, so a window closed just before may still take the foreground
  // back: the window must hold it for a while, not merely get it once.
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 5000) {
    SetForegroundWindow(window);
    SetActiveWindow(window);
    if (!PumpUntil([window] { return GetForegroundWindow() == window; }, 3000)) continue;
    Pump(150);
    if (GetForegroundWindow() == window) return true;
  }
  return false;
}

}  // namespace velmora::wine_test::editor_gui
