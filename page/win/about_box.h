// The about box: the plug-in's title and a Close button.
#pragma once

#include <windows.h>

namespace velmora::win {

void RunAboutBox(int templateId, HWND page);

}  // namespace velmora::win
