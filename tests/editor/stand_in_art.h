// Generated stand-ins for a panel's bitmaps, of the exact sizes its layout
// binds, for tests that draw a whole panel without the module's artwork.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_panel.h"
#include "editor_test_support.h"

namespace velmora::editor::testing {

class StandInArt final : public IBitmapSource {
 public:
  std::shared_ptr<const BitmapImage> Bitmap(std::int32_t id) override {
    const auto found = pictures.find(id);
    if (found == pictures.end()) return nullptr;
    ++loads[id];
    return found->second;
  }
  // A 24-bit picture: a faint checker of its own shade with a light rim.
  void Pattern(std::int32_t id, std::int32_t width, std::int32_t height) {
    pictures[id] = Picture(width, height, [=](std::int32_t x, std::int32_t y) {
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) return Colour{230, 230, 230, 255};
      const auto shade = static_cast<std::uint8_t>(70 + id % 7 * 12 + ((x / 10 + y / 10) % 2) * 8);
      return Colour{shade, shade, static_cast<std::uint8_t>(shade + 10), 255};
    });
  }
  // frames side by side, frame k a solid colour of its own with a dark rim.
  void Strip(std::int32_t id, std::int32_t frames, std::int32_t width, std::int32_t height) {
    pictures[id] = Picture(frames * width, height, [=](std::int32_t x, std::int32_t y) {
      const std::int32_t k = x / width;
      const bool rim = x % width == 0 || y == 0 || y == height - 1;
      return rim ? Colour{20, 20, 20, 255}
                 : Colour{static_cast<std::uint8_t>(60 + 50 * k),
                          static_cast<std::uint8_t>(200 - 40 * k), 90, 255};
    });
  }
  // An 8-bit font picture: bars of full and partial coverage, so each
  // glyph's place in the picture shows in the text drawn.
  void Font(std::int32_t id, std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width * height));
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x)
        indices[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(
            y == 0 || y == height - 1 || x % 3 == 2 ? 0 : (x * 37 + y * 11) % 128 + 128);
    pictures[id] = GreyPicture(width, height, std::move(indices));
  }

  std::map<std::int32_t, std::shared_ptr<const BitmapImage>> pictures;
  std::map<std::int32_t, int> loads;
};

// The generator's BMP files of one plug-in: <folder>/<plug-in>_<id>.bmp.
class ArtworkFolder final : public IBitmapSource {
 public:
  ArtworkFolder(std::string folder, std::string plugin)
      : folder_(std::move(folder)), plugin_(std::move(plugin)) {}
  std::shared_ptr<const BitmapImage> Bitmap(std::int32_t id) override {
    std::ifstream in(folder_ + "/" + plugin_ + "_" + std::to_string(id) + ".bmp", std::ios::binary);
    if (!in) return nullptr;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    auto image = std::make_shared<BitmapImage>(BitmapImage::FromFile(bytes));
    if (image->Empty()) return nullptr;
    return image;
  }

 private:
  std::string folder_;
  std::string plugin_;
};

// FNV-1a over every pixel byte of a surface.
inline std::uint64_t Digest(const EditorSurface& surface) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::uint8_t b : surface.Pixels()) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace velmora::editor::testing
