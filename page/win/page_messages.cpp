#include "page/win/page_messages.h"

#include <windows.h>

namespace velmora::win {

namespace {

// A task-modal box has no owner, so the system does not always hand the
// activation back to the window that was in front of it (Wine gives it to
// none). The window and the control the user was typing into get it back,
// so that a dialog that stays open can be used on at once.
class FocusKeeper {
 public:
  FocusKeeper() : active_(GetActiveWindow()), focus_(GetFocus()) {}
  ~FocusKeeper() {
    if (active_ != nullptr && IsWindow(active_) && IsWindowEnabled(active_)) {
      SetActiveWindow(active_);
      if (focus_ != nullptr && IsWindow(focus_) && IsChild(active_, focus_)) SetFocus(focus_);
    }
  }
  FocusKeeper(const FocusKeeper&) = delete;
  FocusKeeper& operator=(const FocusKeeper&) = delete;

 private:
  HWND active_;
  HWND focus_;
};

}  // namespace

void ShowPageMessage(const char* text) {
  const FocusKeeper keeper;
  MessageBoxA(nullptr, text, "", MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
}

bool AskPageQuestion(const char* text, const char* caption) {
  const FocusKeeper keeper;
  return MessageBoxA(nullptr, text, caption,
                     MB_YESNO | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST) ==
         IDYES;
}

}  // namespace velmora::win
