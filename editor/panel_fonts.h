// The compressor panels' fonts: the characters each font holds and their
// widths in pixels, in the order of the characters. The glyph pictures come
// with each panel's artwork and are exactly as wide as the widths' sum.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "bitmap_font.h"

namespace velmora::editor {

struct FontDefinition {
  std::string_view characters;
  std::span<const std::int32_t> widths;
  std::int32_t bitmapWidth;
  std::int32_t bitmapHeight;
};

// The LED read-outs of both panels.
extern const FontDefinition kLedFont;
// The 77-character font for the panels' other texts.
extern const FontDefinition kLabelFont;
// Orvane's read-outs, with "Inf" for a silent level.
extern const FontDefinition kOrvaneLedFont;
// Orvane's channel-mode and sample-rate displays.
extern const FontDefinition kOrvaneStatusFont;

BitmapFont MakeFont(const FontDefinition& definition, std::shared_ptr<const BitmapImage> glyphs);

}  // namespace velmora::editor
