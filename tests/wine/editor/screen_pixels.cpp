#include "screen_pixels.h"

#include <cstdio>

namespace velmora::wine_test {

ScreenPixels CaptureClientArea(HWND window) {
  ScreenPixels pixels;
  RECT client{};
  if (!GetClientRect(window, &client)) return pixels;
  const int width = client.right;
  const int height = client.bottom;
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    pixels.width = width;
    pixels.height = height;
    const auto* source = static_cast<const std::uint32_t*>(bits);
    pixels.rgb.assign(source, source + static_cast<std::size_t>(width) * height);
    for (std::uint32_t& p : pixels.rgb) p &= 0x00FFFFFFu;
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return pixels;
}

int DifferingPixels(const ScreenPixels& shown, const editor::EditorSurface& surface,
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

bool SaveBmp(const ScreenPixels& pixels, const std::string& path) {
  const int stride = (pixels.width * 3 + 3) / 4 * 4;
  const DWORD imageSize = static_cast<DWORD>(stride * pixels.height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + imageSize;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = pixels.width;
  header.biHeight = pixels.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biSizeImage = imageSize;
  std::vector<std::uint8_t> rows(imageSize);
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint32_t p = pixels.At(x, pixels.height - 1 - y);
      std::uint8_t* out = &rows[static_cast<std::size_t>(y * stride + x * 3)];
      out[0] = static_cast<std::uint8_t>(p);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p >> 16);
    }
  const std::string partial = path + ".partial";
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 &&
            std::fwrite(&header, sizeof header, 1, out) == 1 &&
            std::fwrite(rows.data(), 1, rows.size(), out) == rows.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok || !MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace velmora::wine_test
