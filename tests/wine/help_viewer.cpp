/*
 * Reads and closes Wine's help engine from outside: the main window is found by its class
 * "MS_WINHELP", the topic text is read from its child control with id 0x701 through WM_GETTEXT,
 * and WaitForTopic polls that text every 50 ms until it starts with a title. CloseHelpEngine sends
 * HELP_QUIT, polls for the window to go, and ends the engine's process when it stays. Both loops
 * pump this thread's messages between polls.
 */
#include "help_viewer.h"

#include "notify_window.h"

namespace velmora::wine_test {

namespace {

constexpr int kTextControl = 0x701;

// EnumChildWindows callback: returning FALSE stops the walk at the first child with the text
// control's id, whose handle is written through the LPARAM.
BOOL CALLBACK FindText(HWND child, LPARAM found) {
  if (GetDlgCtrlID(child) != kTextControl) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

HWND HelpWindow() { return FindWindowA("MS_WINHELP", nullptr); }

}  // namespace

std::string HelpWindowText() {
  const HWND main = HelpWindow();
  if (main == nullptr) return {};
  HWND text = nullptr;
  EnumChildWindows(main, &FindText, reinterpret_cast<LPARAM>(&text));
  if (text == nullptr) return {};
  // At most 8191 characters plus the terminator come back, so a longer topic arrives cut off;
  // `copied` takes the character count WM_GETTEXT returns. With SMTO_ABORTIFHUNG a hung engine
  // makes the call fail after at most 5 s, and the text is empty.
  char buffer[8192] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(text, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                           SMTO_ABORTIFHUNG, 5000, &copied)) {
    return {};
  }
  return std::string(buffer, copied);
}

std::string WaitForTopic(const std::string& title, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  std::string text;
  do {
    PumpThreadMessages();
    text = HelpWindowText();
    // When the text is shorter than the title, compare does not return zero, so a partly drawn
    // topic never matches.
    if (text.compare(0, title.size(), title) == 0) return text;
    Sleep(50);
  } while (GetTickCount() - start < milliseconds);
  return text;
}

bool CloseHelpEngine(const char* help_path, DWORD milliseconds) {
  WinHelpA(nullptr, help_path, HELP_QUIT, 0);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    PumpThreadMessages();
    if (HelpWindow() == nullptr) return true;
    Sleep(50);
  }
  const HWND main = HelpWindow();
  DWORD process_id = 0;
  // Only a window still present after the wait leads to TerminateProcess; the result stays false
  // even when the process is ended.
  if (main != nullptr && GetWindowThreadProcessId(main, &process_id) != 0) {
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id)) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 5000);
      CloseHandle(process);
    }
  }
  return false;
}

}  // namespace velmora::wine_test
