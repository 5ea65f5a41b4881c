// The colours of a palette for displays of 256 colours: an octree of depth 8
// over the surface's pixels, reduced to at most 236 leaves (the other 20
// entries are the system's own), each leaf the mean of its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor_surface.h"

namespace velmora::editor {

inline constexpr std::size_t kPaletteColours = 236;

struct PaletteColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const PaletteColour&, const PaletteColour&) = default;
};

std::vector<PaletteColour> QuantiseColours(const EditorSurface& surface,
                                           std::size_t maxColours = kPaletteColours);

}  // namespace velmora::editor
