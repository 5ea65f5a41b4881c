// The editor's only way to the screen: a rectangle of the off-screen surface
// copied to the window with one SetDIBitsToDevice call, with the palette a
// display of 256 colours (or 15 or 16 bits) needs prepared first.
#pragma once

#include <windows.h>

#include "editor/editor_surface.h"
#include "editor/geometry.h"

namespace velmora::editor::win {

// Copies rect of the surface to the same place of the window. Nothing
// happens without a window, a device context or pixels.
void BlitSurface(HWND window, EditorSurface& surface, const Rect& rect);

// Selects and realises the surface's palette in the window's device context
// (for the palette messages). The number of colours the system changed; 0
// when the surface has no palette.
UINT RealizeSurfacePalette(HWND window, const EditorSurface& surface);

// A logical palette of the surface's colours (at most 236, each the mean of
// its pixels), built with the wait cursor showing; null when it cannot be
// made.
HPALETTE PaletteFromSurface(const EditorSurface& surface);

// Deletes the surface's palette, if it has one.
void FreeSurfacePalette(EditorSurface& surface);

}  // namespace velmora::editor::win
