/*
 * Runs the preset Load and Save dialogs against a folder, the engine's record and a view. The base
 * class lists the accepted presets, resets the edit text to the dialog's starting name and matches
 * typed names against the list. The Load model records the engine's settings on construction so
 * that Cancel can restore them, and previews listed names as they are typed. Once Finish runs,
 * every further action is ignored through Closed.
 */
#include "preset_dialogs.h"

#include "preset_library.h"
#include "preset_names.h"

namespace velmora::editor {

PresetDialog::PresetDialog(IPresetFolder& folder, IEngineRecord& engine, IPresetDialogView& view,
                           std::string start)
    : folder_(folder), engine_(engine), view_(view), start_(std::move(start)) {}

void PresetDialog::Fill() {
  names_ = ListPresets(folder_, engine_);
  view_.ShowList(names_);
  view_.SetEditText(start_);
}

// The returned pointer points into names_ and stays valid only until the next Fill.
const std::string* PresetDialog::Listed(std::string_view text) const {
  for (const std::string& name : names_)
    if (SamePresetName(name, text)) return &name;
  return nullptr;
}

void PresetDialog::Finish(std::int32_t result) {
  closed_ = true;
  result_ = result;
  view_.Close(result);
}

void PresetDialog::Delete(std::string_view text) {
  // A typed name is never taken as a path.
  if (!IsValidPresetName(text)) {
    view_.Message(kPresetMissingText);
    return;
  }
  // The result of Remove is not checked; Fill lists the folder again either way, so the list shows
  // what is really there.
  folder_.Remove(PresetFileName(text));
  Fill();
}

LoadDialogModel::LoadDialogModel(IPresetFolder& folder, IEngineRecord& engine,
                                 IPresetDialogView& view, PresetMemory& memory)
    : PresetDialog(folder, engine, view, memory.loaded), memory_(memory) {
  Fill();
  const std::int32_t size = engine_.StreamSize();
  // A zero or negative stream size leaves before_ empty.
  before_.assign(size > 0 ? static_cast<std::size_t>(size) : 0, 0);
  // With no saved record, before_ is empty, and Cancel then restores nothing.
  if (!engine_.Save(before_)) before_.clear();
}

void LoadDialogModel::EditChanged(std::string_view text) {
  if (Closed()) return;
  // The listed spelling names the file, whatever case was typed.
  if (const std::string* name = Listed(text)) LoadPreset(folder_, engine_, *name);
}

void LoadDialogModel::Confirm(std::string_view text) {
  if (Closed()) return;
  const std::string* name = Listed(text);
  if (name == nullptr) {
    view_.Message(kPresetMissingText);
    return;
  }
  const std::string confirmed = *name;
  LoadPreset(folder_, engine_, confirmed);
  // The listed spelling, not the typed one, is remembered for the next Load dialog.
  memory_.loaded = confirmed;
  // Emptied so no later Cancel can roll back the confirmed preset.
  before_ = {};
  Finish(kDialogConfirmed);
}

void LoadDialogModel::Cancel() {
  if (Closed()) return;
  // An empty before_ means the settings could not be saved at construction, so nothing is
  // restored.
  if (!before_.empty()) engine_.Load(before_);
  before_ = {};
  Finish(kDialogCancelled);
}

SaveDialogModel::SaveDialogModel(IPresetFolder& folder, IEngineRecord& engine,
                                 IPresetDialogView& view, PresetMemory& memory)
    : PresetDialog(folder, engine, view, memory.saved), memory_(memory) {
  Fill();
}

void SaveDialogModel::Confirm(std::string_view text) {
  if (Closed()) return;
  if (!IsValidPresetName(text)) {
    view_.Message(kInvalidNameText);
    return;
  }
  const std::string file = PresetFileName(text);
  // The overwrite question is asked only when the file can already be opened.
  if (!folder_.Exists(file) || view_.AskYesNo(kOverwriteText, kOverwriteCaption)) {
    const std::int32_t size = engine_.StreamSize();
    std::vector<std::uint8_t> record(size > 0 ? static_cast<std::size_t>(size) : 0);
    // An engine reporting no stream size gives an empty record, which counts as a failed save.
    if (record.empty() || !engine_.Save(record) || !folder_.Write(file, record)) {
      // The old file, if any, is still there; the dialog stays for another try.
      view_.Message(kSaveFailedText);
      return;
    }
  }
  // The typed text is remembered, so the next Save dialog starts with it.
  memory_.saved = std::string(text);
  Finish(kDialogConfirmed);
}

void SaveDialogModel::Cancel() {
  if (!Closed()) Finish(kDialogCancelled);
}

}  // namespace velmora::editor
