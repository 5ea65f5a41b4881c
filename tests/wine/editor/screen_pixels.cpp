/*
 * Counts the pixels where a screen capture differs from an editor surface. Each surface pixel's
 * three bytes are packed with p[2] highest, so the bytes 0x10, 0x20, 0x30 give 0x302010; any
 * fourth byte is not used.
 */
#include "screen_pixels.h"

namespace velmora::wine_test {


int DifferingPixels(const Pixels& shown, const editor::EditorSurface& surface,
                    const editor::Rect& rect) {
  int differing = 0;
  for (int y = rect.top; y < rect.Bottom(); ++y)
    for (int x = rect.left; x < rect.Right(); ++x) {
      const std::uint8_t* p = surface.Pixel(x, y);
      const std::uint32_t expected =
          static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
      if (shown.At(x, y) != expected) ++differing;
    }
  return differing;
}


}  // namespace velmora::wine_test
