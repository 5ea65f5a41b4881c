#include "palette_rules.h"

namespace velmora::editor {

PaletteSource PaletteToMake(std::int32_t displayDepth, bool paletteDevice,
                            std::int32_t surfaceBits) {
  if (displayDepth == 15 || displayDepth == 16) return PaletteSource::kHalftone;
  if (displayDepth != 8) return PaletteSource::kNone;
  // A palette of the surface's colours only helps a palette device showing
  // a picture of more colours than it has.
  if (!paletteDevice || surfaceBits <= 8) return PaletteSource::kNone;
  if (surfaceBits == 16 || surfaceBits == 24 || surfaceBits == 32)
    return PaletteSource::kFromSurface;
  return PaletteSource::kHalftone;
}

bool SelectsPalette(std::int32_t displayDepth) {
  return displayDepth == 8 || displayDepth == 15 || displayDepth == 16;
}

}  // namespace velmora::editor
