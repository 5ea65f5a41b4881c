/*
 * Implements the drawing primitives with one integer blend, in which a coverage l of 0..256 mixes
 * a new byte into the old one. Fills and lines go pixel by pixel through PutPixel, which ignores
 * points off the surface. The picture operations share ForEachPixel, which clips the copy area
 * first and then hands each pair of source and target pixels, with the source coordinates, to a
 * per-pixel step. Those steps differ only in where they take the colour and its coverage from.
 */
#include "drawing.h"

#include <algorithm>
#include <cstdlib>

namespace velmora::editor {

namespace {

// (c * l + old * (256 - l)) / 256 for a coverage l of 0..256.
inline std::uint8_t Blend(std::uint8_t old, std::uint8_t c, std::int32_t l) {
  // Example: old 0, c 255 and l 128 give 32640 / 256 = 127; l = 256 returns c exactly and l = 0
  // returns old.
  return static_cast<std::uint8_t>((c * l + old * (256 - l)) / 256);
}

// Drops the parts of an area that lie outside the picture or the surface.
bool Clip(CopyArea& area, std::int32_t imageWidth, std::int32_t imageHeight,
          const EditorSurface& surface) {
  // Moves source and target forward together past whatever lies left of or above either origin.
  // Example: sourceX -3, x 5, width 10 become sourceX 0, x 8, width 7.
  auto trim = [](std::int32_t& source, std::int32_t& target, std::int32_t& size) {
    const std::int32_t before = std::max({0, -source, -target});
    source += before;
    target += before;
    size -= before;
  };
  trim(area.sourceX, area.x, area.width);
  trim(area.sourceY, area.y, area.height);
  // The far edge is cut at whichever of the picture and the surface ends first; a size of zero or
  // less means there is nothing to draw.
  area.width = std::min({area.width, imageWidth - area.sourceX, surface.Width() - area.x});
  area.height = std::min({area.height, imageHeight - area.sourceY, surface.Height() - area.y});
  return area.width > 0 && area.height > 0 && surface.HasPixels();
}

void PutPixel(EditorSurface& surface, std::int32_t x, std::int32_t y, Colour colour) {
  if (x < 0 || y < 0 || x >= surface.Width() || y >= surface.Height()) return;
  std::uint8_t* p = surface.Pixel(x, y);
  if (colour.opacity == 255) {
    p[0] = colour.c0;
    p[1] = colour.c1;
    p[2] = colour.c2;
    return;
  }
  // Opacity 0 would give e = 1 and still move the byte slightly, which is why FillRect and
  // DrawLine return before reaching here.
  const std::int32_t e = colour.opacity + 1;
  p[0] = Blend(p[0], colour.c0, e);
  p[1] = Blend(p[1], colour.c1, e);
  p[2] = Blend(p[2], colour.c2, e);
}

// The coverage of one source pixel: an 8-bit picture's is the blue byte of
// its colour plus one (1..256), a 24-bit picture's its green byte (0..255).
inline std::int32_t Coverage(const BitmapImage& image, const std::uint8_t* source) {
  if (image.BytesPerPixel() == 1) return image.ColourOf(source[0])[0] + 1;
  return source[1];
}

template <typename PerPixel>
void ForEachPixel(EditorSurface& surface, const BitmapImage& image, CopyArea area,
                  PerPixel&& perPixel) {
  // The area is taken by value, so Clip trims this copy and leaves the caller's untouched.
  if (image.Empty() || !Clip(area, image.Width(), image.Height(), surface)) return;
  for (std::int32_t row = 0; row < area.height; ++row) {
    const std::uint8_t* source = image.Pixel(area.sourceX, area.sourceY + row);
    std::uint8_t* target = surface.Pixel(area.x, area.y + row);
    for (std::int32_t column = 0; column < area.width; ++column) {
      // The source coordinates let a step read a second picture at the same place, as MaskedCopy
      // does with its mask.
      perPixel(source, target, area.sourceX + column, area.sourceY + row);
      source += image.BytesPerPixel();
      target += surface.BytesPerPixel();
    }
  }
}

}  // namespace

void FillRect(EditorSurface& surface, const Rect& rect, Colour colour) {
  if (colour.opacity == 0 || !surface.HasPixels()) return;
  // The intersection bounds the loops, so PutPixel's own bounds check never rejects a point here.
  const Rect area = Intersection(rect, surface.Bounds());
  for (std::int32_t y = area.top; y < area.Bottom(); ++y)
    for (std::int32_t x = area.left; x < area.Right(); ++x) PutPixel(surface, x, y, colour);
}

void DrawLine(EditorSurface& surface, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1, Colour colour) {
  if (colour.opacity == 0 || !surface.HasPixels()) return;
  // A Bresenham walk for every direction: error holds dx + dy with dy negative, and each step
  // moves in x, in y or in both. Example: (0,0) to (3,1) draws (0,0), (1,0), (2,1), (3,1).
  const std::int32_t dx = std::abs(x1 - x0);
  const std::int32_t dy = -std::abs(y1 - y0);
  const std::int32_t stepX = x0 < x1 ? 1 : -1;
  const std::int32_t stepY = y0 < y1 ? 1 : -1;
  std::int32_t error = dx + dy;
  for (;;) {
    PutPixel(surface, x0, y0, colour);
    // The pixel is drawn before this test, so both ends are drawn and coinciding ends give one
    // pixel.
    if (x0 == x1 && y0 == y1) break;
    const std::int32_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y0 += stepY;
    }
  }
}

