#include "preset_names.h"

namespace velmora::editor {

std::optional<std::string> PresetNameOf(const FolderEntry& entry) {
  if (entry.directory || entry.name.size() < kPresetExtension.size()) return std::nullopt;
  const std::size_t cut = entry.name.size() - kPresetExtension.size();
  std::string ending = entry.name.substr(cut);
  // Only the letters strictly between 'a' and 'z' are raised, as listed.
  for (char& c : ending)
    if (c > 'a' && c < 'z') c = static_cast<char>(c - 'a' + 'A');
  if (ending != ".STP") return std::nullopt;
  std::string name = entry.name.substr(0, cut);
  if (name.empty() || name.size() > kMaxPresetName) return std::nullopt;
  return name;
}

}  // namespace velmora::editor
