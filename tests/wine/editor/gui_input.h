// A person's input for the editor's window tests: real mouse and key events
// through SendInput, and the calling thread's messages pumped while they
// arrive. Points are screen coordinates.
#pragma once

#include <windows.h>

#include <functional>

#include "gui/ui_thread.h"

namespace velmora::wine_test::editor_gui {

using wine_test::UiThread;

// Pumps the calling thread's messages for a while.
// How long a wait for what a person would see happen may take. Generous,
// since a loaded machine (CI on two cores) can be slow to show a menu or a
// dialog; a wait that succeeds returns at once.
constexpr DWORD kPatience = 10000;

void Pump(DWORD milliseconds);
// Pumps until the condition holds or the time is up; true when it held.
bool PumpUntil(const std::function<bool()>& condition, DWORD milliseconds = kPatience);

POINT OnScreen(HWND window, int x, int y);
void MoveTo(POINT screen);
void LeftDown();
void LeftUp();
void RightDown();
void RightUp();
void Click(POINT screen);
void KeyDown(WORD virtualKey);
void KeyUp(WORD virtualKey);
void Key(WORD virtualKey);

// Brings a top-level window to the front with the keyboard focus.
bool MakeForeground(HWND window);

}  // namespace velmora::wine_test::editor_gui
