#include "preset_names.h"

#include <array>

namespace velmora::editor {

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsDeviceName(std::string_view name) {
  // The device names count with any extension, as "NUL.txt" does.
  const std::string_view stem = name.substr(0, name.find('.'));
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (const std::string_view device : kPlain)
    if (SamePresetName(stem, device)) return true;
  if (stem.size() == 4 &&
      (SamePresetName(stem.substr(0, 3), "COM") || SamePresetName(stem.substr(0, 3), "LPT")))
    return stem[3] >= '1' && stem[3] <= '9';
  return false;
}

}  // namespace

std::optional<std::string> PresetNameOf(const FolderEntry& entry) {
  if (entry.directory || entry.name.size() < kPresetExtension.size()) return std::nullopt;
  const std::size_t cut = entry.name.size() - kPresetExtension.size();
  std::string ending = entry.name.substr(cut);
  // Only the letters strictly between 'a' and 'z' are raised, as listed.
  for (char& c : ending)
    if (c > 'a' && c < 'z') c = static_cast<char>(c - 'a' + 'A');
  if (ending != ".STP") return std::nullopt;
  std::string name = entry.name.substr(0, cut);
  if (name.empty() || name.size() > kMaxPresetNameLength) return std::nullopt;
  return name;
}

bool IsUsablePresetName(std::string_view name) {
  if (name.empty() || name.size() > kMaxPresetNameLength) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) return false;
    switch (c) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        return false;
      default:
        break;
    }
  }
  return !IsDeviceName(name);
}

std::string PresetFileName(std::string_view name) {
  std::string file(name);
  file += kPresetExtension;
  return file;
}

bool SamePresetName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

}  // namespace velmora::editor
