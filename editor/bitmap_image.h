// A picture from the plug-in's own bitmap resources: the bytes of a
// device-independent bitmap (a 12-byte core or 40-byte info header, the
// colour table, the rows), kept with its rows top-down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry.h"

namespace velmora::editor {

class BitmapImage {
 public:
  BitmapImage() = default;

  // Reads a bitmap resource. Only 8-bit and 24-bit uncompressed pictures
  // whose header, colour table and rows all lie inside the bytes load;
  // anything else leaves the image empty.
  static BitmapImage FromResource(std::span<const std::uint8_t> bytes);
  // The same from a .bmp file: a 14-byte file header, then the resource.
  static BitmapImage FromFile(std::span<const std::uint8_t> bytes);
  // An image made by the program itself (tests, generated parts), rows
  // top-down; an 8-bit one takes its colours from the table.
  static BitmapImage Make(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                          std::vector<std::uint8_t> pixels,
                          std::vector<std::array<std::uint8_t, 4>> colours = {});

  bool Empty() const { return pixels_.empty(); }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::int32_t BytesPerPixel() const { return bytesPerPixel_; }
  // ((bits * width + 31) / 32) * 4
  std::int32_t Stride() const { return stride_; }
  Rect Bounds() const { return {0, 0, width_, height_}; }

  const std::uint8_t* Row(std::int32_t y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * stride_;
  }
  const std::uint8_t* Pixel(std::int32_t x, std::int32_t y) const {
    return Row(y) + x * bytesPerPixel_;
  }
  // Entries blue, green, red, 0.
  const std::vector<std::array<std::uint8_t, 4>>& Colours() const { return colours_; }
  // The entry an 8-bit pixel names; black for an index past the table.
  const std::array<std::uint8_t, 4>& ColourOf(std::uint8_t index) const;

 private:
  // rowsOffset: where the rows begin in bytes, or 0 for right after the table.
  static BitmapImage Parse(std::span<const std::uint8_t> bytes, std::size_t rowsOffset);

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t bytesPerPixel_ = 0;
  std::int32_t stride_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::array<std::uint8_t, 4>> colours_;
};

}  // namespace velmora::editor
