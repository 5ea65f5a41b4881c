/*
 * Finds the help file in the module's own folder and turns a page's help request into one or two
 * WinHelp calls, following the choice ChooseHelp makes from the request and the page's help table.
 */
#include "shell/win/help_call.h"

#include <cstring>

namespace velmora::win {

bool HelpFileBeside(HMODULE module, const char* file_name, char (&path)[kMaxHelpPath]) {
  // Emptied first, so every false return leaves an empty string.
  path[0] = '\0';
  char module_path[kMaxHelpPath];
  const DWORD length = GetModuleFileNameA(module, module_path, kMaxHelpPath);
  // A length that fills the buffer means the name was cut short.
  if (length == 0 || length >= kMaxHelpPath) return false;
  const auto help = HelpFilePath(std::string_view(module_path, length), file_name);
  if (!help) return false;
  // Copies size() + 1 bytes so that the terminating null comes along.
  std::memcpy(path, help->c_str(), help->size() + 1);
  return true;
}

BOOL AnswerHelp(HWND page, const char* help_path, const HELPINFO* request, HelpTable table,
                std::uint32_t contents_topic) {
  if (help_path == nullptr || help_path[0] == '\0') return FALSE;
  // The control id is read only for a window help context; any other request passes 0.
  const bool for_window = request != nullptr && request->iContextType == HELPINFO_WINDOW;
  const auto control = for_window ? static_cast<std::uint32_t>(request->iCtrlId) : 0u;
  const HelpChoice choice =
      ChooseHelp(request != nullptr, for_window, control, table, contents_topic);
  switch (choice.command) {
    case HelpCommand::kQuit:
      return WinHelpA(page, help_path, HELP_QUIT, 0);
    case HelpCommand::kControl:
      if (WinHelpA(static_cast<HWND>(request->hItemHandle), help_path, HELP_WM_HELP,
                   reinterpret_cast<ULONG_PTR>(table.data()))) {
        return TRUE;
      }
      return WinHelpA(page, help_path, HELP_CONTEXT, choice.topic);
    case HelpCommand::kContents:
      break;
  }
  // The contents case breaks out to this same HELP_CONTEXT call with the topic ChooseHelp picked.
  return WinHelpA(page, help_path, HELP_CONTEXT, choice.topic);
}

}  // namespace velmora::win
