/*
 * Shows the editor's texts through MessageBoxA, copying each view to a terminated string; both
 * boxes are task-modal and forced to the foreground.
 */
#include "message_box.h"

namespace velmora::editor::win {

namespace {
constexpr UINT kInFront = MB_TASKMODAL | MB_SETFOREGROUND;
}

void ShowMessage(HWND owner, std::string_view text) {
  MessageBoxA(owner, std::string(text).c_str(), nullptr, MB_OK | kInFront);
}

bool AskYesNo(HWND owner, std::string_view text, std::string_view caption) {
  return MessageBoxA(owner, std::string(text).c_str(), std::string(caption).c_str(),
                     MB_YESNO | kInFront) == IDYES;
}

}  // namespace velmora::editor::win
