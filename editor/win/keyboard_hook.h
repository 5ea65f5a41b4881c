// The keyboard hook of the editor windows. A host dialog takes keystrokes
// before a child window sees them, so the module keeps one thread keyboard
// hook for all of its editor windows and hands each key press to the ones
// that lie under the foreground window. The registry behind it (the list,
// its count and the hook) is shared by every editor of the module and
// guarded by one lock.
#pragma once

#include <windows.h>

#include <cstddef>

namespace velmora::editor::win {

// Adds the window; the first one installs the hook for the window's thread.
void RegisterForKeys(HWND window);
// Removes the window; the last one removes the hook.
void UnregisterForKeys(HWND window);

// For checks: how many windows are registered, and the hook (null when
// none is installed).
std::size_t KeyWindowCount();
HHOOK KeyboardHook();

}  // namespace velmora::editor::win
