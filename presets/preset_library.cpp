/*
 * Ties a preset folder to the filter's persistent stream. Each operation checks the name with
 * `IsValidPresetName` and resolves its file through `FileOf`, which lists the folder again on
 * every call.
 */
#include "presets/preset_library.h"

#include "presets/preset_file.h"
#include "presets/preset_names.h"

namespace velmora {

std::vector<std::string> PresetLibrary::Names() {
  return PresetNames(folder_.List());
}

std::string PresetLibrary::FileOf(std::string_view name) {
  std::string found;
  for (const FolderEntry& entry : folder_.List()) {
    if (!IsPresetFileName(entry.name, entry.regularFile)) continue;
    const std::string listed = PresetName(entry.name);
    // An exact match returns at once; the first file that `SamePresetName` accepts is kept only as
    // a fallback. For "warm" with "Warm.STP" listed before "warm.stp", "warm.stp" is returned.
    if (listed == name) return entry.name;
    if (found.empty() && SamePresetName(listed, name)) found = entry.name;
  }
  // When nothing is listed, a new file name is built for the preset.
  return found.empty() ? PresetFileName(name) : found;
}

bool PresetLibrary::Load(IPersistTarget& target, std::string_view name, bool report) {
  std::vector<std::uint8_t> record;
  // An invalid name and an unreadable file give the same message.
  if (!IsValidPresetName(name) || !folder_.ReadRecord(FileOf(name), record)) {
    if (report) messages_.Show(preset_text::kCannotOpen);
    return false;
  }
  if (FAILED(target.LoadRecord(record))) {
    if (report) messages_.Show(preset_text::kInvalid);
    return false;
  }
  return true;
}

bool PresetLibrary::Save(IPersistTarget& target, std::string_view name) {
  std::vector<std::uint8_t> record;
  // The checks short-circuit, so the folder is written only after the filter produced a record,
  // and one message covers all three failures.
  const bool saved = IsValidPresetName(name) && SUCCEEDED(target.SaveRecord(record, true)) &&
                     folder_.WriteRecord(FileOf(name), record);
  if (!saved) messages_.Show(preset_text::kNotSaved);
  return saved;
}

bool PresetLibrary::Delete(std::string_view name) {
  // Deleting shows no message; the caller decides what to tell the user.
  return IsValidPresetName(name) && folder_.Remove(FileOf(name));
}

}  // namespace velmora
