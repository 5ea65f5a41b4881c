/*
 * Decides which folder entries are presets and which typed names may name a preset file, comparing
 * names without ASCII case. PresetNames filters a listing through the preset-file rules and then
 * through IsValidPresetName, so every name it returns can be typed back. FindPresetName and
 * SamePresetName then match names case-blind, and PresetFileName builds the file name to open.
 */
#include "presets/preset_names.h"

#include <array>

#include "presets/preset_file.h"

namespace velmora {

namespace {

// Folds only ASCII letters; every other byte, including those above 127, passes unchanged.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsDeviceName(std::string_view name) {
  // The device names count with any extension, as "NUL.txt" does.
  const std::string_view stem = name.substr(0, name.find('.'));
  constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : kPlain) {
    if (SamePresetName(stem, device)) return true;
  }
  // A numbered port takes exactly one digit from 1 to 9: "com1" and "LPT9" are devices, while
  // "COM0" and "COM10" are not.
  if (stem.size() == 4 &&
      (SamePresetName(stem.substr(0, 3), "COM") || SamePresetName(stem.substr(0, 3), "LPT"))) {
    return stem[3] >= '1' && stem[3] <= '9';
  }
  return false;
}

}  // namespace

bool IsValidPresetName(std::string_view name) {
  if (name.empty() || name.size() > kMaxPresetName) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32) return false;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '/':
      case '\\':
      case '|':
      case '?':
      case '*':
        return false;
      default:
        break;
    }
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsDeviceName(name);
}

bool SamePresetName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::vector<std::string> PresetNames(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) {
    if (!IsPresetFileName(entry.name, entry.regularFile)) continue;
    std::string name = PresetName(entry.name);
    if (IsValidPresetName(name)) names.push_back(std::move(name));
  }
  return names;
}

int FindPresetName(const std::vector<std::string>& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The first match wins, so of two names differing only in case the earlier index is returned.
    if (SamePresetName(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

std::string PresetFileName(std::string_view name) {
  // The extension is always lower case, and the name is not checked here.
  return std::string(name) + ".stp";
}

}  // namespace velmora
