// The Load and Save dialogs of the compressor presets as state machines:
// the window side passes in what the user did and shows what they ask for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "preset_store.h"

namespace velmora::editor {

inline constexpr std::int32_t kSavePresetDialog = 1010;
inline constexpr std::int32_t kLoadPresetDialog = 1011;
inline constexpr std::int32_t kPresetListControl = 168;  // the list with its edit field
inline constexpr std::int32_t kPresetConfirmControl = 1;
inline constexpr std::int32_t kPresetCancelControl = 2;
inline constexpr std::int32_t kPresetDeleteControl = 169;
inline constexpr std::int32_t kPresetSaveAsLabel = 170;

inline constexpr std::int32_t kDialogConfirmed = 1;
inline constexpr std::int32_t kDialogCancelled = 2;

inline constexpr std::string_view kPresetMissingText = "Preset do not exist";
inline constexpr std::string_view kOverwriteText =
    "Preset already exists\nDo you want to overwrite your settings?";
inline constexpr std::string_view kOverwriteCaption = "Warning";
inline constexpr std::string_view kDialogFailedText = "Error creating dialogue box";
inline constexpr std::string_view kInvalidNameText =
    "Invalid preset name\nA name has 1 to 64 characters, none of them \\ / : * ? \" < > |";
inline constexpr std::string_view kSaveFailedText =
    "Error saving preset\nThe preset file could not be written";

// What a dialog shows.
class IPresetDialogView {
 public:
  // Empties the list and fills it with these names (the list sorts them).
  virtual void ShowList(const std::vector<std::string>& names) = 0;
  virtual void SetEditText(std::string_view text) = 0;
  // A message with an OK button and no caption.
  virtual void Message(std::string_view text) = 0;
  // True for Yes.
  virtual bool AskYesNo(std::string_view text, std::string_view caption) = 0;
  virtual void Close(std::int32_t result) = 0;

 protected:
  ~IPresetDialogView() = default;
};

// The names last confirmed in each dialog; each dialog starts with its own.
struct PresetMemory {
  std::string loaded;
  std::string saved;
};

class PresetDialog {
 public:
  bool Closed() const { return closed_; }
  std::int32_t Result() const { return result_; }
  const std::vector<std::string>& Names() const { return names_; }
  // "&Delete": deletes NAME.stp at once, then lists the folder again and
  // puts the starting name back.
  void Delete(std::string_view text);

 protected:
  PresetDialog(IPresetFolder& folder, IEngineRecord& engine, IPresetDialogView& view,
               std::string start);
  ~PresetDialog() = default;
  void Fill();
  // The listed name the text names (letters in any case), or null.
  const std::string* Listed(std::string_view text) const;
  void Finish(std::int32_t result);

  IPresetFolder& folder_;
  IEngineRecord& engine_;
  IPresetDialogView& view_;

 private:
  std::string start_;
  std::vector<std::string> names_;
  bool closed_ = false;
  std::int32_t result_ = 0;
};

class LoadDialogModel final : public PresetDialog {
 public:
  // Lists the presets and keeps the settings from before the dialog.
  LoadDialogModel(IPresetFolder& folder, IEngineRecord& engine, IPresetDialogView& view,
                  PresetMemory& memory);
  // Typing or choosing a name: a listed one is heard at once.
  void EditChanged(std::string_view text);
  // "&Load" or a double click.
  void Confirm(std::string_view text);
  // "&Cancel": the settings from before the dialog come back.
  void Cancel();

 private:
  PresetMemory& memory_;
  std::vector<std::uint8_t> before_;
};

class SaveDialogModel final : public PresetDialog {
 public:
  SaveDialogModel(IPresetFolder& folder, IEngineRecord& engine, IPresetDialogView& view,
                  PresetMemory& memory);
  // "&Save" or a double click: the name need not be listed.
  void Confirm(std::string_view text);
  void Cancel();

 private:
  PresetMemory& memory_;
};

}  // namespace velmora::editor
