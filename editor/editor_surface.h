// The editor's off-screen picture: a top-down device-independent bitmap whose
// header has exactly the layout the platform's DIB calls take, so the window
// side can hand both to the display unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry.h"

namespace velmora::editor {

// Laid out as the platform's 40-byte bitmap information header.
struct SurfaceHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: the first row is the top one
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
};
static_assert(sizeof(SurfaceHeader) == 40);

class EditorSurface {
 public:
  // Rows are padded to four bytes: ceil(bits / 8 * width / 4) * 4.
  static std::int32_t StrideFor(std::int32_t width, std::int32_t bitsPerPixel);

  // All pixels zero. A width or height that is not positive, or a depth
  // other than 24 or 32 bits, gives a surface without pixels.
  EditorSurface(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel = 24);

  const SurfaceHeader& Header() const { return header_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::int32_t Stride() const { return stride_; }
  std::int32_t BytesPerPixel() const { return header_.bitCount / 8; }
  Rect Bounds() const { return {0, 0, width_, height_}; }
  bool HasPixels() const { return !pixels_.empty(); }

  std::uint8_t* Row(std::int32_t y) {
    return pixels_.data() + static_cast<std::size_t>(y) * stride_;
  }
  const std::uint8_t* Row(std::int32_t y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * stride_;
  }
  // The pixel's bytes, blue first.
  std::uint8_t* Pixel(std::int32_t x, std::int32_t y) { return Row(y) + x * BytesPerPixel(); }
  const std::uint8_t* Pixel(std::int32_t x, std::int32_t y) const {
    return Row(y) + x * BytesPerPixel();
  }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

  // The palette the window side builds for 8-bit displays (an opaque
  // platform handle; 0 until first needed). The surface only carries it.
  std::uintptr_t Palette() const { return palette_; }
  void SetPalette(std::uintptr_t palette) { palette_ = palette; }

 private:
  SurfaceHeader header_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t stride_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::uintptr_t palette_ = 0;
};

}  // namespace velmora::editor
