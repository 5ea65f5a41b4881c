// A small true-colour picture for the command line's drawings: filled
// rectangles, lines, text in a built-in 5 x 7 font, and a PNG writer with
// uncompressed deflate blocks (no library needed; the pictures are small).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "page/geometry.h"

namespace velmora::cli {

class Image {
 public:
  Image(int width, int height, page::Colour fill);

  int Width() const { return width_; }
  int Height() const { return height_; }
  page::Colour At(int x, int y) const;
  // Outside the picture nothing is drawn.
  void Set(int x, int y, page::Colour colour);
  void Fill(int x, int y, int width, int height, page::Colour colour);
  // Every second pixel of a horizontal or vertical line.
  void DottedRow(int x0, int x1, int y, page::Colour colour);
  void DottedColumn(int x, int y0, int y1, page::Colour colour);
  // Text from its top-left corner, each font pixel a scale x scale square.
  // Characters the font lacks are left as gaps.
  void Text(int x, int y, std::string_view text, page::Colour colour, int scale);
  static int TextWidth(std::string_view text, int scale);

 private:
  int width_;
  int height_;
  std::vector<page::Colour> pixels_;
};

// Writes the picture as an 8-bit RGB PNG; false when the file cannot be written.
bool WritePng(const Image& image, const std::filesystem::path& path);

}  // namespace velmora::cli
