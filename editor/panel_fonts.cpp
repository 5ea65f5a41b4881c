/*
 * Defines the pixel widths of each panel font's characters and binds them to their character
 * lists, for building bitmap fonts from each panel's glyph artwork. The definitions view static
 * arrays and string literals, so their spans and views stay valid for the whole program.
 */
#include "panel_fonts.h"

namespace velmora::editor {

namespace {

// One width per character of "+-.0123456789k", fourteen in all, summing to 65, the bitmap width
// given below.
constexpr std::int32_t kLedWidths[] = {5, 3, 3, 5, 5, 5, 4, 5, 5, 5, 5, 4, 5, 6};

constexpr std::int32_t kLabelWidths[] = {
    // space ! " & ' ( ) * , + - . / 0 1 2
    6, 3, 4, 7, 3, 3, 4, 4, 3, 7, 4, 2, 3, 7, 5, 7,
    // 3 to 9, : ?
    6, 6, 6, 6, 6, 6, 6, 3, 6,
    // A to Z
    8, 7, 8, 9, 7, 7, 9, 7, 3, 6, 7, 7, 9, 7, 9, 7, 9, 8, 7, 7, 8, 7, 10, 7, 8, 7,
    // a to z
    6, 6, 6, 6, 6, 3, 6, 6, 2, 3, 5, 3, 9, 6, 6, 6, 6, 4, 6, 3, 6, 5, 8, 6, 5, 5};

// Seventeen widths for "+-.0123456789kInf", summing to 84.
constexpr std::int32_t kOrvaneLedWidths[] = {5, 3, 2, 6, 5, 6, 6, 6, 6, 5, 6, 6, 6, 6, 2, 5, 3};

// Eighteen widths for "/0123456789emnorst", summing to 101.
constexpr std::int32_t kOrvaneStatusWidths[] = {4, 6, 4, 6, 5, 6, 6, 6, 5,
                                                6, 6, 4, 8, 6, 6, 6, 6, 5};

}  // namespace

const FontDefinition kLedFont{"+-.0123456789k", kLedWidths, 65, 7};
const FontDefinition kLabelFont{
    " !\"&'()*,+-./0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", kLabelWidths,
    457, 11};
const FontDefinition kOrvaneLedFont{"+-.0123456789kInf", kOrvaneLedWidths, 84, 6};
const FontDefinition kOrvaneStatusFont{"/0123456789emnorst", kOrvaneStatusWidths, 101, 10};

BitmapFont MakeFont(const FontDefinition& definition, std::shared_ptr<const BitmapImage> glyphs) {
  // Only the characters and widths reach the font; the bitmap sizes are not passed.
  return BitmapFont(std::move(glyphs), definition.characters, definition.widths);
}

}  // namespace velmora::editor
