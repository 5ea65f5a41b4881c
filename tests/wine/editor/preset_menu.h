// A page's preset menu and dialogs worked as a person does: the right click
// on the panel, the menu's items, the dialogs' name field.
#pragma once

#include <windows.h>

#include <string>

#include "editor_page_session.h"

namespace velmora::wine_test {

// The items of the panel's menu, in their order.
constexpr int kLoadItem = 0;
constexpr int kSaveItem = 1;
constexpr int kQuickLoadItem = 2;

// Right-clicks the panel and waits for its menu; null when none came.
HWND OpenPresetMenu(const PageSession& page);
// Opens the dialog of a menu item, trying a second time when the first
// click was lost (Wine's X11 driver may hear late of the focus coming back
// from a dialog just closed); null when none came.
HWND OpenPresetDialog(const PageSession& page, int item);
// Clicks into a dialog's name field and types name over what was there.
void TypePresetName(HWND dialog, const std::string& name);
// Opens the Quick Load submenu, with the same second try; its window, or
// null when none came.
HWND OpenQuickLoadMenu(const PageSession& page);
// Chooses name in the Quick Load menu; false when it is not listed.
bool QuickLoadPreset(const PageSession& page, const std::string& name);

}  // namespace velmora::wine_test
