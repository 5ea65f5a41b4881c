/*
 * Converts between in-memory records and their on-disk line-end encoding, recognises preset file
 * names by a case-insensitive ".stp" ending, and reads and writes whole preset files.
 */
#include "preset_file.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>


namespace velmora {

std::vector<std::uint8_t> EncodePresetBytes(std::span<const std::uint8_t> record) {
  return TextModeBytes(record);
}

std::vector<std::uint8_t> DecodePresetBytes(std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> out;
  out.reserve(file.size());
  for (std::size_t i = 0; i < file.size(); ++i) {
    // Only a 0x0D directly followed by 0x0A is dropped: 41 0D 0A 0D 42 becomes 41 0A 0D 42.
    if (file[i] == 0x0D && i + 1 < file.size() && file[i + 1] == 0x0A) continue;
    out.push_back(file[i]);
  }
  return out;
}

bool IsPresetFileName(std::string_view fileName, bool isRegularFile) {
  // Names shorter than four characters are rejected before the extension is cut off.
  if (!isRegularFile || fileName.size() < 4) return false;
  const std::string_view ext = fileName.substr(fileName.size() - 4);
  constexpr std::string_view kExt = ".stp";
  for (std::size_t i = 0; i < 4; ++i) {
    // Converting to `unsigned char` keeps `tolower` defined for bytes above 127, and ".STP"
    // compares equal to ".stp".
    if (std::tolower(static_cast<unsigned char>(ext[i])) != kExt[i]) return false;
  }
  return true;
}

std::string PresetName(std::string_view fileName) {
  // A name shorter than four characters gives an empty preset name.
  return std::string(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));
}

bool WritePresetFile(const std::filesystem::path& path, std::span<const std::uint8_t> record) {
  return SaveFile(path, record, LineEnds::kText);
}

bool ReadPresetFile(const std::filesystem::path& path, std::vector<std::uint8_t>& record,
                    LineEnds lineEnds) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  // Reaching the end sets eof and fail, which is normal; only `bad` marks a read error.
  if (in.bad()) return false;
  record = lineEnds == LineEnds::kText ? DecodePresetBytes(file) : file;
  return true;
}

}  // namespace velmora
