/*
 * Decodes uncompressed 8- and 24-bit device-independent bitmaps, either from a resource whose
 * header comes first or from a file with a 14-byte BM header before it. Parse checks each size and
 * offset against the byte span before copying, keeps the colour table, and stores rows top-down;
 * on any failure it returns a default image. Make wraps pixels already laid out with the same row
 * padding.
 */
#include "bitmap_image.h"

#include <algorithm>

namespace velmora::editor {

namespace {

// The 12-byte core header has 16-bit fields and 3-byte table entries; the 40-byte info header has
// 32-bit fields and 4-byte entries.
constexpr std::uint32_t kCoreHeader = 12;
constexpr std::uint32_t kInfoHeader = 40;
// Bounds the copy: at 24 bits a 16384-pixel row takes 49152 bytes, times 16384 rows at most
// 805306368 bytes.
constexpr std::int32_t kLargestSide = 16384;

// Little-endian reads; each lies inside the header, whose size is checked before any field is
// read.
std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

const std::array<std::uint8_t, 4> kBlack{0, 0, 0, 0};

}  // namespace

const std::array<std::uint8_t, 4>& BitmapImage::ColourOf(std::uint8_t index) const {
  // An index past the table gives black rather than a read out of range.
  return index < colours_.size() ? colours_[index] : kBlack;
}

BitmapImage BitmapImage::FromResource(std::span<const std::uint8_t> bytes) {
  return Parse(bytes, 0);
}

BitmapImage BitmapImage::Parse(std::span<const std::uint8_t> bytes, std::size_t rowsOffset) {
  BitmapImage image;
  if (bytes.size() < 4) return image;
  const std::uint32_t headerSize = U32(bytes, 0);
  if ((headerSize != kCoreHeader && headerSize != kInfoHeader) || bytes.size() < headerSize)
    return image;

  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t bits = 0;
  std::uint32_t coloursUsed = 0;
  std::size_t entrySize = 4;
  if (headerSize == kCoreHeader) {
    width = U16(bytes, 4);
    height = U16(bytes, 6);
    bits = U16(bytes, 10);
    entrySize = 3;
  } else {
    // Read as signed, so a negative height marks rows stored top-down.
    width = static_cast<std::int32_t>(U32(bytes, 4));
    height = static_cast<std::int32_t>(U32(bytes, 8));
    bits = U16(bytes, 14);
    if (U32(bytes, 16) != 0) return image;  // compressed rows are not read
    coloursUsed = U32(bytes, 32);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return image;
  if (bits != 8 && bits != 24) return image;

  std::size_t colourCount = coloursUsed;
  // Zero colours used means the full table for the depth, 256 at 8 bits; 24-bit images with zero
  // have no table.
  if (colourCount == 0 && bits <= 8) colourCount = std::size_t{1} << bits;
  if (colourCount > 256 && bits <= 8) return image;
  // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 * 4 = 12 bytes.
  const std::size_t stride = static_cast<std::size_t>((bits * width + 31) / 32 * 4);
  const std::size_t tableAt = headerSize;
  const std::size_t tableEnd = tableAt + colourCount * entrySize;
  // In a resource the rows follow the table; a file may say where they lie.
  const std::size_t rowsAt = rowsOffset != 0 ? rowsOffset : tableEnd;
  // A row offset pointing into the colour table is refused.
  if (rowsAt < tableEnd) return image;
  const std::size_t rowBytes = stride * static_cast<std::size_t>(height);
  // Compares with a subtraction, after the first test, so the sum rowsAt + rowBytes cannot
  // overflow.
  if (rowsAt > bytes.size() || bytes.size() - rowsAt < rowBytes) return image;

  image.colours_.resize(colourCount);
  for (std::size_t i = 0; i < colourCount; ++i) {
    const std::size_t at = tableAt + i * entrySize;
    // The first three bytes of each entry are kept and the fourth set to 0, so core and info
    // entries end up alike.
    image.colours_[i] = {bytes[at], bytes[at + 1], bytes[at + 2], 0};
  }
  image.width_ = static_cast<std::int32_t>(width);
  image.height_ = static_cast<std::int32_t>(height);
  image.bytesPerPixel_ = static_cast<std::int32_t>(bits / 8);
  image.stride_ = static_cast<std::int32_t>(stride);
  image.pixels_.resize(rowBytes);
  for (std::int64_t y = 0; y < height; ++y) {
    // Bottom-up rows are flipped, so pixels_ row 0 is always the top.
    const std::int64_t from = topDown ? y : height - 1 - y;
    const auto source = bytes.subspan(rowsAt + static_cast<std::size_t>(from) * stride, stride);
    std::copy(
        source.begin(), source.end(),
        image.pixels_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride));
  }
  return image;
}

BitmapImage BitmapImage::FromFile(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kFileHeader = 14;
  if (bytes.size() < kFileHeader || bytes[0] != 'B' || bytes[1] != 'M') return {};
  const auto dib = bytes.subspan(kFileHeader);
  // The offset is counted from the file's start; subtracting 14 makes it relative to the span
  // given to Parse, and an offset of exactly 14 becomes 0, which Parse reads as rows right after
  // the table.
  const std::uint32_t rowsAt = U32(bytes, 10);
  if (rowsAt < kFileHeader) return {};
  return Parse(dib, rowsAt - kFileHeader);
}

BitmapImage BitmapImage::Make(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                              std::vector<std::uint8_t> pixels,
                              std::vector<std::array<std::uint8_t, 4>> colours) {
  BitmapImage image;
  if (width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 24)) return image;
  const std::int32_t stride = (bitsPerPixel * width + 31) / 32 * 4;
  // The pixels must match the padded size exactly; the colour table is taken as given.
  if (pixels.size() != static_cast<std::size_t>(stride) * static_cast<std::size_t>(height))
    return image;
  image.width_ = width;
  image.height_ = height;
  image.bytesPerPixel_ = bitsPerPixel / 8;
  image.stride_ = stride;
  image.pixels_ = std::move(pixels);
  image.colours_ = std::move(colours);
  return image;
}

}  // namespace velmora::editor
