/*
 * Adapts a file-system folder to `IPresetFolder`, converting names between the system's narrow
 * code page and wide paths on Windows. Every call passes an `error_code`, so file-system failures
 * end in an empty listing or `false` rather than an exception.
 */
#include "presets/preset_folder.h"

#include <system_error>

#include "presets/preset_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmora {

namespace fs = std::filesystem;

fs::path DirectoryFolder::PathOf(std::string_view narrow) {
#ifdef _WIN32
  // An empty name gives an empty path without calling the converter.
  if (narrow.empty()) return {};
  const int size = static_cast<int>(narrow.size());
  // The first call measures and the second converts; with an explicit size no terminating null is
  // counted or written.
  const int length = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, wide.data(), length);
  return fs::path(wide);
#else
  return fs::path(std::string(narrow));
#endif
}

std::vector<FolderEntry> DirectoryFolder::List() {
  std::vector<FolderEntry> entries;
  std::error_code error;
  fs::directory_iterator it(folder_, error);
  // The first error ends the loop and keeps the entries listed so far.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code kind;
    const bool regular = it->is_regular_file(kind);
#ifdef _WIN32
    // Back to the dialogs' code page.
    const std::wstring wide = it->path().filename().wstring();
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string name(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), name.data(), length,
                        nullptr, nullptr);
#else
    std::string name = it->path().filename().string();
#endif
    // An entry whose kind cannot be read counts as not a regular file, so it is never taken for a
    // preset.
    entries.push_back({std::move(name), regular && !kind});
  }
  return entries;
}

bool DirectoryFolder::ReadRecord(std::string_view fileName, std::vector<std::uint8_t>& record) {
  return ReadPresetFile(folder_ / PathOf(fileName), record);
}

bool DirectoryFolder::WriteRecord(std::string_view fileName, std::span<const std::uint8_t> record) {
  std::error_code error;
  // A failure to create the folder is ignored here; the directory check decides.
  fs::create_directories(folder_, error);
  if (!fs::is_directory(folder_, error)) return false;
  return WritePresetFile(folder_ / PathOf(fileName), record);
}

bool DirectoryFolder::Remove(std::string_view fileName) {
  const fs::path path = folder_ / PathOf(fileName);
  std::error_code error;
  // A missing file, or a folder, returns `false` without any removal being attempted.
  if (!fs::is_regular_file(path, error)) return false;
  return fs::remove(path, error);
}

}  // namespace velmora
