// The Load and Save dialogs and the context menu's preset commands, as
// state machines over a small view (the list, the edit field, closing), so
// that the same rules run under the platform's dialogs and in tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "presets/preset_library.h"

namespace velmora {

// Dialog results: confirmed with the button, by a double click in the list,
// or cancelled.
inline constexpr int kPresetConfirmed = 1;
inline constexpr int kPresetDoubleClicked = 1045;
inline constexpr int kPresetCancelled = 2;

class IPresetDialogView {
 public:
  // Replaces the list's entries (the list keeps itself sorted).
  virtual void ShowNames(const std::vector<std::string>& names) = 0;
  virtual void SetEditText(const std::string& text) = 0;
  virtual void Close(int result) = 0;

 protected:
  ~IPresetDialogView() = default;
};

class PresetDialog {
 public:
  // Deletes the preset the edit field names, at once, then lists the folder
  // again and puts the starting name back into the edit field.
  void Delete(std::string_view editText);
  const std::vector<std::string>& Names() const { return names_; }

 protected:
  PresetDialog(PresetLibrary& library, IPersistTarget& target, IPresetDialogView& view,
               std::string start)
      : library_(library), target_(target), view_(view), start_(std::move(start)) {}
  ~PresetDialog() = default;
  void Fill();
  // The listed spelling of a typed name, or nothing.
  const std::string* Listed(std::string_view text) const;

  PresetLibrary& library_;
  IPersistTarget& target_;
  IPresetDialogView& view_;
  std::string start_;
  std::vector<std::string> names_;
};

// Load: each preset the user picks or types is heard at once; Cancel puts
// back the settings from before the dialog opened.
class LoadPresetDialog final : public PresetDialog {
 public:
  LoadPresetDialog(PresetLibrary& library, IPersistTarget& target, IPresetDialogView& view)
      : PresetDialog(library, target, view, library.rememberedLoad) {}

  void Open();
  // The list's selection or the edit field's text changed to text.
  void TextChanged(std::string_view text);
  void Confirm(std::string_view editText, int how);
  void Cancel();

 private:
  std::vector<std::uint8_t> before_;
  bool haveBefore_ = false;
};

// Save: writes the filter's settings under the typed name, asking before it
// replaces an existing preset.
class SavePresetDialog final : public PresetDialog {
 public:
  SavePresetDialog(PresetLibrary& library, IPersistTarget& target, IPresetDialogView& view)
      : PresetDialog(library, target, view, library.rememberedSave) {}

  void Open();
  void Confirm(std::string_view editText, int how);
  void Cancel();
};

// The context menu's commands.
inline constexpr int kLoadPresetCommand = 20000;
inline constexpr int kSavePresetCommand = 20001;
inline constexpr int kQuickLoadCommand = 21000;  // + the preset's place in the listing

enum class PresetCommandKind { kNone, kLoadDialog, kSaveDialog, kQuickLoad };

struct PresetCommand {
  PresetCommandKind kind = PresetCommandKind::kNone;
  std::size_t index = 0;  // for kQuickLoad
};

PresetCommand DecodePresetCommand(int command, std::size_t quickLoadCount);

}  // namespace velmora
