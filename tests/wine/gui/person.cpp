/*
 * Synthesises mouse and keyboard input with SendInput, one event per call, each followed by a
 * short sleep. Mouse events use absolute coordinates scaled to 0–65535 across the primary screen.
 * Buttons go down and up wherever the cursor is, so Click and Drag move the pointer first. Text is
 * sent as Unicode characters, and keys are sent as virtual keys with their scan codes.
 */
#include "gui/person.h"

namespace velmora::wine_test::person {

namespace {

constexpr DWORD kPause = 25;

void Mouse(DWORD flags, POINT at) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // The pixel is scaled with rounding so both screen edges map exactly. On a 1024-pixel screen,
  // x=0 gives 0 and x=1023 gives (1023·65535+511)/1023 = 65535.
  input.mi.dx = static_cast<LONG>((at.x * 65535LL + (width - 1) / 2) / (width - 1));
  input.mi.dy = static_cast<LONG>((at.y * 65535LL + (height - 1) / 2) / (height - 1));
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof input);
  Sleep(kPause);
}

POINT Where() {
  POINT p{};
  GetCursorPos(&p);
  return p;
}

void Keyboard(WORD virtualKey, WORD scan, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = scan;
  input.ki.dwFlags = flags;
  SendInput(1, &input, sizeof input);
  // Key events pause 12 ms, half of kPause by integer division.
  Sleep(kPause / 2);
}

}  // namespace

void MoveTo(POINT screen) {
  Mouse(MOUSEEVENTF_MOVE, screen);
}
void Press() {
  Mouse(MOUSEEVENTF_LEFTDOWN, Where());
}
void Release() {
  Mouse(MOUSEEVENTF_LEFTUP, Where());
}

void Click(POINT screen) {
  MoveTo(screen);
  Press();
  Release();
}

void RightPress(POINT screen) {
  MoveTo(screen);
  Mouse(MOUSEEVENTF_RIGHTDOWN, screen);
}
void RightRelease() {
  Mouse(MOUSEEVENTF_RIGHTUP, Where());
}

void Drag(POINT from, POINT to, int steps) {
  MoveTo(from);
  Press();
  for (int i = 1; i <= steps; ++i) {
    // Integer steps end exactly on `to`, since the step i = steps gives the full distance.
    MoveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  }
  Release();
}

void Type(std::string_view text) {
  for (const char c : text) {
    // Each byte of the string is sent on its own as a character code in wScan, with wVk 0.
    Keyboard(0, static_cast<WORD>(static_cast<unsigned char>(c)), KEYEVENTF_UNICODE);
    Keyboard(0, static_cast<WORD>(static_cast<unsigned char>(c)),
             KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
  }
  Sleep(kPause);
}

void KeyDown(WORD virtualKey) {
  // The scan code is derived from the virtual key so both fields agree.
  Keyboard(virtualKey, static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)), 0);
}
void KeyUp(WORD virtualKey) {
  Keyboard(virtualKey, static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)),
           KEYEVENTF_KEYUP);
}
void Key(WORD virtualKey) {
  KeyDown(virtualKey);
  KeyUp(virtualKey);
  Sleep(kPause);
}

void SelectAllText() {
  // End, then Shift+Home, selects from the end of the text back to its start.
  Key(VK_END);
  KeyDown(VK_SHIFT);
  Key(VK_HOME);
  KeyUp(VK_SHIFT);
}

POINT OnScreen(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return p;
}

}  // namespace velmora::wine_test::person
