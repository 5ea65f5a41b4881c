/*
 * Keeps the rules of the Load and Save dialogs separate from any window, driving an
 * `IPresetDialogView` through the library. `Fill` relists the folder and resets the edit text to
 * the remembered name. Load snapshots the filter on opening, previews each listed name silently
 * and restores the snapshot on cancel. Save validates the name and asks before overwriting.
 * `DecodePresetCommand` maps context-menu ids to commands.
 */
#include "presets/preset_dialogs.h"

#include "presets/preset_names.h"

namespace velmora {

void PresetDialog::Fill() {
  // The folder is read afresh on each fill, so presets added or removed outside the dialog show
  // up.
  names_ = library_.Names();
  view_.ShowNames(names_);
  view_.SetEditText(start_);
}

const std::string* PresetDialog::Listed(std::string_view text) const {
  const int i = FindPresetName(names_, text);
  // The pointer points into `names_` and stays valid only until the next `Fill`.
  return i < 0 ? nullptr : &names_[static_cast<std::size_t>(i)];
}

void PresetDialog::Delete(std::string_view editText) {
  if (!IsValidPresetName(editText)) {
    library_.Messages().Show(preset_text::kDoesNotExist);
    return;
  }
  const std::string* listed = Listed(editText);
  // The listed spelling is used when there is one, so a name typed in another letter case still
  // deletes the existing file.
  library_.Delete(listed != nullptr ? *listed : std::string(editText));
  Fill();
}

void LoadPresetDialog::Open() {
  // The snapshot is taken without clearing the dirty flag; if it fails, `Cancel` leaves the
  // previewed settings in place.
  haveBefore_ = SUCCEEDED(target_.SaveRecord(before_, false));
  Fill();
}

void LoadPresetDialog::TextChanged(std::string_view text) {
  // Only names already listed are previewed, without messages, so partial typing loads nothing.
  if (const std::string* listed = Listed(text)) library_.Load(target_, *listed, false);
}

void LoadPresetDialog::Confirm(std::string_view editText, int how) {
  const std::string* listed = Listed(editText);
  if (listed == nullptr) {
    library_.Messages().Show(preset_text::kDoesNotExist);
    return;
  }
  // Copied because `listed` points into `names_`.
  const std::string name = *listed;
  library_.Load(target_, name, true);
  // The remembered name becomes the start text of the next Load dialog.
  library_.rememberedLoad = name;
  view_.Close(how);
}

void LoadPresetDialog::Cancel() {
  if (haveBefore_) target_.LoadRecord(before_);
  view_.Close(kPresetCancelled);
}

void SavePresetDialog::Open() {
  Fill();
}

void SavePresetDialog::Confirm(std::string_view editText, int how) {
  if (!IsValidPresetName(editText)) {
    library_.Messages().Show(preset_text::kNameNotValid);
    return;
  }
  const std::string* listed = Listed(editText);
  // Answering No leaves the dialog open with the text unchanged.
  if (listed != nullptr &&
      !library_.Messages().AskYesNo(preset_text::kAlreadyExists, preset_text::kWarning)) {
    return;
  }
  const std::string name = listed != nullptr ? *listed : std::string(editText);
  // On failure the library has already shown its message, and the dialog stays open.
  if (!library_.Save(target_, name)) return;
  library_.rememberedSave = name;
  view_.Close(how);
}

void SavePresetDialog::Cancel() {
  view_.Close(kPresetCancelled);
}

PresetCommand DecodePresetCommand(int command, std::size_t quickLoadCount) {
  if (command == kLoadPresetCommand) return {PresetCommandKind::kLoadDialog, 0};
  if (command == kSavePresetCommand) return {PresetCommandKind::kSaveDialog, 0};
  // With three quick-load presets, 21000 to 21002 give indexes 0 to 2 and 21003 gives `kNone`; the
  // lower bound is checked first, so the subtraction is never negative when cast.
  if (command >= kQuickLoadCommand &&
      static_cast<std::size_t>(command - kQuickLoadCommand) < quickLoadCount) {
    return {PresetCommandKind::kQuickLoad, static_cast<std::size_t>(command - kQuickLoadCommand)};
  }
  return {};
}

}  // namespace velmora
