// The page's right-click menu and what its commands open: the Load and Save
// dialogs over the preset rules, and Quick Load.
#pragma once

#include <windows.h>

#include "page/win/filter_link.h"
#include "page/win/page_class.h"
#include "presets/preset_library.h"

namespace velmora::win {

// Opens the menu centred on a screen point and carries out the command
// chosen. A filter that gives no persistent stream ends the command with
// "Error getting persist stream".
void RunPresetMenu(HWND page, POINT screen, const PageResourceIds& resources,
                   PresetLibrary& presets, IFilterLink* link);

}  // namespace velmora::win
