// The surface, pictures from resource bytes, rectangles and the drawing
// primitives, each checked on a few pixels against its integer arithmetic.
#include "editor/drawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "editor/bitmap_image.h"
#include "editor/editor_surface.h"
#include "editor/geometry.h"
#include "editor_test_support.h"

namespace velmora::editor {
namespace {

using testing::GreyPicture;
using testing::PixelAt;
using Bgr = std::array<std::uint8_t, 3>;

// Appends v as four bytes, low byte first, as the bitmap headers store their 32-bit fields; 40
// becomes 40, 0, 0, 0.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Appends only the low 16 bits of v, low byte first; any higher bits are dropped.
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Lays out the 40-byte info header in order: size, width, height, one plane, bit count,
// compression, three zero words, colours used and a final zero word. A size of 108 keeps this
// layout but announces a longer header, which the caller pads. The unsigned cast keeps a negative
// height's bits, so -2 reads back as a top-down height.
std::vector<std::uint8_t> InfoHeader(std::int32_t width, std::int32_t height, int bits,
                                     std::uint32_t coloursUsed = 0, std::uint32_t size = 40,
                                     std::uint32_t compression = 0) {
  std::vector<std::uint8_t> b;
  Put32(b, size);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(bits));
  Put32(b, compression);
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  Put32(b, coloursUsed);
  Put32(b, 0);
  return b;
}

// Paints the whole surface at opacity 255, so later drawing blends over a known colour rather than
// the zeroed start.
EditorSurface Filled(std::int32_t w, std::int32_t h, Bgr colour) {
  EditorSurface s(w, h);
  FillRect(s, s.Bounds(), {colour[0], colour[1], colour[2], 255});
  return s;
}

TEST(EditorSurface, IsATopDownPictureWithPaddedRows) {
  // Rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16, and 650 need
  // 1950 and take 1952.
  EXPECT_EQ(EditorSurface::StrideFor(1, 24), 4);
  EXPECT_EQ(EditorSurface::StrideFor(4, 24), 12);
  EXPECT_EQ(EditorSurface::StrideFor(5, 24), 16);
  EXPECT_EQ(EditorSurface::StrideFor(650, 24), 1952);

  const EditorSurface s(650, 135);
  const SurfaceHeader& h = s.Header();
  EXPECT_EQ(h.size, 40u);
  EXPECT_EQ(h.width, 650);
  // The negative height marks rows stored top-down; sizeImage is the padded stride times the 135
  // rows.
  EXPECT_EQ(h.height, -135);
  EXPECT_EQ(h.planes, 1);
  EXPECT_EQ(h.bitCount, 24);
  EXPECT_EQ(h.compression, 0u);
  EXPECT_EQ(h.sizeImage, 1952u * 135u);
  EXPECT_EQ(h.clrUsed, 0u);
  ASSERT_EQ(s.Pixels().size(), 1952u * 135u);
  // A new surface starts all zero, padding bytes included.
  for (const std::uint8_t b : s.Pixels()) ASSERT_EQ(b, 0);

  // A zero width or a negative height gives a surface with no pixels.
  EXPECT_FALSE(EditorSurface(0, 10).HasPixels());
  EXPECT_FALSE(EditorSurface(10, -1).HasPixels());
}

TEST(BitmapImage, CoreHeaderEightBitsTurnedTopDownWithItsTable) {
  // 2 x 2, rows stored bottom-up, three-byte colour entries.
  std::vector<std::uint8_t> b;
  // The 12-byte core header: its size, then width, height, planes and bit count as 16-bit fields.
  Put32(b, 12);
  Put16(b, 2);
  Put16(b, 2);
  Put16(b, 1);
  Put16(b, 8);
  // Entry i holds i, 255 - i and 7; the reader adds a fourth zero byte, so entry 3 comes out as 3,
  // 252, 7, 0.
  for (int i = 0; i < 256; ++i) {
    b.push_back(static_cast<std::uint8_t>(i));
    b.push_back(static_cast<std::uint8_t>(255 - i));
    b.push_back(7);
  }
  // Each two-pixel row is padded to four bytes and the first stored row is the bottom one, so
  // Pixel(0, 0) reads 3 and Pixel(1, 1) reads 2.
  const std::uint8_t rows[] = {1, 2, 0, 0, /* top row: */ 3, 4, 0, 0};
  b.insert(b.end(), std::begin(rows), std::end(rows));

  const BitmapImage image = BitmapImage::FromResource(b);
  ASSERT_FALSE(image.Empty());
  EXPECT_EQ(image.Width(), 2);
  EXPECT_EQ(image.Height(), 2);
  EXPECT_EQ(image.BytesPerPixel(), 1);
  EXPECT_EQ(image.Stride(), 4);
  EXPECT_EQ(image.Bounds(), (Rect{0, 0, 2, 2}));
  EXPECT_EQ(*image.Pixel(0, 0), 3);
  EXPECT_EQ(*image.Pixel(1, 1), 2);
  ASSERT_EQ(image.Colours().size(), 256u);
  EXPECT_EQ(image.Colours()[3], (std::array<std::uint8_t, 4>{3, 252, 7, 0}));
}

TEST(BitmapImage, InfoHeaderTwentyFourBitsBottomUpAndTopDown) {
  // 3 x 2: nine bytes of pixels and three of padding per row.
  auto make = [](std::int32_t height) {
    std::vector<std::uint8_t> b = InfoHeader(3, height, 24);
    for (int row = 0; row < 2; ++row) {
      // Byte i of stored row r holds 10 * r + i: bottom-up, Pixel(2, 1)[2] is stored row 0, byte 3
      // * 2 + 2, hence 8.
      for (int i = 0; i < 9; ++i) b.push_back(static_cast<std::uint8_t>(10 * row + i));
      b.insert(b.end(), 3, 0xEE);
    }
    return b;
  };
  const BitmapImage bottomUp = BitmapImage::FromResource(make(2));
  ASSERT_FALSE(bottomUp.Empty());
  EXPECT_EQ(bottomUp.Stride(), 12);
  EXPECT_EQ(bottomUp.Pixel(0, 0)[0], 10);  // the stored second row is the top one
  EXPECT_EQ(bottomUp.Pixel(2, 1)[2], 8);
  EXPECT_TRUE(bottomUp.Colours().empty());

  // With height -2 the stored order is the display order: Pixel(1, 1)[1] is stored row 1, byte 4,
  // hence 14, and Height() reports 2, not -2.
  const BitmapImage topDown = BitmapImage::FromResource(make(-2));
  ASSERT_FALSE(topDown.Empty());
  EXPECT_EQ(topDown.Height(), 2);
  EXPECT_EQ(topDown.Pixel(0, 0)[0], 0);
  EXPECT_EQ(topDown.Pixel(1, 1)[1], 14);
}

TEST(BitmapImage, ColourCountFromTheHeaderAndFileForm) {
  // Colours used 2 limits the table to two four-byte entries right after the header; the one-pixel
  // row is index 1 and three padding bytes.
  std::vector<std::uint8_t> b = InfoHeader(1, 1, 8, 2);
  const std::uint8_t tableAndRow[] = {0, 0, 0, 0, 9, 8, 7, 0, /* row: */ 1, 0, 0, 0};
  b.insert(b.end(), std::begin(tableAndRow), std::end(tableAndRow));
  const BitmapImage image = BitmapImage::FromResource(b);
  ASSERT_EQ(image.Colours().size(), 2u);
  EXPECT_EQ(image.ColourOf(*image.Pixel(0, 0)), (std::array<std::uint8_t, 4>{9, 8, 7, 0}));
  // An index past the table's end reads as all zero.
  EXPECT_EQ(image.ColourOf(200), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));

