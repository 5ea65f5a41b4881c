// A host that records what it copies to its window, a parameter link over
// plain numbers, and small generated pictures for the editor's tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "editor/bitmap_image.h"
#include "editor/editor_host.h"
#include "shell/parameter_object.h"

namespace velmora::editor::testing {

// CopyToWindow only appends the rectangle to copies, so tests can check which areas reached the
// window and in what order. The caret blink time is whatever blinkTime holds, 500 unless a test
// changes it.
class RecordingHost final : public EditorHost {
 public:
  RecordingHost(std::int32_t width, std::int32_t height) : EditorHost(width, height) {}
  void CopyToWindow(const Rect& rect) override { copies.push_back(rect); }
  std::uint32_t CaretBlinkTime() const override { return blinkTime; }

  std::vector<Rect> copies;
  std::uint32_t blinkTime = 500;
};

// Positions by parameter index; the text is the position in hundredths.
class NumberLink final : public ParameterLink {
 public:
  // Every position write, including those made through SetValue, counts in writes; the id indexes
  // the 16-entry array directly.
  void SetPosition(std::int32_t id, float position) override {
    positions[static_cast<std::size_t>(id)] = position;
    ++writes;
  }
  float GetPosition(std::int32_t id) override { return positions[static_cast<std::size_t>(id)]; }
  void SetValue(std::int32_t id, std::int32_t value) override {
    // A value is hundredths of a position: 150 stores 1.5, and GetValue multiplies back and
    // truncates toward zero.
    SetPosition(id, static_cast<float>(value) / 100.0f);
  }
  std::int32_t GetValue(std::int32_t id) override {
    return static_cast<std::int32_t>(GetPosition(id) * 100.0f);
  }
  std::size_t GetText(std::int32_t id, char* buffer, std::size_t size, TextForm form) override {
    // The edit form returns editText whatever the id; any other form prints the integer value, so
    // position 0.5 gives "50".
    const std::string text = form == TextForm::kEdit ? editText : std::to_string(GetValue(id));
    return CopyText(text, buffer, size);
  }
  // Applied texts are only recorded, never parsed, so they move no position.
  void SetText(std::int32_t, const char* text) override { appliedTexts.emplace_back(text); }
  float ReadMeter(std::int32_t) override {
    // Queued readings come out oldest first; once the queue is empty the last one repeats, 0
    // before any was taken, and a test may set lastMeter to change it.
    if (meterReadings.empty()) return lastMeter;
    lastMeter = meterReadings.front();
    meterReadings.pop_front();
    return lastMeter;
  }

  std::array<float, 16> positions{};
  int writes = 0;
  std::string editText = "12.5";
  std::vector<std::string> appliedTexts;
  std::deque<float> meterReadings;
  float lastMeter = 0.0f;
};

// A 24-bit picture whose pixel (x, y) is the colour fill(x, y).
template <typename Fill>
std::shared_ptr<const BitmapImage> Picture(std::int32_t width, std::int32_t height, Fill fill) {
  // Rows are padded to four bytes: width 3 needs 9 bytes and gets (72 + 31) / 32 * 4 = 12; padding
  // stays zero.
  const std::int32_t stride = (24 * width + 31) / 32 * 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride * height));
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const Colour c = fill(x, y);
      // Colour fields c0, c1 and c2 become bytes 0, 1 and 2 of the pixel, the order PixelAt
      // returns them in.
      std::uint8_t* p = &pixels[static_cast<std::size_t>(y * stride + x * 3)];
      p[0] = c.c0;
      p[1] = c.c1;
      p[2] = c.c2;
    }
  return std::make_shared<BitmapImage>(BitmapImage::Make(width, height, 24, std::move(pixels)));
}

// A strip of frames, each filled with the blue value 10 * (frame + 1).
inline std::shared_ptr<const BitmapImage> NumberedStrip(std::int32_t frames, std::int32_t width,
                                                        std::int32_t height) {
  return Picture(frames * width, height, [width](std::int32_t x, std::int32_t) {
    // x / width is the frame number, so frame 0 has blue 10 and frame 1 blue 20; from frame 25 on
    // the value wraps past 255.
    return Colour{static_cast<std::uint8_t>(10 * (x / width + 1)), 0, 0, 255};
  });
}

// A background whose every pixel tells where it is.
inline std::shared_ptr<const BitmapImage> Backdrop(std::int32_t width, std::int32_t height) {
  return Picture(width, height, [](std::int32_t x, std::int32_t y) {
    // Coordinates above 255 wrap in the 8-bit fields.
    return Colour{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 200, 255};
  });
}

// An 8-bit grey picture: the table maps index i to grey i.
inline std::vector<std::array<std::uint8_t, 4>> GreyTable() {
  // Each entry's fourth byte is 0, like the entries the bitmap reader builds.
  std::vector<std::array<std::uint8_t, 4>> table(256);
  for (std::size_t i = 0; i < 256; ++i) {
    const auto g = static_cast<std::uint8_t>(i);
    table[i] = {g, g, g, 0};
  }
  return table;
}

inline std::shared_ptr<const BitmapImage> GreyPicture(std::int32_t width, std::int32_t height,
                                                      std::vector<std::uint8_t> indices) {
  // The indices hold width entries per row with no padding and need at least width * height of
  // them, since each row is copied whole with memcpy.
  const std::int32_t stride = (8 * width + 31) / 32 * 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride * height));
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(y * stride)],
                &indices[static_cast<std::size_t>(y * width)], static_cast<std::size_t>(width));
  return std::make_shared<BitmapImage>(
      BitmapImage::Make(width, height, 8, std::move(pixels), GreyTable()));
}

inline std::array<std::uint8_t, 3> PixelAt(const EditorSurface& surface, std::int32_t x,
                                           std::int32_t y) {
  // Returns the pixel's first three bytes in stored order.
  const std::uint8_t* p = surface.Pixel(x, y);
  return {p[0], p[1], p[2]};
}

}  // namespace velmora::editor::testing
