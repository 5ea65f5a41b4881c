// Which folder entries are presets, and which typed names may name one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "presets/preset_folder.h"

namespace velmora {

// A typed name may name a preset file only when it is not empty, holds at
// most 64 characters, has no path separator, drive colon, control character
// or other character Windows refuses in file names, does not end in a dot
// or a blank (which Windows would drop, naming another file), and is not a
// device name (CON, NUL, COM1, ..., with any extension). Anything else could reach outside the
// preset folder or be cut silently into a different name.
bool IsValidPresetName(std::string_view name);

// Preset names compare as the platform's file names do, without case.
bool SamePresetName(std::string_view a, std::string_view b);

// The presets of a folder listing, in the listing's order: plain files whose
// name ends in ".stp" in any letter case, without the extension, where that
// name is one a user could type back.
std::vector<std::string> PresetNames(const std::vector<FolderEntry>& entries);

// Where a name stands in a list, compared without case; -1 when absent.
int FindPresetName(const std::vector<std::string>& names, std::string_view name);

// The file of a preset: name + ".stp".
std::string PresetFileName(std::string_view name);

}  // namespace velmora
