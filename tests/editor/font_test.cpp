// Bitmap fonts: glyph offsets in character-code order, the panels' font
// tables, and text placement, clipping and line breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/bitmap_font.h"
#include "editor/panel_fonts.h"
#include "editor_test_support.h"

namespace velmora::editor {
namespace {

// "ab": widths 2 and 3, two rows high, every glyph pixel fully covered.
BitmapFont TinyFont() {
  static const std::int32_t widths[] = {2, 3};
  return BitmapFont(testing::GreyPicture(5, 2, std::vector<std::uint8_t>(10, 255)), "ab", widths);
}

constexpr Colour kRed{0, 0, 200, 255};  // into blue for an 8-bit glyph

// Which columns of a row the text coloured.
std::string Row(const EditorSurface& s, std::int32_t y) {
  std::string row;
  for (std::int32_t x = 0; x < s.Width(); ++x) row += s.Pixel(x, y)[0] == 200 ? '#' : '.';
  return row;
}

std::string Drawn(std::string_view text, TextPlacement placement, std::int32_t y = -1) {
  EditorSurface s(11, 6);
  DrawBitmapText(s, TinyFont(), text, placement, kRed);
  if (y >= 0) return Row(s, y);
  std::string all;
  for (std::int32_t row = 0; row < s.Height(); ++row) all += Row(s, row) + "\n";
  return all;
}

TEST(BitmapFont, OffsetsFollowCharacterCodesNotTheDefiningString) {
  static const std::int32_t widths[] = {4, 1, 2};
  const BitmapFont font(nullptr, "ca,", widths);
  EXPECT_EQ(font.Offset(','), 0);
  EXPECT_EQ(font.Offset('a'), 2);
  EXPECT_EQ(font.Offset('c'), 3);
  EXPECT_EQ(font.Width('b'), 0);
  EXPECT_EQ(font.TotalWidth(), 7);
  EXPECT_EQ(font.LineWidth("cab\nccc"), 5);
}

TEST(BitmapFont, PanelFontsFillTheirBitmapsExactly) {
  for (const FontDefinition* definition :
       {&kLedFont, &kLabelFont, &kOrvaneLedFont, &kOrvaneStatusFont}) {
    ASSERT_EQ(definition->characters.size(), definition->widths.size());
    EXPECT_EQ(MakeFont(*definition, nullptr).TotalWidth(), definition->bitmapWidth)
        << definition->characters;
  }
  EXPECT_EQ(kLabelFont.characters.size(), 77u);

  // In the label font "," is listed before "+", but "+" has the lower code.
  const BitmapFont label = MakeFont(kLabelFont, nullptr);
  EXPECT_EQ(label.Offset('+'), 34);
  EXPECT_EQ(label.Width('+'), 7);
  EXPECT_EQ(label.Offset(','), 41);
  EXPECT_EQ(label.Offset('-'), 44);
  EXPECT_EQ(label.Offset('z'), 452);

  const BitmapFont led = MakeFont(kLedFont, nullptr);
  EXPECT_EQ(led.Offset('+'), 0);
  EXPECT_EQ(led.Offset('-'), 5);
  EXPECT_EQ(led.Offset('0'), 11);
  EXPECT_EQ(led.Offset('k'), 59);
  EXPECT_EQ(led.LineWidth("-12"), 3 + 5 + 5);
}

TEST(TextDrawing, HorizontalPlacement) {
  const Rect box{0, 0, 11, 6};
  EXPECT_EQ(Drawn("ab", {box, 0, 0, kTextCentre}, 0), "...#####...");
  EXPECT_EQ(Drawn("ab", {box, 10, 0, kTextRight}, 1), ".....#####.");
  EXPECT_EQ(Drawn("ab", {box, 1, 0, kTextLeft}, 0), ".#####.....");
  EXPECT_EQ(Drawn("ab", {box, 4, 0, 0}, 0), "....#####..");
  EXPECT_EQ(Drawn("xa?b", {box, 0, 0, 0}, 0), "#####......");  // unknown characters take no room
}

TEST(TextDrawing, VerticalPlacementAndLines) {
  const Rect box{0, 0, 11, 6};
  EXPECT_EQ(Drawn("ab", {box, 0, 0, kTextMiddle}),
            "...........\n...........\n#####......\n#####......\n...........\n...........\n");
  EXPECT_EQ(Drawn("ab", {box, 0, 6, kTextBottom}, 4), "#####......");
  EXPECT_EQ(Drawn("ab\na", {box, 0, 1, kTextCentre}),
            "...........\n...#####...\n...#####...\n....##.....\n....##.....\n...........\n");
  // A block whose top would lie above the box is not drawn at all.
  std::string dark;
  for (int row = 0; row < 6; ++row) dark += "...........\n";
  EXPECT_EQ(Drawn("a\na\na\na", {box, 0, 0, kTextMiddle}), dark);
  EXPECT_EQ(Drawn("ab", {{0, 2, 11, 4}, 0, 1, 0}), dark);
}

TEST(TextDrawing, GlyphsOutsideTheBoxAreSkippedOrCut) {
  // 'a' would start left of the box: skipped; 'b' is drawn where it lies.
  EXPECT_EQ(Drawn("ab", {{2, 0, 9, 6}, 0, 0, 0}, 0), "..###......");
  // 'b' crosses the right edge: cut there, and the rest of the line goes.
  EXPECT_EQ(Drawn("aba\naa", {{0, 0, 4, 6}, 0, 0, 0}, 0), "####.......");
  EXPECT_EQ(Drawn("aba\naa", {{0, 0, 4, 6}, 0, 0, 0}, 2), "####.......");
}

}  // namespace
}  // namespace velmora::editor
