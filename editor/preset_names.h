// The compressor presets' names: which folder entries are presets. Typed
// names are checked, compared and made file names as every preset's are
// (presets/preset_names.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "preset_store.h"
#include "presets/preset_file.h"
#include "presets/preset_names.h"

namespace velmora::editor {

inline constexpr std::string_view kPresetExtension = ".stp";

// A plain file whose last four characters read ".STP" once the lower-case
// letters strictly between 'a' and 'z' are made capitals gives its name
// without them; anything else gives nothing. Names that could not be
// typed back (empty, or too long for a menu item) are left out too.
std::optional<std::string> PresetNameOf(const FolderEntry& entry);

}  // namespace velmora::editor
