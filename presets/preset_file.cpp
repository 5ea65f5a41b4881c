#include "preset_file.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace velmora {

std::vector<std::uint8_t> EncodePresetBytes(std::span<const std::uint8_t> record) {
  std::vector<std::uint8_t> out;
  out.reserve(record.size() + 8);
  for (const std::uint8_t b : record) {
    if (b == 0x0A) out.push_back(0x0D);
    out.push_back(b);
  }
  return out;
}

std::vector<std::uint8_t> DecodePresetBytes(std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> out;
  out.reserve(file.size());
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == 0x0D && i + 1 < file.size() && file[i + 1] == 0x0A) continue;
    out.push_back(file[i]);
  }
  return out;
}

bool IsPresetFileName(std::string_view fileName, bool isRegularFile) {
  if (!isRegularFile || fileName.size() < 4) return false;
  const std::string_view ext = fileName.substr(fileName.size() - 4);
  constexpr std::string_view kExt = ".stp";
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(ext[i])) != kExt[i]) return false;
  }
  return true;
}

std::string PresetName(std::string_view fileName) {
  return std::string(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));
}

bool WritePresetFile(const std::filesystem::path& path, std::span<const std::uint8_t> record) {
  const std::vector<std::uint8_t> bytes = EncodePresetBytes(record);
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

bool ReadPresetFile(const std::filesystem::path& path, std::vector<std::uint8_t>& record) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  record = DecodePresetBytes(file);
  return true;
}

}  // namespace velmora
