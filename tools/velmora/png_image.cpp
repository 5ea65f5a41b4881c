/*
 * Draws into an in-memory grid of colours and writes it out as a PNG without any compression
 * library. Pixels are stored row by row in one vector, indexed y * width + x. Set and At ignore
 * coordinates outside the picture, so Fill, the dotted lines and Text can draw partly off the
 * edge. Text looks each character up in the built-in glyph table and paints its lit cells as
 * scale-sized squares. WritePng turns the rows into filtered scanlines, wraps them in stored
 * deflate blocks inside a zlib stream, and frames them as IHDR, IDAT and IEND chunks with CRC-32
 * checksums.
 */
#include "png_image.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace velmora::cli {

namespace {

// 5 x 7 glyphs, one string per row, '#' lit.
struct Glyph {
  char c;
  std::array<const char*, 7> rows;
};

constexpr std::array<Glyph, 21> kFont = {{
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'k', {"#    ", "#    ", "#  # ", "# #  ", "##   ", "# #  ", "#  # "}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'z', {"     ", "     ", "#####", "   # ", "  #  ", " #   ", "#####"}},
    {'d', {"    #", "    #", " ## #", "#  ##", "#   #", "#   #", " ####"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'i', {"  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'r', {"     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "}},
}};

// A linear search that returns the first match; a character with no entry gives null, and Text
// then leaves a gap.
const Glyph* GlyphOf(char c) {
  for (const Glyph& g : kFont) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

// Table-driven CRC-32 that continues from crc, with the table built once on the first call. The
// result is not inverted, so callers XOR it with 0xFFFFFFFF themselves, as Chunk does.
std::uint32_t Crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  return crc;
}

// Big-endian, most significant byte first, as PNG lengths, sizes and checksums require.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts only the data, while the CRC covers the four type bytes and the data but not
// the length; that is why start is taken after the length is written.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace

Image::Image(int width, int height, page::Colour fill)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

page::Colour Image::At(int x, int y) const {
  // Coordinates outside the picture give a value-initialised Colour instead of reading out of
  // range.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

void Image::Set(int x, int y, page::Colour colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x)] = colour;
}

void Image::Fill(int x, int y, int width, int height, page::Colour colour) {
  for (int j = y; j < y + height; ++j) {
    for (int i = x; i < x + width; ++i) Set(i, j, colour);
  }
}

// x0 is drawn first, then every second pixel up to and including x1; when x0 > x1 nothing is
// drawn.
void Image::DottedRow(int x0, int x1, int y, page::Colour colour) {
  for (int x = x0; x <= x1; x += 2) Set(x, y, colour);
}

void Image::DottedColumn(int x, int y0, int y1, page::Colour colour) {
  for (int y = y0; y <= y1; y += 2) Set(x, y, colour);
}

void Image::Text(int x, int y, std::string_view text, page::Colour colour, int scale) {
  for (const char c : text) {
    if (const Glyph* g = GlyphOf(c)) {
      for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 5; ++column) {
          if (g->rows[static_cast<std::size_t>(row)][column] == '#') {
            Fill(x + column * scale, y + row * scale, scale, scale, colour);
          }
        }
      }
    }
    // Each character takes 5 columns plus one blank column, so the pen moves 6 * scale even past
    // characters the font lacks.
    x += 6 * scale;
  }
}

int Image::TextWidth(std::string_view text, int scale) {
  // Leaves out the blank column after the last character: "12" at scale 2 is 2 * 12 - 2 = 22
  // pixels.
  return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

bool WritePng(const Image& image, const std::filesystem::path& path) {
  const auto width = static_cast<std::uint32_t>(image.Width());
  const auto height = static_cast<std::uint32_t>(image.Height());
  // Scanlines with filter 0, then a zlib stream of stored blocks.
  std::vector<std::uint8_t> raw;
  // Each row is one filter byte plus 3 bytes per pixel: a 300 x 300 picture gives 901 * 300 =
  // 270300 bytes.
  raw.reserve((3 * width + 1) * height);
  for (int y = 0; y < image.Height(); ++y) {
    raw.push_back(0);
    for (int x = 0; x < image.Width(); ++x) {
      const page::Colour c = image.At(x, y);
      raw.insert(raw.end(), {c.red, c.green, c.blue});
    }
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t at = 0;
  // A stored block holds at most 65535 bytes, so 270300 bytes become four full blocks and one of
  // 8160. The do loop still writes one empty final block for an empty picture.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    // A header byte of 1 marks the final block. LEN and its ones' complement NLEN follow, both
    // little-endian.
    z.push_back(last ? 1 : 0);
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, appended big-endian as the zlib trailer.
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t v : raw) {
    a = (a + v) % 65521u;
    b = (b + a) % 65521u;
  }
  Put32(z, (b << 16) | a);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, width);
  Put32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  file.close();
  // close() flushes, so a failed write shows here and the partial file is removed; a file that
  // never opened is left alone.
  if (file) return true;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return false;
}

}  // namespace velmora::cli
