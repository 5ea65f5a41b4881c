/*
 * Maps plain preset file names to paths inside folder_ and does the folder's listing, reading,
 * existence checks, writing and deleting. On Windows, narrow names go through the system ANSI code
 * page; elsewhere they are used byte for byte. The filesystem calls take error_code overloads, so
 * failures come back as false or an empty result.
 */
#include "preset_directory.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "shell/file_save.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmora::editor {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
fs::path PathOfNarrow(std::string_view narrow) {
  // An empty name gives an empty path without calling the converter.
  if (narrow.empty()) return {};
  const int size = static_cast<int>(narrow.size());
  // The first call only measures the wide length; the second fills the buffer. A failed measure
  // gives length 0 and so an empty path.
  const int length = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, wide.data(), length);
  return fs::path(wide);
}

std::string NarrowOf(const fs::path& path) {
  const std::wstring wide = path.wstring();
  // The same two-pass measure-then-convert as above, from wide back to the code page.
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), narrow.data(),
                      length, nullptr, nullptr);
  return narrow;
}
#else
fs::path PathOfNarrow(std::string_view narrow) {
  return fs::path(std::string(narrow));
}
std::string NarrowOf(const fs::path& path) {
  return path.string();
}
#endif

}  // namespace

DirectoryPresetFolder DirectoryPresetFolder::FromNarrow(std::string_view folder) {
  return DirectoryPresetFolder(PathOfNarrow(folder));
}

fs::path DirectoryPresetFolder::FileOf(std::string_view fileName) const {
  return folder_ / PathOfNarrow(fileName);
}

std::vector<FolderEntry> DirectoryPresetFolder::List() {
  std::vector<FolderEntry> entries;
  std::error_code error;
  // A folder that cannot be opened sets error, and the loop then adds nothing.
  fs::directory_iterator it(folder_, error);
  // An error while advancing stops the loop but keeps the entries gathered so far.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code kind;
    // If the kind cannot be read, directory stays false and the entry is listed as a file.
    const bool directory = it->is_directory(kind);
    entries.push_back({NarrowOf(it->path().filename()), directory});
  }
  return entries;
}

bool DirectoryPresetFolder::Read(std::string_view fileName, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::error_code error;
  const fs::path file = FileOf(fileName);
  // Directories and missing paths are refused before any stream is opened.
  if (!fs::is_regular_file(file, error)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reading to the end sets the fail and eof bits, so only badbit counts as a failed read.
  return !in.bad();
}

bool DirectoryPresetFolder::Exists(std::string_view fileName) {
  // A file that exists but cannot be opened counts as absent.
  std::ifstream in(FileOf(fileName), std::ios::binary);
  return static_cast<bool>(in);
}

bool DirectoryPresetFolder::Write(std::string_view fileName, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  // The creation error is ignored; the is_directory check that follows decides whether writing
  // goes on.
  fs::create_directories(folder_, error);
  if (!fs::is_directory(folder_, error)) return false;
  // A failed save leaves the file that was there as it was.
  return SaveFile(FileOf(fileName), bytes, LineEnds::kAsIs);
}

bool DirectoryPresetFolder::Remove(std::string_view fileName) {
  const fs::path file = FileOf(fileName);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return false;
  // With error_code, a failed remove returns false instead of throwing.
  return fs::remove(file, error);
}

}  // namespace velmora::editor
