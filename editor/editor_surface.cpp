/*
 * Sizes a top-down pixel buffer and fills in its bitmap header. Rejected sizes leave a header with
 * zero dimensions and no pixels.
 */
#include "editor_surface.h"

namespace velmora::editor {

std::int32_t EditorSurface::StrideFor(std::int32_t width, std::int32_t bitsPerPixel) {
  if (width <= 0 || bitsPerPixel <= 0) return 0;
  // ceil(bits / 8 * width / 4) * 4, in whole bits so no fraction is lost.
  const std::int64_t bits = static_cast<std::int64_t>(bitsPerPixel) * width;
  // Example: width 3 at 24 bits is 72 bits, and (72 + 31) / 32 = 3 words, so 12 bytes: the 9 pixel
  // bytes padded by 3.
  return static_cast<std::int32_t>((bits + 31) / 32 * 4);
}

EditorSurface::EditorSurface(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel) {
  const bool usable = width > 0 && height > 0 && (bitsPerPixel == 24 || bitsPerPixel == 32) &&
                      width <= 16384 && height <= 16384;
  // Set before the check, so even a surface without pixels reports 24 or 32 bits.
  header_.bitCount = static_cast<std::uint16_t>(bitsPerPixel == 32 ? 32 : 24);
  if (!usable) return;
  width_ = width;
  height_ = height;
  stride_ = StrideFor(width, header_.bitCount);
  header_.width = width;
  header_.height = -height;
  header_.sizeImage = static_cast<std::uint32_t>(stride_) * static_cast<std::uint32_t>(height);
  pixels_.assign(header_.sizeImage, 0);
}

}  // namespace velmora::editor
