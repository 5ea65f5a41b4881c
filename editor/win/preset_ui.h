// The compressor panels' preset menu and its Load and Save dialogs in real
// windows: a popup menu at the click, and dialogs 1011 ("Load Preset") and
// 1010 ("Save Preset As") from the module's resources, each driving the
// portable model of the same name.
#pragma once

#include <windows.h>

#include "editor/preset_dialogs.h"
#include "editor/preset_store.h"

namespace velmora::editor::win {

struct PresetContext {
  HINSTANCE module;  // where the dialog templates are
  IPresetFolder& folder;
  IEngineRecord& engine;
  PresetMemory& memory;
};

// Opens the menu at (x, y) of the window (centred there) and carries out
// the chosen command.
void RunPresetMenu(HWND window, std::int32_t x, std::int32_t y, const PresetContext& context);

// The two dialogs, modal to owner's top-level window. The dialog's result
// (1 confirmed, 2 cancelled); when the dialog cannot be made, "Error
// creating dialogue box" is shown and the command ends as cancelled.
INT_PTR RunLoadDialog(HWND owner, const PresetContext& context);
INT_PTR RunSaveDialog(HWND owner, const PresetContext& context);

}  // namespace velmora::editor::win
