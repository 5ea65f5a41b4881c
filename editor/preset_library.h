// The compressor presets: the engine's own record stored as a file of
// exactly its bytes. Only files the engine accepts as its own are listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "preset_store.h"

namespace velmora::editor {

// The preset menu's commands.
inline constexpr std::int32_t kLoadPresetCommand = 20000;
inline constexpr std::int32_t kSavePresetCommand = 20001;
inline constexpr std::int32_t kQuickLoadFirstCommand = 21000;

inline constexpr std::string_view kLoadPresetItem = "&Load Preset";
inline constexpr std::string_view kSavePresetItem = "&Save Preset";
inline constexpr std::string_view kQuickLoadItem = "&Quick Load";

// The presets of the folder in its listing order: files named *.stp (any
// letter case) whose whole content the engine's header check accepts.
std::vector<std::string> ListPresets(IPresetFolder& folder, IEngineRecord& engine);

// Reads NAME.stp whole and gives it to the engine's load. Every failure is
// silent; the engine refuses what is not its own. True when it loaded.
bool LoadPreset(IPresetFolder& folder, IEngineRecord& engine, std::string_view name);

struct MenuChoice {
  enum Kind { kNothing, kLoadDialog, kSaveDialog, kQuickLoad } kind = kNothing;
  std::string name;  // for kQuickLoad
};

// The menu as it opens: the Quick Load names (greyed when there are none),
// and what a returned command id means.
class PresetMenuModel {
 public:
  PresetMenuModel(IPresetFolder& folder, IEngineRecord& engine);
  const std::vector<std::string>& QuickLoadNames() const { return names_; }
  bool QuickLoadGreyed() const { return names_.empty(); }
  static std::int32_t QuickLoadCommand(std::size_t item) {
    return kQuickLoadFirstCommand + static_cast<std::int32_t>(item);
  }
  MenuChoice Interpret(std::int32_t command) const;

 private:
  std::vector<std::string> names_;
};

}  // namespace velmora::editor
