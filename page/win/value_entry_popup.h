// The value-entry popup: a borderless one-line dialog over the read-out,
// confirmed with Enter and cancelled with Escape. Only one is open at a
// time; its request is kept module-wide while it is, which is safe because
// it is modal.
#pragma once

#include <windows.h>

#include "page/value_entry.h"

namespace velmora::win {

struct EntryLook {
  COLORREF text;
  COLORREF background;
  HBRUSH brush;
};

// Shows the popup of template templateId over page. True with the confirmed
// value (read and limited); false when the user cancelled or the popup
// could not be created ("Error creating dialogue box").
bool RunEntryPopup(int templateId, HWND page, const page::EntryRequest& request,
                   const EntryLook& look, double* value);

}  // namespace velmora::win
