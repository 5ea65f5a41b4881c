// The compressors' preset folder on disk ("Presets\" beside the module):
// files are read and written as binary bytes, whole, and a save never
// leaves a half-written file under a preset's name.
#pragma once

#include <filesystem>
#include <string_view>

#include "preset_store.h"

namespace velmora::editor {

class DirectoryPresetFolder final : public IPresetFolder {
 public:
  explicit DirectoryPresetFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The folder from a narrow path in the system's code page, as the
  // module's path comes ("C:\...\Presets\").
  static DirectoryPresetFolder FromNarrow(std::string_view folder);

  std::vector<FolderEntry> List() override;
  bool Read(std::string_view fileName, std::vector<std::uint8_t>& bytes) override;
  bool Exists(std::string_view fileName) override;
  // Creates the folder when it is missing.
  bool Write(std::string_view fileName, std::span<const std::uint8_t> bytes) override;
  // Plain files only; never a folder.
  bool Remove(std::string_view fileName) override;

  const std::filesystem::path& Path() const { return folder_; }

 private:
  std::filesystem::path FileOf(std::string_view fileName) const;
  std::filesystem::path folder_;
};

}  // namespace velmora::editor
