// What a person sees on the screen: the process's top-level windows and
// dialogs, their texts, message boxes and menus, and waiting for something
// to appear while the calling thread keeps its own windows answering.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora::wine_test {

// Waits up to milliseconds for condition, pumping the calling thread's
// messages meanwhile. True when it came true.
bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds = 5000);
// Lets the calling thread's windows and the others settle for a while.
void Settle(DWORD milliseconds);

std::string TextOf(HWND window);
std::string ClassOf(HWND window);

// Visible top-level windows of this process, of a class when given.
std::vector<HWND> TopLevelWindows(const char* windowClass = nullptr);
// A visible dialog of this process with a child of this id, or null.
HWND DialogWithChild(int childId);
// A visible dialog of this process with this title, or null.
HWND DialogTitled(const std::string& title);

// A message box: a dialog whose text is shown in a static control, with
// OK or Yes and No. Its text and caption, and a press of one of its buttons.
struct MessageBoxSeen {
  HWND window = nullptr;
  std::string caption;
  std::string text;
};
// The first message box shown by this process, waiting up to milliseconds.
MessageBoxSeen WaitForMessageBox(DWORD milliseconds = 5000);
void PressButton(HWND dialog, int id);

// Ends what a failed test may have left open in front of the page: menus
// with Escape, message boxes and dialogs with No or Cancel.
void DismissLeftovers();

// The popup menu being shown (class "#32768") and its menu.
HWND ShownMenuWindow();
HMENU MenuOf(HWND menuWindow);

// The items of a combo box's list.
std::vector<std::string> ComboItems(HWND combo);

// A window's child by id, by walking them all: ids may repeat on a page.
std::vector<HWND> ChildrenWithId(HWND parent, int id);

}  // namespace velmora::wine_test
