// The panels' calls of the help engine (WinHelp), with the rules of
// shell/help.h. All on the panel's user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "shell/help.h"

namespace velmora::win {

// The help file beside `module` ("<module's folder>\<file_name>"). False,
// with an empty path, when the module's path cannot be had or the result
// would not fit in kMaxHelpPath.
bool HelpFileBeside(HMODULE module, const char* file_name, char (&path)[kMaxHelpPath]);

// Answers a page's help request (WM_HELP's record) from its help table:
// - no request: closes the help file (HELP_QUIT), as the page does when it
//   is destroyed;
// - F1 over a control in the table: HELP_WM_HELP for that control with the
//   table. Where the help engine does not take that command (Wine's WinHelp
//   returns FALSE for it) the control's topic is opened with HELP_CONTEXT,
//   so the user still gets the right page;
// - anything else: the page's own topic (HELP_CONTEXT).
// Returns the help engine's answer; FALSE for an empty path.
BOOL AnswerHelp(HWND page, const char* help_path, const HELPINFO* request, HelpTable table,
                std::uint32_t contents_topic);

}  // namespace velmora::win
