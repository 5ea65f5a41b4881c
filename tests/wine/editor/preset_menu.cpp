/*
 * Drives a page's preset menu with synthetic mouse and key input, the way a person would.
 * OpenPresetMenu right-clicks the panel 10,10 from its top-left corner and waits for a popup menu
 * window. The dialog and Quick Load helpers build on it, each with two attempts, and close any
 * menu left open before trying again. TypePresetName replaces the text in a dialog's name field.
 * QuickLoadPreset picks a submenu entry by its exact text. All of these pump messages on the
 * calling thread while they wait, so the page has to be visible and able to take input.
 */
#include "preset_menu.h"

#include "editor/preset_dialogs.h"
#include "gui_input.h"
#include "windows_seen.h"

namespace velmora::wine_test {

namespace gui = editor_gui;

HWND OpenPresetMenu(const PageSession& page) {
  gui::MoveTo(page.At(10, 10));
  gui::RightDown();
  gui::RightUp();
  gui::PumpUntil([] { return !gui::MenuWindows().empty(); });
  const auto menus = gui::MenuWindows();
  return menus.empty() ? nullptr : menus.front();
}

HWND OpenPresetDialog(const PageSession& page, int item) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    HWND menu = OpenPresetMenu(page);
    // A missing menu still uses up one of the two attempts.
    if (menu == nullptr) continue;
    gui::ClickMenuItem(menu, item);
    // The Load and Save dialogs both contain the preset list control, so one wait serves either
    // item.
    if (HWND dialog = gui::WaitForDialog(editor::kPresetListControl)) return dialog;
    // If the click on the item was lost, the menu is still open; Escape closes it so the next
    // right-click starts clean.
    if (!gui::MenuWindows().empty()) gui::Key(VK_ESCAPE);
  }
  return nullptr;
}

void TypePresetName(HWND dialog, const std::string& name) {
  HWND list = GetDlgItem(dialog, editor::kPresetListControl);
  RECT edit{};
  GetWindowRect(FindWindowExA(list, nullptr, "Edit", nullptr), &edit);
  // Clicks inside the field 4 pixels from its right edge, halfway down, so the caret ends up in
  // the field near the end of its text.
  gui::Click({edit.right - 4, (edit.top + edit.bottom) / 2});
  gui::KeyDown(VK_CONTROL);
  gui::Key('A');
  gui::KeyUp(VK_CONTROL);
  // The twelve Backspaces remove whatever Ctrl+A left behind, up to twelve characters before the
  // caret.
  for (int i = 0; i < 12; ++i) gui::Key(VK_BACK);
  gui::Type(name);
}

HWND OpenQuickLoadMenu(const PageSession& page) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    HWND menu = OpenPresetMenu(page);
    if (menu == nullptr) continue;
    gui::ClickMenuItem(menu, kQuickLoadItem);
    // The submenu opens as a second menu window, and the last window listed is taken to be it.
    if (gui::PumpUntil([] { return gui::MenuWindows().size() >= 2; }))
      return gui::MenuWindows().back();
    // Each Escape closes one menu level, so the loop keeps sending it, pausing 100 ms each time,
    // until no menu window is left.
    while (!gui::MenuWindows().empty()) {
      gui::Key(VK_ESCAPE);
      gui::Pump(100);
    }
  }
  return nullptr;
}

bool QuickLoadPreset(const PageSession& page, const std::string& name) {
  HWND sub = OpenQuickLoadMenu(page);
  if (sub == nullptr) return false;
  const HMENU items = gui::MenuOf(sub);
  for (int i = 0; i < GetMenuItemCount(items); ++i)
    if (gui::MenuItemText(items, i) == name) {
      gui::ClickMenuItem(sub, i);
      gui::PumpUntil([] { return gui::MenuWindows().empty(); });
      return true;
    }
  // The first Escape closes the submenu and the second closes the top menu.
  gui::Key(VK_ESCAPE);
  gui::Key(VK_ESCAPE);
  return false;
}

}  // namespace velmora::wine_test
