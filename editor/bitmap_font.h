// Bitmap fonts: all glyphs of a font side by side in one picture, in
// ascending character-code order, with a width and an x offset per code.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "bitmap_image.h"
#include "editor_surface.h"
#include "geometry.h"

namespace velmora::editor {

class BitmapFont {
 public:
  BitmapFont() = default;
  // The characters and their widths in the same order. Each offset is the
  // sum of the widths of every lower code, whatever the string's order. A
  // character listed twice keeps its last width.
  BitmapFont(std::shared_ptr<const BitmapImage> glyphs, std::string_view characters,
             std::span<const std::int32_t> widths);

  const BitmapImage* Glyphs() const { return glyphs_.get(); }
  std::int32_t Width(unsigned char c) const { return width_[c]; }
  std::int32_t Offset(unsigned char c) const { return offset_[c]; }
  std::int32_t LineHeight() const { return glyphs_ ? glyphs_->Height() : 0; }
  // The sum of all widths, which the glyph picture's width should equal.
  std::int32_t TotalWidth() const { return offset_[255] + width_[255]; }
  // The width of a text up to its first line break.
  std::int32_t LineWidth(std::string_view line) const;

 private:
  std::shared_ptr<const BitmapImage> glyphs_;
  std::array<std::int32_t, 256> width_{};
  std::array<std::int32_t, 256> offset_{};
};

// Placement of a text in its box.
enum TextFlags : std::uint32_t {
  kTextLeft = 0x1,     // lines start at the given x
  kTextCentre = 0x2,   // each line centred in the box's width
  kTextRight = 0x4,    // each line ends at the given x
  kTextMiddle = 0x10,  // the block centred in the box's height
  kTextBottom = 0x20,  // the block ends at the given y
};

struct TextPlacement {
  Rect box;
  std::int32_t x = 0;  // for left, right or no horizontal flag
  std::int32_t y = 0;  // for bottom or no vertical flag
  std::uint32_t flags = 0;
};

// Lines end at "\n"; each is as high as the font's picture. Glyphs left of
// the box are skipped; the first one that crosses its right edge is cut
// there and the rest of its line skipped; a block whose top lies above the
// box is not drawn.
void DrawBitmapText(EditorSurface& surface, const BitmapFont& font, std::string_view text,
                    const TextPlacement& placement, Colour colour);
// The same with each glyph's coverage scaled by opacity / 255.
void DrawBitmapText(EditorSurface& surface, const BitmapFont& font, std::string_view text,
                    const TextPlacement& placement, Colour colour, std::int32_t opacity);
// The width of the widest line.
std::int32_t TextWidth(const BitmapFont& font, std::string_view text);
// Where a text's first line would start (x) and its block's top (y).
struct TextOrigin {
  std::int32_t x;
  std::int32_t y;
};
TextOrigin PlaceText(const BitmapFont& font, std::string_view text, const TextPlacement& placement);

}  // namespace velmora::editor
