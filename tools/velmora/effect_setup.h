// Finding an effect and bringing its parameters to what the command line
// asks for, the way a filter's own interfaces would: a new filter's first
// program, then the chosen program, a preset file and single fields. Every
// effect is reached the same way, through its control seam.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "effects/registry.h"
#include "options.h"
#include "shell/effect_instance.h"

namespace velmora::cli {

// The effect of that name; throws UsageError listing the effects otherwise.
const PluginRecord& RequireEffect(std::string_view name);
// A program by name or index; throws UsageError listing the programs.
std::size_t RequireProgram(const EffectDescriptor& effect, std::string_view nameOrIndex);
// A field by its exact name; throws UsageError listing the fields.
std::size_t RequireField(const EffectDescriptor& effect, std::string_view name);

// What was applied, for the summary.
struct AppliedSettings {
  std::size_t program = 0;
  std::string description;  // e.g. 0 "(Default)", then preset a.stp, then LeftSpin=10
};

// Applies options.program, options.preset and options.assignments in that
// order to an instance that starts on its first program. Every name is
// checked before anything is applied. A value out of its field's range is
// clamped, with a note on notes; a fader position needs an effect whose
// parameters have them. Throws CliError.
AppliedSettings ApplySettings(EffectInstance& instance, const RenderOptions& options,
                              std::ostream& notes);

// Loads a preset file (its record in the plug-in's preset form); throws
// RuntimeError "FILE: Error opening file", "FILE is a Hallmere preset, not
// Echorin's" or "FILE: Invalid Preset" and leaves the settings as they were
// on failure. Values the load brought into range are noted on notes.
void LoadPreset(IEffectControl& control, const PluginRecord& plugin,
                const std::filesystem::path& path, std::ostream& notes);
// Writes the settings as a preset file; throws RuntimeError.
void SavePreset(IEffectControl& control, const PluginRecord& plugin,
                const std::filesystem::path& path);

}  // namespace velmora::cli
