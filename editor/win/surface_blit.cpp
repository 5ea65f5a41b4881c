/*
 * Draws the off-screen surface to a window with SetDIBitsToDevice. Before each copy, Prepare gives
 * the surface a palette when PaletteToMake asks for one, built from the surface's own colours or
 * as a halftone palette, and stores it in the surface as an integer handle. That palette is
 * selected into the window's device context for the copy and for RealizeSurfacePalette, and stays
 * with the surface until FreeSurfacePalette deletes it.
 */
#include "surface_blit.h"

#include <cstdint>
#include <vector>

#include "editor/colour_quantiser.h"
#include "editor/palette_rules.h"

namespace velmora::editor::win {

namespace {

HPALETTE PaletteOf(const EditorSurface& surface) {
  return reinterpret_cast<HPALETTE>(surface.Palette());
}

// Planes times bits per pixel, e.g. 1 × 8 = 8 on a 256-colour display.
std::int32_t DepthOf(HDC dc) {
  return GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
}

void Prepare(HDC dc, EditorSurface& surface, std::int32_t depth) {
  // A surface that already has a palette keeps it, so a palette is made once and not again until
  // FreeSurfacePalette clears it.
  if (surface.Palette() != 0) return;
  const bool paletteDevice = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
  HPALETTE made = nullptr;
  switch (PaletteToMake(depth, paletteDevice, surface.Header().bitCount)) {
    case PaletteSource::kNone:
      return;
    case PaletteSource::kFromSurface:
      made = PaletteFromSurface(surface);
      break;
    case PaletteSource::kHalftone:
      made = CreateHalftonePalette(dc);
      break;
  }
  // Without a palette drawing goes on with the system's colours.
  surface.SetPalette(reinterpret_cast<std::uintptr_t>(made));
}

}  // namespace

HPALETTE PaletteFromSurface(const EditorSurface& surface) {
  // Quantising may take a while, so the wait cursor shows until it ends and the previous cursor is
  // then restored.
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const std::vector<PaletteColour> colours = QuantiseColours(surface);
  SetCursor(previous);
  if (colours.empty()) return nullptr;

  // The vector's bytes back the LOGPALETTE header and its variable-length entry array, one entry
  // per colour.
  std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    palette->palPalEntry[i] = {colours[i].red, colours[i].green, colours[i].blue, 0};
  }
  return CreatePalette(palette);
}

void BlitSurface(HWND window, EditorSurface& surface, const Rect& rect) {
  if (window == nullptr || !surface.HasPixels() || rect.Empty()) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  const std::int32_t depth = DepthOf(dc);
  Prepare(dc, surface, depth);
  HPALETTE old = nullptr;
  // The palette is selected only at the depths SelectsPalette names and only if one could be made.
  if (SelectsPalette(depth) && surface.Palette() != 0) {
    old = SelectPalette(dc, PaletteOf(surface), FALSE);
    RealizePalette(dc);
  }
  const std::int32_t rows = surface.Height();
  // The source x equals rect.left so the rectangle lands in the same place; the start row comes
  // from BlitSourceRow and all the surface's rows form the scan range.
  SetDIBitsToDevice(dc, rect.left, rect.top, static_cast<DWORD>(rect.width),
                    static_cast<DWORD>(rect.height), rect.left,
                    BlitSourceRow(rows, rect.height, rect.top), 0, static_cast<UINT>(rows),
                    surface.Pixels().data(),
                    reinterpret_cast<const BITMAPINFO*>(&surface.Header()), DIB_RGB_COLORS);
  // The window's device context is shared: it gets its own palette back.
  if (old != nullptr) SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
}

UINT RealizeSurfacePalette(HWND window, const EditorSurface& surface) {
  if (surface.Palette() == 0) return 0;
  HDC dc = GetDC(window);
  if (dc == nullptr) return 0;
  HPALETTE old = SelectPalette(dc, PaletteOf(surface), FALSE);
  const UINT changed = RealizePalette(dc);
  if (old != nullptr) SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
  // A failed realisation is reported as 0 changed colours.
  return changed == GDI_ERROR ? 0 : changed;
}

void FreeSurfacePalette(EditorSurface& surface) {
  if (surface.Palette() == 0) return;
  DeleteObject(reinterpret_cast<HGDIOBJ>(PaletteOf(surface)));
  // Resetting to 0 lets the next BlitSurface build a new palette through Prepare.
  surface.SetPalette(0);
}

}  // namespace velmora::editor::win
