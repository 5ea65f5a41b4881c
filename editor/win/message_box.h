// The editor's messages: fixed texts in a task-modal box in front of the
// host, without a caption unless one is given.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace velmora::editor::win {

// With an OK button.
void ShowMessage(HWND owner, std::string_view text);
// With Yes and No; true for Yes.
bool AskYesNo(HWND owner, std::string_view text, std::string_view caption);

}  // namespace velmora::editor::win
