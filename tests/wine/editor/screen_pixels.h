// A window's pixels as they are on the screen, read back through GDI, and
// their comparison with an editor surface.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_surface.h"
#include "editor/geometry.h"

namespace velmora::wine_test {

struct ScreenPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB, top row first

  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)];
  }
};

ScreenPixels CaptureClientArea(HWND window);
// How many pixels of rect differ between the screen and the surface (both
// at the same coordinates).
int DifferingPixels(const ScreenPixels& shown, const editor::EditorSurface& surface,
                    const editor::Rect& rect);
// A 24-bit BMP file of the pixels; false when it cannot be written.
bool SaveBmp(const ScreenPixels& pixels, const std::string& path);

}  // namespace velmora::wine_test
