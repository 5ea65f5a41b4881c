// Where the GUI tests keep their screenshots: the folder VELMORA_SCREENSHOTS
// names (a Unix path from the build, or a Windows one), as PNG files.
#pragma once

#include <windows.h>

#include <string>

#include "tools/win_ui/pixels.h"

namespace velmora::wine_test {

// The file for a screenshot of that name; empty when the variable is unset.
std::wstring ScreenshotPath(const std::string& name);
// A window's client area saved there; nothing when the variable is unset.
void SaveScreenshot(HWND window, const std::string& name);
// Pixels saved there; true when saved or not asked for.
bool SaveScreenshot(const win_ui::Pixels& pixels, const std::string& name);

}  // namespace velmora::wine_test
