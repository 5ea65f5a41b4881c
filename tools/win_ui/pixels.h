// Pixels as a person sees them: a window's client area read back through
// GDI, a bitmap's pixels for comparison, and PNG files of either through the
// platform's imaging component (velmora-host's screenshots, the GUI tests'
// artefacts).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::win_ui {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB, top row first

  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)];
  }
  // The rectangle at (x, y) of another image equals this one's (at 0, 0).
  bool SameAs(const Pixels& other, int x, int y) const;
};

inline constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

// The client area as it is on the screen now.
Pixels CaptureClient(HWND window);
// What the screen shows in a rectangle (screen coordinates), other
// windows over it included.
Pixels CaptureScreen(const RECT& area);
// A bitmap's pixels as GDI draws them.
Pixels BitmapPixels(HBITMAP bitmap);
// Writes a PNG; false with nothing left behind when it cannot.
bool SavePng(const Pixels& pixels, const std::wstring& path);

}  // namespace velmora::win_ui