  // The same as a file: 14 bytes naming where the rows start.
  std::vector<std::uint8_t> file = {'B', 'M'};
  // The file header holds "BM", the whole file's size, a zero word, then where the rows start: 14
  // + 40 of header + 8 of table = 62.
  Put32(file, static_cast<std::uint32_t>(14 + b.size()));
  Put32(file, 0);
  Put32(file, 14 + 40 + 8);
  file.insert(file.end(), b.begin(), b.end());
  EXPECT_EQ(*BitmapImage::FromFile(file).Pixel(0, 0), 1);
}

TEST(BitmapImage, RefusesWhatItCannotReadSafely) {
  // Each case below must give an empty image: a 108-byte header, a header with no rows after it,
  // compression 1, 4 bits per pixel, a table of 1000 colours, and no bytes at all.
  std::vector<std::uint8_t> v4 = InfoHeader(1, 1, 24, 0, 108);
  v4.resize(108 + 4);
  EXPECT_TRUE(BitmapImage::FromResource(v4).Empty());
  EXPECT_TRUE(BitmapImage::FromResource(InfoHeader(4, 4, 24)).Empty());  // rows missing
  std::vector<std::uint8_t> rle = InfoHeader(1, 1, 8, 1, 40, 1);
  rle.resize(40 + 4 + 4);
  EXPECT_TRUE(BitmapImage::FromResource(rle).Empty());
  std::vector<std::uint8_t> fourBits = InfoHeader(1, 1, 4);
  fourBits.resize(40 + 64 + 4);
  EXPECT_TRUE(BitmapImage::FromResource(fourBits).Empty());
  std::vector<std::uint8_t> huge = InfoHeader(1, 1, 8, 1000);
  huge.resize(40 + 4000 + 4);
  EXPECT_TRUE(BitmapImage::FromResource(huge).Empty());
  EXPECT_TRUE(BitmapImage::FromResource({}).Empty());
}

