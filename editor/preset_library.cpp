/*
 * Lists the presets by filtering folder entries on their name, then reading each file and keeping
 * only those whose bytes pass the engine's header check. LoadPreset reads a named preset file and
 * hands its bytes to the engine. The menu model takes one snapshot of that list when built and
 * maps returned command ids back to dialogs or quick-load names.
 */
#include "preset_library.h"

#include "preset_names.h"

namespace velmora::editor {

std::vector<std::string> ListPresets(IPresetFolder& folder, IEngineRecord& engine) {
  std::vector<std::string> names;
  std::vector<std::uint8_t> bytes;
  for (const FolderEntry& entry : folder.List()) {
    auto name = PresetNameOf(entry);
    if (!name) continue;
    // One buffer is reused for every file read.
    bytes.clear();
    // The full file name is read; only the name without its extension is listed.
    if (!folder.Read(entry.name, bytes) || !engine.CheckHeader(bytes)) continue;
    names.push_back(std::move(*name));
  }
  return names;
}

bool LoadPreset(IPresetFolder& folder, IEngineRecord& engine, std::string_view name) {
  std::vector<std::uint8_t> bytes;
  // A file that cannot be read counts as empty, which the engine refuses.
  if (!folder.Read(PresetFileName(name), bytes)) bytes.clear();
  return engine.Load(bytes);
}

PresetMenuModel::PresetMenuModel(IPresetFolder& folder, IEngineRecord& engine)
    : names_(ListPresets(folder, engine)) {}

MenuChoice PresetMenuModel::Interpret(std::int32_t command) const {
  if (command == kLoadPresetCommand) return {MenuChoice::kLoadDialog, {}};
  if (command == kSavePresetCommand) return {MenuChoice::kSaveDialog, {}};
  // Subtracted in 64 bits so no command id can overflow. For example, 21002 gives item 2, the
  // third name, and ids below 21000 give a negative item.
  const std::int64_t item = static_cast<std::int64_t>(command) - kQuickLoadFirstCommand;
  if (item >= 0 && item < static_cast<std::int64_t>(names_.size()))
    return {MenuChoice::kQuickLoad, names_[static_cast<std::size_t>(item)]};
  // The default choice is kNothing with an empty name.
  return {};
}

}  // namespace velmora::editor
