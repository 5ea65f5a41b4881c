/*
 * Shows the about box as a modal dialog from the given template, owned by the page; OK or Cancel
 * ends it, and a dialog that cannot be made is reported as a page message.
 */
#include "page/win/about_box.h"

#include "page/win/page_messages.h"
#include "presets/preset_library.h"
#include "shell/win/module.h"

namespace velmora::win {

namespace {

INT_PTR CALLBACK AboutProcedure(HWND box, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(box, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void RunAboutBox(int templateId, HWND page) {
  if (DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(templateId), page, AboutProcedure, 0) ==
      -1) {
    ShowPageMessage(preset_text::kNoDialog);
  }
}

}  // namespace velmora::win
