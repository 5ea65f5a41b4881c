// Moves a person makes on any dialog page, and what they look for: a value
// typed into the popup over a read-out, the right-click menu kept open, and
// a needle found along its line in the captured pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "page/geometry.h"
#include "page/win/page_handles.h"
#include "tools/win_ui/pixels.h"

namespace velmora::wine_test {

// Clicks the read-out at `place` on the page and waits for the value-entry
// popup, which must open 4 pixels left of and above it; its edit field's
// text. Null when no popup came.
HWND OpenValueEntry(HWND page, const page::Rect& place, std::string* text);
// Types into the popup, which opens with its text selected, ends it with
// the key and waits for it to close.
void ConfirmValueEntry(HWND popup, const std::string& typed, WORD key = VK_RETURN);

// Right-clicks the page at (x, y) and waits for its menu. The menu opens on
// the press, centred under the pointer; Wine takes a release over an item
// as its choice, so the button is let go beside the menu, which keeps it
// open. Null when no menu came.
HMENU OpenPageMenu(HWND page, int x, int y);

// How many of 13 points along the line from the pivot to end, beyond the
// hub, are drawn in the colour (within neighbourhood pixels).
int NeedlePointsOn(const win_ui::Pixels& shown, page::Point pivot, page::Point end,
                   std::uint32_t colour, int neighbourhood);

// What a page's last window made, and how much of it is still there.
struct PageLeftovers {
  std::size_t objects = 0;
  std::size_t liveObjects = 0;
  std::size_t children = 0;
  std::size_t liveChildren = 0;
};
PageLeftovers LeftoversOf(IPageHandles* handles);

// A stereo 16-bit square wave of 50-frame periods.
std::vector<std::int16_t> SquareWave(int frames, std::int16_t amplitude);

}  // namespace velmora::wine_test
