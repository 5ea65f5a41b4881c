// A window's pixels as they are on the screen against an editor surface.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_surface.h"
#include "editor/geometry.h"
#include "tools/win_ui/pixels.h"

namespace velmora::wine_test {

using win_ui::CaptureClient;
using win_ui::Pixels;

// How many pixels of rect differ between the screen and the surface (both
// at the same coordinates).
int DifferingPixels(const Pixels& shown, const editor::EditorSurface& surface,
                    const editor::Rect& rect);

}  // namespace velmora::wine_test
