// Bringing a filter's settings to what the command line asks for, through
// the control seam: the built-in program, then a preset file, then single
// fields, in that order, after the filter's own start on its first program.
#pragma once

#include <string>

#include "host_options.h"
#include "shell/effect_control.h"
#include "shell/plugin_record.h"

namespace velmora::host {

// What was applied, for the summary line. Throws HostError for a program or
// field the plug-in does not have and for a preset it cannot load.
std::string ApplySettings(IEffectControl& control, const PluginRecord& plugin,
                          const HostOptions& options);

}  // namespace velmora::host
