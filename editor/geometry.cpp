/*
 * Rectangle union, overlap and a round hit test, all in whole pixels.
 */
#include "geometry.h"

#include <algorithm>

namespace velmora::editor {

Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const std::int32_t left = std::min(a.left, b.left);
  const std::int32_t top = std::min(a.top, b.top);
  // Example: {0,0,10,10} and {5,20,10,5} give right 15 and bottom 25, so {0,0,15,25}.
  return {left, top, std::max(a.Right(), b.Right()) - left, std::max(a.Bottom(), b.Bottom()) - top};
}

Rect Intersection(const Rect& a, const Rect& b) {
  const std::int32_t left = std::max(a.left, b.left);
  const std::int32_t top = std::max(a.top, b.top);
  const std::int32_t right = std::min(a.Right(), b.Right());
  const std::int32_t bottom = std::min(a.Bottom(), b.Bottom());
  // Rectangles that do not overlap keep the overlap's corner but get no size.
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

bool InsideRound(const Rect& rect, std::int32_t x, std::int32_t y) {
  const std::int64_t dx = x - (rect.left + rect.width / 2);
  const std::int64_t dy = y - (rect.top + rect.height / 2);
  // Compared in whole units: 16 d^2 <= (width + height)^2.
  const std::int64_t reach = static_cast<std::int64_t>(rect.width) + rect.height;
  // A 40 by 40 rectangle has reach 80. A point 20 pixels right of the centre gives 16 * 400 = 6400
  // = 80 * 80, which lies on the edge and counts as inside. The squares are taken in 64 bits.
  return 16 * (dx * dx + dy * dy) <= reach * reach;
}

}  // namespace velmora::editor
