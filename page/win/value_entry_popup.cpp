/*
 * Converts the request's corner from page to screen coordinates and stores the request, colours
 * and starting value in the module-wide `open` before the modal dialog runs, because
 * `PopupProcedure` reads that state from its very first message. On OK the procedure converts the
 * edit text with `page::ConfirmedEntry` and writes the result back into `open.value`, which
 * `RunEntryPopup` returns only when the dialog ended with `IDOK`.
 */
#include "page/win/value_entry_popup.h"

#include "page/win/page_class.h"
#include "page/win/page_messages.h"
#include "presets/preset_library.h"
#include "shell/win/module.h"

namespace velmora::win {

namespace {

constexpr UINT_PTR kToTopTimer = 1;
constexpr UINT kToTopDelay = 100;
constexpr int kMaxEntryText = 1024;

struct OpenEntry {
  page::EntryRequest request;
  POINT corner;  // on the screen
  EntryLook look;
  double value;
} open;

INT_PTR CALLBACK PopupProcedure(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG: {
      // Only the position changes; the template keeps its size.
      SetWindowPos(popup, nullptr, open.corner.x, open.corner.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      const std::string text = page::EntryText(open.request.kind, open.request.current);
      HWND edit = GetDlgItem(popup, kEntryEditId);
      SetWindowTextA(edit, text.c_str());
      // Selecting the whole text lets the first key typed replace the old value.
      SendMessageA(edit, EM_SETSEL, 0, -1);
      SetFocus(edit);
      // One tick, 100 ms later, raises the popup above the page; the timer is killed on that tick,
      // so this happens once.
      SetTimer(popup, kToTopTimer, kToTopDelay, nullptr);
      return FALSE;  // the focus is set
    }
    case WM_TIMER:
      if (wParam == kToTopTimer) {
        KillTimer(popup, kToTopTimer);
        BringWindowToTop(popup);
      }
      return TRUE;
    case WM_CTLCOLOREDIT: {
      const auto dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, open.look.text);
      SetBkColor(dc, open.look.background);
      // Returning the brush makes the edit control paint its background with the look's colour.
      return reinterpret_cast<INT_PTR>(open.look.brush);
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char text[kMaxEntryText] = {};
        // At most 1023 characters are read.
        GetDlgItemTextA(popup, kEntryEditId, text, kMaxEntryText);
        open.value = page::ConfirmedEntry(open.request, text);
        EndDialog(popup, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(popup, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool RunEntryPopup(int templateId, HWND page, const page::EntryRequest& request,
                   const EntryLook& look, double* value) {
  POINT corner{request.corner.x, request.corner.y};
  ClientToScreen(page, &corner);
  // `value` starts at the current value; it changes only on OK.
  open = {request, corner, look, request.current};
  const INT_PTR result =
      DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(templateId), page, PopupProcedure, 0);
  // -1 means the dialog could not be created, which is reported to the user, unlike a cancel.
  if (result == -1) {
    ShowPageMessage(preset_text::kNoDialog);
    return false;
  }
  if (result != IDOK) return false;
  *value = open.value;
  return true;
}

}  // namespace velmora::win
