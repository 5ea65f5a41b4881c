// A person at the keyboard and mouse: real input through SendInput, which
// Wine's X11 driver turns into hardware messages for whatever window lies
// under the pointer or has the focus. Points are screen coordinates. Every
// step pauses briefly so the user-interface thread takes them one by one.
#pragma once

#include <windows.h>

#include <string_view>

namespace velmora::wine_test::person {

void MoveTo(POINT screen);
void Press();
void Release();
void Click(POINT screen);
// The right button pressed at a point and let go wherever the pointer is.
void RightPress(POINT screen);
void RightRelease();
// Press at from, move there in steps, release at to.
void Drag(POINT from, POINT to, int steps = 8);
// Types text as characters.
void Type(std::string_view text);
void Key(WORD virtualKey);
void KeyDown(WORD virtualKey);
void KeyUp(WORD virtualKey);
// Selects all of the focused edit field's text, as with Shift+Home from its end.
void SelectAllText();

// A point of a window's client area on the screen.
POINT OnScreen(HWND window, int x, int y);

}  // namespace velmora::wine_test::person