TEST(Rect, InflateUnionAndHitTests) {
  const Rect r{10, 20, 30, 40};
  // Each edge moves out: left 10 - 8 = 2, top 20 - 2 = 18, width 30 + 16 = 46, height 40 + 4 = 44.
  EXPECT_EQ(r.Inflated(8, 2), (Rect{2, 18, 46, 44}));
  EXPECT_TRUE(r.Contains(10, 20));
  EXPECT_TRUE(r.Contains(40, 60));  // both edges are inside
  EXPECT_FALSE(r.Contains(41, 60));
  EXPECT_FALSE(r.Contains(10, 19));
  // The union runs from the smaller left and top to the larger right and bottom; an empty
  // rectangle adds nothing.
  EXPECT_EQ(Union(r, {0, 0, 5, 5}), (Rect{0, 0, 40, 60}));
  EXPECT_EQ(Union({}, r), r);

  const Rect knob{0, 0, 20, 20};  // centre (10, 10), reach 10
  // A point is inside when its squared distance from the centre is at most 100: (16, 18) gives 36
  // + 64 = 100, inside; (18, 18) gives 64 + 64 = 128, outside.
  EXPECT_TRUE(InsideRound(knob, 10, 0));
  EXPECT_TRUE(InsideRound(knob, 16, 18));
  EXPECT_FALSE(InsideRound(knob, 18, 18));
  EXPECT_FALSE(InsideRound(knob, 0, 0));
}

TEST(Drawing, FillBlendsWithOpacityPlusOne) {
  const Colour colour{200, 10, 255, 0};
  // Each call starts from a fresh surface and blends only the top-left pixel; the check on (1, 1)
  // shows nothing outside the rectangle changes.
  auto blended = [&](std::uint8_t opacity) {
    EditorSurface s = Filled(2, 2, {100, 50, 0});
    Colour c = colour;
    c.opacity = opacity;
    FillRect(s, {0, 0, 1, 1}, c);
    EXPECT_EQ(PixelAt(s, 1, 1), (Bgr{100, 50, 0}));
    return PixelAt(s, 0, 0);
  };
  // The expected values follow (new * (opacity + 1) + old * (255 - opacity)) / 256, truncated,
  // except that opacity 0 leaves the pixel as it was. For 128, green is (10 * 129 + 50 * 127) /
  // 256 = 29.8, so 29, and blue is 255 * 129 / 256 = 128.5, so 128.
  EXPECT_EQ(blended(255), (Bgr{200, 10, 255}));
  EXPECT_EQ(blended(0), (Bgr{100, 50, 0}));
  EXPECT_EQ(blended(1), (Bgr{100, 49, 1}));
  EXPECT_EQ(blended(128), (Bgr{150, 29, 128}));
  EXPECT_EQ(blended(254), (Bgr{199, 10, 254}));
}

TEST(Drawing, LinesAndClippedFills) {
  EditorSurface s(8, 8);
  const Colour white{255, 255, 255, 255};
  DrawLine(s, 2, 3, 6, 3, white);
  // A horizontal line includes both end points, x = 2 through 6.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(s, x, 3)[0], (x >= 2 && x <= 6) ? 255 : 0);
  DrawLine(s, 0, 7, 3, 4, white);
  // The diagonal from (0, 7) to (3, 4) lights one pixel in each column.
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(PixelAt(s, i, 7 - i)[1], 255);

  FillRect(s, {-4, -4, 6, 6}, {1, 2, 3, 255});  // only the part on the surface
  // The rectangle spans -4 to 1 on both axes, so only the 2 by 2 corner is filled.
  EXPECT_EQ(PixelAt(s, 1, 1), (Bgr{1, 2, 3}));
  EXPECT_EQ(PixelAt(s, 2, 2), (Bgr{0, 0, 0}));
  // Both calls reach off the surface; only the line's part on the surface is drawn, and it passes
  // through (5, 5).
  FillRect(s, {100, 100, 5, 5}, white);
  DrawLine(s, -50, -50, 50, 50, white);
  EXPECT_EQ(PixelAt(s, 5, 5)[2], 255);
}

