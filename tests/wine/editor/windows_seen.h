// What a person sees of the page's menus, dialogs and message boxes, found
// among this process's windows, and the input that answers them.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "gui/windows_seen.h"
#include "gui_input.h"

namespace velmora::wine_test::editor_gui {

using wine_test::ComboItems;
using wine_test::MenuOf;
using wine_test::MessageBoxSeen;
using wine_test::TextOf;

// The visible popup menus, in the order they opened.
std::vector<HWND> MenuWindows();
std::string MenuItemText(HMENU menu, int position);
bool MenuItemGreyed(HMENU menu, int position);
// Clicks the item at position of a shown menu.
void ClickMenuItem(HWND menuWindow, int position);

// A visible dialog of this process holding a control of this id, waiting
// up to milliseconds; null when none came.
HWND WaitForDialog(int controlId, DWORD milliseconds = kPatience);
// A visible message box of this process (a dialog with no preset list).
MessageBoxSeen WaitForMessageBox(DWORD milliseconds = kPatience);
bool WaitUntilGone(HWND window, DWORD milliseconds = kPatience);
// Clicks a dialog's control in its middle.
void ClickControl(HWND dialog, int id);
// Types text as a person does, Shift for the shifted characters.
void Type(std::string_view text);

}  // namespace velmora::wine_test::editor_gui
