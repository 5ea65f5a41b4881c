/*
 * Finds this process's popup menus, dialogs and message boxes among its top-level windows, and
 * answers them with synthetic mouse and keyboard input. The wait functions poll through PumpUntil,
 * so messages keep flowing while they wait. Menus are told apart by the system class "#32768", and
 * dialogs and message boxes by "#32770".
 */
#include "windows_seen.h"

#include "gui_input.h"

namespace velmora::wine_test::editor_gui {

namespace {

// A dialog holding this control id counts as the page's own dialog and is never taken for a
// message box.
constexpr int kPresetList = 168;

}  // namespace

std::vector<HWND> MenuWindows() {
  std::vector<HWND> menus;
  // Newest first in the z order: the opened ones come in reverse.
  for (HWND window : TopLevelWindows())
    if (ClassOf(window) == "#32768") menus.insert(menus.begin(), window);
  return menus;
}


std::string MenuItemText(HMENU menu, int position) {
  char text[128] = {};
  // Text longer than 127 characters is cut off; the buffer stays zero-terminated, and a missing
  // item gives an empty string.
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

bool MenuItemGreyed(HMENU menu, int position) {
  return (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_GRAYED) != 0;
}

void ClickMenuItem(HWND menuWindow, int position) {
  RECT item{};
  GetMenuItemRect(nullptr, MenuOf(menuWindow), static_cast<UINT>(position), &item);
  // An item at left 10, right 90, top 20, bottom 40 is clicked at (50, 30).
  const POINT middle{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  MoveTo(middle);
  Pump(150);  // a submenu opens on hover
  LeftDown();
  LeftUp();
}

HWND WaitForDialog(int controlId, DWORD milliseconds) {
  HWND found = nullptr;
  PumpUntil(
      [&] {
        for (HWND window : TopLevelWindows())
          if (ClassOf(window) == "#32770" && GetDlgItem(window, controlId) != nullptr) {
            found = window;
            return true;
          }
        return false;
      },
      milliseconds);
  return found;
}


MessageBoxSeen WaitForMessageBox(DWORD milliseconds) {
  MessageBoxSeen seen;
  PumpUntil(
      [&] {
        for (HWND window : TopLevelWindows()) {
          // Any dialog without the preset list is taken as a message box; the first one found is
          // returned.
          if (ClassOf(window) != "#32770" || GetDlgItem(window, kPresetList) != nullptr) continue;
          seen.window = window;
          seen.caption = TextOf(window);
          // The text is the static control that is not the icon.
          for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
               child = GetWindow(child, GW_HWNDNEXT)) {
            // Every non-empty static child overwrites the text, so the last one in child order is
            // kept.
            if (ClassOf(child) == "Static" && !TextOf(child).empty()) seen.text = TextOf(child);
          }
          return true;
        }
        return false;
      },
      milliseconds);
  return seen;
}

bool WaitUntilGone(HWND window, DWORD milliseconds) {
  // A window counts as gone once it is destroyed or merely hidden.
  return PumpUntil([window] { return !IsWindow(window) || !IsWindowVisible(window); },
                   milliseconds);
}

void ClickControl(HWND dialog, int id) {
  RECT place{};
  GetWindowRect(GetDlgItem(dialog, id), &place);
  Click({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
}

void Type(std::string_view text) {
  for (const char c : text) {
    const SHORT key = VkKeyScanA(c);
    // In VkKeyScanA's result the 0x100 bit asks for Shift and the low byte is the virtual key; for
    // example, 'A' needs Shift held around the key of 'a'.
    const bool shift = (key & 0x100) != 0;
    if (shift) KeyDown(VK_SHIFT);
    Key(static_cast<WORD>(key & 0xFF));
    if (shift) KeyUp(VK_SHIFT);
  }
}

}  // namespace velmora::wine_test::editor_gui