void CopyImage(EditorSurface& surface, const BitmapImage& image, const CopyArea& area) {
  if (image.BytesPerPixel() == 1) {
    ForEachPixel(surface, image, area,
                 [&](const std::uint8_t* s, std::uint8_t* t, std::int32_t, std::int32_t) {
                   // An index past the colour table comes out black.
                   const auto& entry = image.ColourOf(s[0]);
                   t[0] = entry[0];
                   t[1] = entry[1];
                   t[2] = entry[2];
                 });
    return;
  }
  ForEachPixel(surface, image, area,
               [](const std::uint8_t* s, std::uint8_t* t, std::int32_t, std::int32_t) {
                 t[0] = s[0];
                 t[1] = s[1];
                 t[2] = s[2];
               });
}

void TintImage(EditorSurface& surface, const BitmapImage& image, const CopyArea& area,
               Colour colour) {
  TintImage(surface, image, area, colour, 255);
}

void TintImage(EditorSurface& surface, const BitmapImage& image, const CopyArea& area,
               Colour colour, std::int32_t opacity) {
  const std::int32_t o = std::clamp(opacity, 0, 255);
  // An 8-bit font picture takes the colour bytes in the opposite order.
  const bool swapped = image.BytesPerPixel() == 1;
  const std::uint8_t blue = swapped ? colour.c2 : colour.c0;
  const std::uint8_t red = swapped ? colour.c0 : colour.c2;
  ForEachPixel(surface, image, area,
               [&](const std::uint8_t* s, std::uint8_t* t, std::int32_t, std::int32_t) {
                 // trunc(o / 255 * coverage), kept in integers so it is exact.
                 const std::int32_t l =
                     o == 255 ? Coverage(image, s) : o * Coverage(image, s) / 255;
                 // Example with o = 128 and an 8-bit coverage of 256: 128 * 256 / 255 truncates to
                 // 128, so the colour lands about half way.
                 t[0] = Blend(t[0], blue, l);
                 t[1] = Blend(t[1], colour.c1, l);
                 t[2] = Blend(t[2], red, l);
               });
}

void MaskedCopy(EditorSurface& surface, const BitmapImage& image, const BitmapImage& mask,
                const CopyArea& area) {
  // The mask is read at the picture's own source coordinates, so a mask that is not 8-bit or
  // differs in size draws nothing.
  if (mask.BytesPerPixel() != 1 || mask.Width() != image.Width() || mask.Height() != image.Height())
    return;
  const bool indexed = image.BytesPerPixel() == 1;
  ForEachPixel(surface, image, area,
               [&](const std::uint8_t* s, std::uint8_t* t, std::int32_t x, std::int32_t y) {
                 // Coverage runs 1..256, so a mask entry with blue 255 copies the picture's colour
                 // exactly.
                 const std::int32_t l = mask.ColourOf(*mask.Pixel(x, y))[0] + 1;
                 // An indexed picture's colour comes from its table entry, whose first three bytes
                 // are in the same blue, green, red order as a 24-bit pixel.
                 const std::uint8_t* colour = indexed ? image.ColourOf(s[0]).data() : s;
                 t[0] = Blend(t[0], colour[0], l);
                 t[1] = Blend(t[1], colour[1], l);
                 t[2] = Blend(t[2], colour[2], l);
               });
}

void RestoreFrom(EditorSurface& surface, const BitmapImage& image, const Rect& rect) {
  // Source and target share the rectangle's corner, so the picture must be laid out in the
  // surface's coordinates.
  CopyImage(surface, image, {rect.left, rect.top, rect.width, rect.height, rect.left, rect.top});
}

}  // namespace velmora::editor
