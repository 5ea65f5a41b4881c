/*
 * Finds and drives what is on the screen from the test's thread. The helpers list this process's
 * visible top-level windows and read their texts and class names through the window manager. From
 * those they pick out dialogs, message boxes and popup menus. Every wait goes through WaitUntil,
 * which pumps the calling thread's messages between checks, so the caller's own windows keep
 * answering while it waits for another thread's windows. Presses and dismissals are posted rather
 * than sent, so a modal loop they end runs on the owning thread without blocking the caller.
 */
#include "gui/windows_seen.h"

namespace velmora::wine_test {

namespace {

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

// The condition is checked at least once, after a pump, even for zero milliseconds. The unsigned
// subtraction keeps the elapsed time right across a wrap of the tick count. Between checks the
// thread sleeps up to 10 ms or until input arrives for it.
bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    Pump();
    if (condition()) return true;
    if (GetTickCount() - start >= milliseconds) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void Settle(DWORD milliseconds) {
  WaitUntil([] { return false; }, milliseconds);
}

std::string TextOf(HWND window) {
  // On a timeout or a hung window the zeroed buffer gives an empty string; a longer text is cut to
  // 1023 characters.
  char text[1024] = {};
  // Through the window manager, so it also works for other threads' windows.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 2000, nullptr);
  return text;
}

std::string ClassOf(HWND window) {
  char name[128] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Windows come in EnumWindows order, top of the Z order first, so a front match is the newest
// window shown. A null class keeps every visible window of this process.
std::vector<HWND> TopLevelWindows(const char* windowClass) {
  struct Search {
    const char* windowClass;
    std::vector<HWND> found;
  } search{windowClass, {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
        if (s.windowClass == nullptr || ClassOf(window) == s.windowClass) s.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND DialogWithChild(int childId) {
  for (HWND window : TopLevelWindows("#32770")) {
    if (GetDlgItem(window, childId) != nullptr) return window;
  }
  return nullptr;
}

HWND DialogTitled(const std::string& title) {
  for (HWND window : TopLevelWindows("#32770")) {
    if (TextOf(window) == title) return window;
  }
  return nullptr;
}

// A message box has no edit, list, combo box or trackbar; its text is the
// longest static text it holds.
struct BoxLook {
  std::string text;
  bool plain = true;
};

// Any edit, combo box or trackbar marks the dialog as not plain. Among the static controls the
// longest text is kept, so a short label never stands in for the message.
BOOL CALLBACK LookAtChild(HWND child, LPARAM data) {
  auto& look = *reinterpret_cast<BoxLook*>(data);
  const std::string kind = ClassOf(child);
  if (kind == "Edit" || kind == "ComboBox" || kind == "msctls_trackbar32") {
    look.plain = false;
  } else if (kind == "Static") {
    const std::string t = TextOf(child);
    if (t.size() > look.text.size()) look.text = t;
  }
  return TRUE;
}

// On a timeout the result keeps a null window and empty strings. A dialog counts only when it has
// static text, no input controls, and an OK or Yes button, so a page dialog with a combo box is
// passed over.
MessageBoxSeen WaitForMessageBox(DWORD milliseconds) {
  MessageBoxSeen seen;
  WaitUntil(
      [&] {
        for (HWND dialog : TopLevelWindows("#32770")) {
          BoxLook look;
          EnumChildWindows(dialog, LookAtChild, reinterpret_cast<LPARAM>(&look));
          const bool buttons =
              GetDlgItem(dialog, IDOK) != nullptr || GetDlgItem(dialog, IDYES) != nullptr;
          if (look.plain && !look.text.empty() && buttons) {
            seen = {dialog, TextOf(dialog), look.text};
            return true;
          }
        }
        return false;
      },
      milliseconds);
  return seen;
}

// The button's handle goes in lParam, as with a real click, and the message is posted, so the
// caller never waits for the handler of a dialog on another thread.
void PressButton(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

HWND ShownMenuWindow() {
  const std::vector<HWND> menus = TopLevelWindows("#32768");
  return menus.empty() ? nullptr : menus.front();
}

HMENU MenuOf(HWND menuWindow) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(menuWindow, MN_GETHMENU, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
  return reinterpret_cast<HMENU>(result);
}

std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  const auto count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

std::vector<HWND> ChildrenWithId(HWND parent, int id) {
  std::pair<int, std::vector<HWND>> search{id, {}};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<std::pair<int, std::vector<HWND>>*>(data);
        if (GetParent(child) != nullptr && GetDlgCtrlID(child) == s.first)
          s.second.push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}


// Each round sends Escape to every open menu but answers only the front dialog, then settles 150
// ms so that dialog can close before the next look. No is chosen over Cancel where present, so a
// Yes/No box is declined. The loop returns once nothing is left and gives up after ten rounds.
void DismissLeftovers() {
  for (int round = 0; round < 10; ++round) {
    const std::vector<HWND> menus = TopLevelWindows("#32768");
    const std::vector<HWND> dialogs = TopLevelWindows("#32770");
    if (menus.empty() && dialogs.empty()) return;
    for (HWND menu : menus) PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    // Newest first: a box in front of a dialog ends before the dialog can.
    for (HWND dialog : dialogs) {
      const int answer = GetDlgItem(dialog, IDNO) != nullptr ? IDNO : IDCANCEL;
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, answer)));
      break;
    }
    Settle(150);
  }
}

}  // namespace velmora::wine_test
