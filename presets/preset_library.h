// The presets of one page: its folder, the names the page remembers from
// its dialogs, and loading, saving and deleting with the messages a user
// sees. The filter is reached only through its persistent stream.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "presets/preset_folder.h"
#include "shell/platform_types.h"

namespace velmora {

// The user-visible texts of the preset commands.
namespace preset_text {
inline constexpr char kNoPersistStream[] = "Error getting persist stream";
inline constexpr char kDoesNotExist[] = "Preset do not exist";
inline constexpr char kAlreadyExists[] =
    "Preset already exists\nDo you want to overwrite your settings?";
inline constexpr char kWarning[] = "Warning";
inline constexpr char kCannotOpen[] = "Error opening file";
inline constexpr char kInvalid[] = "Invalid Preset";
inline constexpr char kNoDialog[] = "Error creating dialogue box";
inline constexpr char kNameNotValid[] = "Preset name is not valid";
inline constexpr char kNotSaved[] = "Preset could not be saved";
}  // namespace preset_text

// The filter's persistent stream, through streams in memory.
class IPersistTarget {
 public:
  virtual HRESULT SaveRecord(std::vector<std::uint8_t>& record, bool clearDirty) = 0;
  virtual HRESULT LoadRecord(std::span<const std::uint8_t> record) = 0;

 protected:
  ~IPersistTarget() = default;
};

// Message boxes: without a caption and with an OK button, or a question
// with Yes and No.
class IMessages {
 public:
  virtual void Show(const char* text) = 0;
  virtual bool AskYesNo(const char* text, const char* caption) = 0;

 protected:
  ~IMessages() = default;
};

class PresetLibrary {
 public:
  PresetLibrary(IPresetFolder& folder, IMessages& messages)
      : folder_(folder), messages_(messages) {}

  IMessages& Messages() { return messages_; }
  // The folder's presets, in its listing's order.
  std::vector<std::string> Names();

  // Loads a preset into the filter. With report set, a file that cannot be
  // read shows "Error opening file" and one the filter refuses "Invalid
  // Preset"; the silent form (a preview) shows nothing.
  bool Load(IPersistTarget& target, std::string_view name, bool report);
  // Writes the filter's settings (clearing its dirty flag) as a preset,
  // creating the folder when it is missing. On failure "Preset could not be
  // saved" is shown and an existing file stays as it was.
  bool Save(IPersistTarget& target, std::string_view name);
  // Removes a preset's file; false when there was none.
  bool Delete(std::string_view name);

  // The names last confirmed in the Load and Save dialogs.
  std::string rememberedLoad;
  std::string rememberedSave;

 private:
  // The file that holds a preset: the listed file of that name (its
  // extension may be in any case), else name + ".stp".
  std::string FileOf(std::string_view name);

  IPresetFolder& folder_;
  IMessages& messages_;
};

}  // namespace velmora
