// Plain page geometry: points and rectangles in page pixels, with the
// platform's convention that a rectangle holds its left and top edges but
// not its right and bottom ones.
#pragma once

namespace velmora::page {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Contains(Point p) const { return p.x >= x && p.x < Right() && p.y >= y && p.y < Bottom(); }
  // For click areas that also take their right and bottom edges.
  bool ContainsWithEdges(Point p) const {
    return p.x >= x && p.x <= Right() && p.y >= y && p.y <= Bottom();
  }
  // For round click areas: no farther from the centre (in whole pixels)
  // than (width + height) / 4.
  bool InsideRound(Point p) const {
    const long long dx = p.x - (x + width / 2);
    const long long dy = p.y - (y + height / 2);
    const long long reach = static_cast<long long>(width) + height;
    return 16 * (dx * dx + dy * dy) <= reach * reach;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Colour {
  unsigned char red = 0;
  unsigned char green = 0;
  unsigned char blue = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

}  // namespace velmora::page