TEST(Drawing, OpaqueCopyThroughTheTableOrAsStored) {
  const auto grey = GreyPicture(2, 1, {7, 250});
  EditorSurface s(4, 4);
  // One pixel is copied from (1, 0) of the picture to (3, 3), and its index 250 goes through the
  // grey table.
  CopyImage(s, *grey, {1, 0, 1, 1, 3, 3});
  EXPECT_EQ(PixelAt(s, 3, 3), (Bgr{250, 250, 250}));
  const auto colour = testing::Picture(3, 3, [](std::int32_t x, std::int32_t y) {
    return Colour{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9, 255};
  });
  CopyImage(s, *colour, {0, 0, 3, 3, -1, -1});  // the part left and above is dropped
  // Placed at (-1, -1), picture pixel (1, 1) lands on (0, 0); surface (2, 2) would need picture
  // pixel (3, 3), outside the 3 by 3 picture, so it stays black.
  EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{1, 1, 9}));
  EXPECT_EQ(PixelAt(s, 1, 1), (Bgr{2, 2, 9}));
  EXPECT_EQ(PixelAt(s, 2, 2), (Bgr{0, 0, 0}));
}

TEST(Drawing, TintedCopyPutsTheColourBackwardsForEightBitGlyphs) {
  const Colour led{58, 193, 248, 255};
  const auto glyph = GreyPicture(3, 1, {255, 127, 0});
  EditorSurface s = Filled(3, 1, {10, 20, 30});
  // Pixels 0 and 1 are made black so the tint shows alone there; pixel 2 keeps 10, 20, 30.
  FillRect(s, {0, 0, 2, 1}, {0, 0, 0, 255});
  TintImage(s, *glyph, {0, 0, 3, 1, 0, 0}, led);
  EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{248, 193, 58}));  // c2 into blue, c0 into red
  // Index 127 weighs the colour by 128 / 256 over black: 248 / 2 = 124, 193 / 2 = 96.5 truncated
  // to 96, 58 / 2 = 29.
  EXPECT_EQ(PixelAt(s, 1, 0), (Bgr{124, 96, 29}));
  EXPECT_EQ(PixelAt(s, 2, 0), (Bgr{10, 20, 30}));  // coverage 1 of 256

  // A 24-bit glyph: the green byte is the coverage and the order is kept.
  const auto green = testing::Picture(1, 1, [](auto, auto) { return Colour{0, 255, 0, 255}; });
  EditorSurface t(1, 1);
  TintImage(t, *green, {0, 0, 1, 1, 0, 0}, led);
  // Here coverage 255 weighs by 255 / 256 with no one added: 58 * 255 / 256 = 57.8, so 57.
  EXPECT_EQ(PixelAt(t, 0, 0), (Bgr{57, 192, 247}));
}

TEST(Drawing, TintedCopyWithOpacityScalesTheCoverage) {
  const Colour led{58, 193, 248, 255};
  const auto glyph = GreyPicture(1, 1, {255});
  auto tinted = [&](std::int32_t opacity) {
    EditorSurface s(1, 1);
    TintImage(s, *glyph, {0, 0, 1, 1, 0, 0}, led, opacity);
    return PixelAt(s, 0, 0);
  };
  // At opacity 255 the glyph keeps its full strength, as in the test above.
  EXPECT_EQ(tinted(255), (Bgr{248, 193, 58}));
  EXPECT_EQ(tinted(254), (Bgr{246, 191, 57}));  // l = 254
  EXPECT_EQ(tinted(128), (Bgr{124, 96, 29}));   // l = 128
  // A weight of 1 in 256 truncates every channel to 0, the same as drawing nothing on black.
  EXPECT_EQ(tinted(1), (Bgr{0, 0, 0}));         // l = 1
  EXPECT_EQ(tinted(0), (Bgr{0, 0, 0}));
}

TEST(Drawing, MaskedCopyBlendsThePictureByTheMask) {
  const auto picture = testing::Picture(3, 1, [](auto, auto) { return Colour{200, 100, 50, 255}; });
  const auto mask = GreyPicture(3, 1, {255, 127, 0});
  EditorSurface s = Filled(3, 1, {10, 10, 10});
  // Mask index m weighs the picture by (m + 1) / 256: for 127, (200 + 10) / 2 = 105; for 0, (50 +
  // 10 * 255) / 256 = 10.2, so the background stays.
  MaskedCopy(s, *picture, *mask, {0, 0, 3, 1, 0, 0});
  EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{200, 100, 50}));
  EXPECT_EQ(PixelAt(s, 1, 0), (Bgr{105, 55, 30}));
  EXPECT_EQ(PixelAt(s, 2, 0), (Bgr{10, 10, 10}));

  // A mask of another size is not used at all.
  const auto small = GreyPicture(1, 1, {255});
  EditorSurface t(3, 1);
  MaskedCopy(t, *picture, *small, {0, 0, 3, 1, 0, 0});
  EXPECT_EQ(PixelAt(t, 0, 0), (Bgr{0, 0, 0}));
}

}  // namespace
}  // namespace velmora::editor
