// Which palette the editor's blit uses on a display of a given depth. Only
// displays of 256 colours or fewer shades need one: on 8-bit displays the
// palette is built once from the surface's own colours, on 15- and 16-bit
// displays the device's halftone palette serves; deeper displays take none.
#pragma once

#include <cstdint>

namespace velmora::editor {

enum class PaletteSource {
  kNone,         // no palette is made
  kFromSurface,  // the octree's colours, made with the wait cursor shown
  kHalftone,     // the device's halftone palette
};

// What to make before a blit, when the surface has no palette yet.
// displayDepth: planes x bits per pixel of the device; paletteDevice: the
// device has palette capability; surfaceBits: the surface's depth.
PaletteSource PaletteToMake(std::int32_t displayDepth, bool paletteDevice,
                            std::int32_t surfaceBits);

// Whether a palette the surface has is selected and realised for a blit.
bool SelectsPalette(std::int32_t displayDepth);

// The source row of the platform's DIB blit for a top-down surface, which
// counts rows from the bottom: rows - height - y.
inline std::int32_t BlitSourceRow(std::int32_t rows, std::int32_t height, std::int32_t y) {
  return rows - height - y;
}

}  // namespace velmora::editor
