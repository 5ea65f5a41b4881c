// The drawing primitives on the editor's surface. Each keeps the integer
// arithmetic of the blend it names, so a pixel's result is exact. Parts of a
// rectangle outside the surface or the source picture are left out.
#pragma once

#include <cstdint>

#include "bitmap_image.h"
#include "editor_surface.h"
#include "geometry.h"

namespace velmora::editor {

// Where a rectangle of a picture goes: width x height from (sourceX,
// sourceY) of the picture to (x, y) of the surface.
struct CopyArea {
  std::int32_t sourceX = 0;
  std::int32_t sourceY = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Opacity 255 writes the colour, 0 draws nothing, and between the two each
// byte becomes (e * colour + (256 - e) * old) / 256 with e = opacity + 1.
void FillRect(EditorSurface& surface, const Rect& rect, Colour colour);
// A one-pixel line from (x0, y0) to (x1, y1), both ends drawn, each pixel
// written as FillRect writes it.
void DrawLine(EditorSurface& surface, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1, Colour colour);
// Opaque: an 8-bit picture's pixels through its colour table, a 24-bit
// picture's as they are.
void CopyImage(EditorSurface& surface, const BitmapImage& image, const CopyArea& area);
// The picture's grey level is its coverage l of colour c: an 8-bit pixel
// gives l = blue of its table entry + 1 and puts c2, c1, c0 into blue, green,
// red as (c * l + old * (256 - l)) / 256; a 24-bit pixel gives l = its green
// byte and puts c0, c1, c2 into blue, green, red. The colour's own opacity
// is not used.
void TintImage(EditorSurface& surface, const BitmapImage& image, const CopyArea& area,
               Colour colour);
// As TintImage with the coverage scaled by opacity / 255 (truncated).
void TintImage(EditorSurface& surface, const BitmapImage& image, const CopyArea& area,
               Colour colour, std::int32_t opacity);
// The picture's own colours blended in with the coverage of an 8-bit mask of
// the same size (blue of its table entry + 1), for shapes with soft edges.
void MaskedCopy(EditorSurface& surface, const BitmapImage& image, const BitmapImage& mask,
                const CopyArea& area);
// The whole of a picture's rectangle at the same place of the surface (a
// panel background restored under a moving part).
void RestoreFrom(EditorSurface& surface, const BitmapImage& image, const Rect& rect);

}  // namespace velmora::editor
