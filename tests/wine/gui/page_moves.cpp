/*
 * Drives a property page with simulated input and checks what appears. A click on a read-out opens
 * a value popup whose position and edit text are checked, and typing plus a key closes it. A right
 * press opens the page menu, and the release is moved aside. Captured pixels are sampled along a
 * needle line, and the GDI objects and child windows a page made are counted alongside how many
 * still exist. Each move waits for its window with WaitUntil and then gives the UI thread time
 * with Settle.
 */
#include "gui/page_moves.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gui/person.h"
#include "gui/windows_seen.h"

namespace velmora::wine_test {

namespace {
// The popup is recognised as the dialog holding a child with this control ID.
constexpr int kEntryEdit = 1044;
}

HWND OpenValueEntry(HWND page, const page::Rect& place, std::string* text) {
  person::Click(person::OnScreen(page, place.x + place.width / 2, place.y + place.height / 2));
  HWND popup = nullptr;
  // popup is assigned inside the predicate so the window found is kept once the wait ends.
  if (!WaitUntil([&] { return (popup = DialogWithChild(kEntryEdit)) != nullptr; })) return nullptr;
  RECT placed{};
  GetWindowRect(popup, &placed);
  // The expected corner is 4 pixels up and left of the read-out, in screen coordinates. For
  // example, a read-out at client (100, 50) puts the popup at client (96, 46).
  const POINT corner = person::OnScreen(page, place.x - 4, place.y - 4);
  EXPECT_EQ(placed.left, corner.x) << "popup of the read-out at " << place.x << ", " << place.y;
  EXPECT_EQ(placed.top, corner.y) << "popup of the read-out at " << place.x << ", " << place.y;
  // The popup takes the focus as it opens.
  Settle(150);
  *text = TextOf(GetDlgItem(popup, kEntryEdit));
  return popup;
}

void ConfirmValueEntry(HWND popup, const std::string& typed, WORD key) {
  person::Type(typed);
  person::Key(key);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(popup); })) << "the popup stayed open";
  Settle(150);
}

HMENU OpenPageMenu(HWND page, int x, int y) {
  person::RightPress(person::OnScreen(page, x, y));
  HWND shown = nullptr;
  const bool opened = WaitUntil([&] { return (shown = ShownMenuWindow()) != nullptr; });
  RECT menu{};
  if (opened) GetWindowRect(shown, &menu);
  // The pointer moves 30 pixels past the menu's right edge, at its vertical middle, before the
  // button is let go.
  if (opened) person::MoveTo({menu.right + 30, (menu.top + menu.bottom) / 2});
  // The release happens even when no menu came, so the right button is never left held down.
  person::RightRelease();
  if (!opened) return nullptr;
  Settle(100);
  return MenuOf(shown);
}

int NeedlePointsOn(const win_ui::Pixels& shown, page::Point pivot, page::Point end,
                   std::uint32_t colour, int neighbourhood) {
  int on = 0;
  // k runs from 4 to 16 of 16, giving 13 points from a quarter of the way out to the end. With
  // pivot (0,0) and end (32,0), the points run from x=8 to x=32.
  for (int k = 4; k <= 16; ++k) {
    const int x = pivot.x + static_cast<int>(std::lround((end.x - pivot.x) * k / 16.0));
    const int y = pivot.y + static_cast<int>(std::lround((end.y - pivot.y) * k / 16.0));
    bool found = false;
    // Both loops stop at the first matching pixel, so each point counts at most once.
    for (int dy = -neighbourhood; dy <= neighbourhood && !found; ++dy) {
      for (int dx = -neighbourhood; dx <= neighbourhood && !found; ++dx) {
        found = shown.At(x + dx, y + dy) == colour;
      }
    }
    on += found;
  }
  return on;
}

PageLeftovers LeftoversOf(IPageHandles* handles) {
  PageLeftovers left;
  UINT count = 0;
  // The first call passes a null buffer only to learn the count. The second call fills a vector of
  // that size.
  handles->GetObjectsMade(nullptr, 0, &count);
  std::vector<HGDIOBJ> objects(count);
  handles->GetObjectsMade(objects.data(), count, &count);
  left.objects = objects.size();
  // GetObjectType returns 0 for a handle that no longer names a GDI object.
  for (HGDIOBJ object : objects) left.liveObjects += GetObjectType(object) != 0;
  handles->GetChildrenMade(nullptr, 0, &count);
  std::vector<HWND> children(count);
  handles->GetChildrenMade(children.data(), count, &count);
  left.children = children.size();
  for (HWND child : children) left.liveChildren += IsWindow(child) != FALSE;
  return left;
}

std::vector<std::int16_t> SquareWave(int frames, std::int16_t amplitude) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // i/2 is the frame index, so both channels of frames 0–24 hold +amplitude and frames 25–49
    // hold −amplitude.
    samples[i] = (i / 2) % 50 < 25 ? amplitude : static_cast<std::int16_t>(-amplitude);
  }
  return samples;
}

}  // namespace velmora::wine_test
