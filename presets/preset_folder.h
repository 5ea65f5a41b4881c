// The plug-in's preset folder, as the preset library needs it: a listing,
// and whole preset records read, written and removed by file name. Records
// are kept in the files with a text-mode file's line ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct FolderEntry {
  std::string name;
  bool regularFile = false;
};

class IPresetFolder {
 public:
  // In the file system's order; empty when the folder cannot be listed.
  virtual std::vector<FolderEntry> List() = 0;
  // The record a preset file holds; false when the file cannot be read.
  virtual bool ReadRecord(std::string_view fileName, std::vector<std::uint8_t>& record) = 0;
  // Creates the folder when it is missing and replaces the file as a whole.
  // False on any failure, which leaves an existing file as it was.
  virtual bool WriteRecord(std::string_view fileName, std::span<const std::uint8_t> record) = 0;
  // Removes a plain file; never a folder.
  virtual bool Remove(std::string_view fileName) = 0;

 protected:
  ~IPresetFolder() = default;
};

// A folder of the file system. File names are in the system's narrow code
// page, as the dialogs hold them.
class DirectoryFolder final : public IPresetFolder {
 public:
  explicit DirectoryFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // From a narrow path in the system's code page ("C:\...\Presets\").
  static std::filesystem::path PathOf(std::string_view narrow);

  std::vector<FolderEntry> List() override;
  bool ReadRecord(std::string_view fileName, std::vector<std::uint8_t>& record) override;
  bool WriteRecord(std::string_view fileName, std::span<const std::uint8_t> record) override;
  bool Remove(std::string_view fileName) override;

  const std::filesystem::path& Path() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace velmora
