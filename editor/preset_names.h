// The compressor presets' names: which folder entries are presets, and which
// typed names may become file names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "preset_store.h"

namespace velmora::editor {

inline constexpr std::size_t kMaxPresetNameLength = 64;
inline constexpr std::string_view kPresetExtension = ".stp";

// A plain file whose last four characters read ".STP" once the lower-case
// letters strictly between 'a' and 'z' are made capitals gives its name
// without them; anything else gives nothing. Names that could not be
// typed back (empty, or too long for a menu item) are left out too.
std::optional<std::string> PresetNameOf(const FolderEntry& entry);

// A typed name may become a file name only when it is not empty, holds at
// most 64 characters, and has no path separator, drive colon, control
// character or other character the platform forbids in file names, and is
// not one of the platform's device names (CON, NUL, COM1, ...).
bool IsUsablePresetName(std::string_view name);

// The file of a preset: name + ".stp".
std::string PresetFileName(std::string_view name);

// Whether two names are the same preset (letters compared without case, as
// the platform's file names are).
bool SamePresetName(std::string_view a, std::string_view b);

}  // namespace velmora::editor
