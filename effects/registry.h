// Every plug-in's record, for the hosts that run them without COM (the
// renderer and the tests) and for the tools that list them.
#pragma once

#include <span>
#include <string_view>

#include "shell/plugin_record.h"

namespace velmora {

std::span<const PluginRecord* const> AllEffects();
// The plug-in of that name ("echorin"), case-insensitive, or null.
const PluginRecord* FindEffect(std::string_view name);

}  // namespace velmora
