/*
 * Measures, places and draws text with a BitmapFont, a strip of glyphs indexed by per-code width
 * and offset tables that the constructor builds. LineStart and BlockTop turn a TextPlacement into
 * each line's x and the block's y; TextWidth, PlaceText and DrawBitmapText all rely on them, so
 * measuring and drawing agree. Drawing tints each glyph's columns of the strip onto the surface,
 * line by line.
 */
#include "bitmap_font.h"

#include <algorithm>

#include "drawing.h"

namespace velmora::editor {

BitmapFont::BitmapFont(std::shared_ptr<const BitmapImage> glyphs, std::string_view characters,
                       std::span<const std::int32_t> widths)
    : glyphs_(std::move(glyphs)) {
  // Entries beyond the shorter of the two lists are ignored, and negative widths become 0.
  const std::size_t count = std::min(characters.size(), widths.size());
  for (std::size_t i = 0; i < count; ++i)
    width_[static_cast<unsigned char>(characters[i])] = std::max(0, widths[i]);
  // Running sums in code order: with widths 5 for 'A' and 7 for 'B' and none lower, 'A' gets
  // offset 0 and 'B' offset 5.
  std::int32_t offset = 0;
  for (std::size_t c = 0; c < 256; ++c) {
    offset_[c] = offset;
    offset += width_[c];
  }
}

std::int32_t BitmapFont::LineWidth(std::string_view line) const {
  std::int32_t width = 0;
  for (const char c : line) {
    if (c == '\n') break;
    width += width_[static_cast<unsigned char>(c)];
  }
  return width;
}

namespace {

std::int32_t LineCount(std::string_view text) {
  return 1 + static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n'));
}

std::int32_t LineStart(const BitmapFont& font, std::string_view line,
                       const TextPlacement& placement) {
  const std::int32_t width = font.LineWidth(line);
  if (placement.flags & kTextCentre) return placement.box.left + (placement.box.width - width) / 2;
  if (placement.flags & kTextRight) return placement.x - width;
  return placement.x;
}

std::int32_t BlockTop(const BitmapFont& font, std::string_view text,
                      const TextPlacement& placement) {
  const std::int32_t height = LineCount(text) * font.LineHeight();
  if (placement.flags & kTextMiddle) return placement.box.top + (placement.box.height - height) / 2;
  if (placement.flags & kTextBottom) return placement.y - height;
  return placement.y;
}

}  // namespace

std::int32_t TextWidth(const BitmapFont& font, std::string_view text) {
  std::int32_t widest = 0;
  // Each line is measured from its own start, since LineWidth stops at the next break.
  for (std::size_t start = 0;;) {
    widest = std::max(widest, font.LineWidth(text.substr(start)));
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return widest;
    start = end + 1;
  }
}

TextOrigin PlaceText(const BitmapFont& font, std::string_view text,
                     const TextPlacement& placement) {
  return {LineStart(font, text, placement), BlockTop(font, text, placement)};
}

void DrawBitmapText(EditorSurface& surface, const BitmapFont& font, std::string_view text,
                    const TextPlacement& placement, Colour colour) {
  DrawBitmapText(surface, font, text, placement, colour, 255);
}

void DrawBitmapText(EditorSurface& surface, const BitmapFont& font, std::string_view text,
                    const TextPlacement& placement, Colour colour, std::int32_t opacity) {
  const BitmapImage* glyphs = font.Glyphs();
  if (glyphs == nullptr || glyphs->Empty()) return;
  std::int32_t top = BlockTop(font, text, placement);
  // A block that would start above the box is dropped whole, not clipped.
  if (top < placement.box.top) return;
  const std::int32_t boxRight = placement.box.Right();
  // Because of <=, a trailing newline still gives an empty last line; the loop ends through the
  // find below.
  for (std::size_t start = 0; start <= text.size();) {
    const std::string_view line = text.substr(start);
    std::int32_t x = LineStart(font, line, placement);
    for (const char ch : line) {
      if (ch == '\n') break;
      const auto c = static_cast<unsigned char>(ch);
      const std::int32_t width = font.Width(c);
      // Zero-width codes have no glyph and do not move x.
      if (width == 0) continue;
      // A glyph starting left of the box is skipped whole but still advances x.
      if (x >= placement.box.left) {
        // Clipped at the box's right edge: with the edge at 100, a glyph 8 wide at x = 95 shows 5
        // columns.
        const std::int32_t visible = std::min(width, boxRight - x);
        if (visible > 0) {
          TintImage(surface, *glyphs, {font.Offset(c), 0, visible, font.LineHeight(), x, top},
                    colour, opacity);
        }
        if (visible < width) break;  // cut at the right edge; the rest is hidden
      }
      x += width;
    }
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    start = end + 1;
    top += font.LineHeight();
  }
}

}  // namespace velmora::editor
