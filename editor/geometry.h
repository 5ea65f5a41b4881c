// Colours and rectangles of the editor's off-screen picture.
#pragma once

#include <cstdint>

namespace velmora::editor {

// Three colour bytes and an opacity (255 opaque, 0 invisible). A fill puts
// c0, c1, c2 into a pixel's blue, green and red bytes; a tinted copy of an
// 8-bit picture puts them the other way round (c0 red, c2 blue).
struct Colour {
  std::uint8_t c0 = 0;
  std::uint8_t c1 = 0;
  std::uint8_t c2 = 0;
  std::uint8_t opacity = 255;

  friend bool operator==(const Colour&, const Colour&) = default;
};

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  std::int32_t Right() const { return left + width; }
  std::int32_t Bottom() const { return top + height; }
  bool Empty() const { return width <= 0 || height <= 0; }

  // Grows the rectangle by a on the left and right and by b above and below.
  Rect Inflated(std::int32_t a, std::int32_t b) const {
    return {left - a, top - b, width + 2 * a, height + 2 * b};
  }
  // Both edges count as inside.
  bool Contains(std::int32_t x, std::int32_t y) const {
    return left <= x && x <= left + width && top <= y && y <= top + height;
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rectangle holding both; an empty one adds nothing.
Rect Union(const Rect& a, const Rect& b);
// The overlap of two rectangles; empty (width or height 0) when apart.
Rect Intersection(const Rect& a, const Rect& b);
// A round control's hit test: the point lies no farther from the
// rectangle's centre (whole pixels) than (width + height) / 4.
bool InsideRound(const Rect& rect, std::int32_t x, std::int32_t y);

}  // namespace velmora::editor
