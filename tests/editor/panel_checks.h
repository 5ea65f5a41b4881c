// What the whole-panel tests compare: a rectangle of the panel's surface
// against the same rectangle drawn apart, on a fresh copy of the background.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/bitmap_font.h"
#include "editor/drawing.h"
#include "editor/editor_surface.h"

namespace velmora::editor::testing {

inline bool SameRegion(const EditorSurface& a, const EditorSurface& b, const Rect& rect) {
  for (std::int32_t y = rect.top; y < rect.Bottom(); ++y)
    for (std::int32_t x = rect.left; x < rect.Right(); ++x)
      for (int c = 0; c < 3; ++c)
        if (a.Pixel(x, y)[c] != b.Pixel(x, y)[c]) return false;
  return true;
}

// The rectangle shows the text centred in it, over the background.
inline bool ShowsText(const EditorSurface& shown, const BitmapImage& background,
                      const BitmapFont& font, const Rect& rect, std::string_view text,
                      Colour colour) {
  EditorSurface expected(shown.Width(), shown.Height());
  RestoreFrom(expected, background, rect);
  DrawBitmapText(expected, font, text, {rect, 0, 0, kTextCentre | kTextMiddle}, colour);
  return SameRegion(shown, expected, rect);
}

// The rectangle shows frame `frame` of a strip of frames as wide as it.
inline bool ShowsFrame(const EditorSurface& shown, const BitmapImage& strip, const Rect& rect,
                       std::int32_t frame) {
  EditorSurface expected(shown.Width(), shown.Height());
  CopyImage(expected, strip, {frame * rect.width, 0, rect.width, rect.height, rect.left, rect.top});
  return SameRegion(shown, expected, rect);
}

}  // namespace velmora::editor::testing
