// The skinned fader and the knob: standard trackbars whose window procedure
// is replaced. A fader draws the page's background behind it and a thumb
// bitmap over it, and moves presses near its thumb onto the trackbar's own
// thumb; a knob draws a pointer line and is turned by dragging. Both ask
// the page for their bitmaps with the page's request messages.
#pragma once

#include <windows.h>

namespace velmora::win {

// Messages between the page and its controls.
inline constexpr UINT kRepaintControl = 0x8001;     // page to control: repaint
inline constexpr UINT kBackgroundRequest = 0x8003;  // control to page: lParam = HBITMAP*
inline constexpr UINT kKnobTurnedMessage = 0x8006;  // knob to page: wParam id, lParam window

void SkinFader(HWND trackbar);
void SkinKnob(HWND trackbar);

}  // namespace velmora::win
