// Finding an effect and bringing its parameters to what the command line
// asks for, the way a filter's own interfaces would: a new filter's first
// program, then the chosen program, a preset file and single fields.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "effects/registry.h"
#include "options.h"

namespace velmora::cli {

// The effect of that name; throws UsageError listing the effects otherwise.
const EffectPlugin& RequireEffect(std::string_view name);
// A program by name or index; throws UsageError listing the programs.
std::size_t RequireProgram(const EffectDescriptor& effect, std::string_view nameOrIndex);
// A field by its exact name; throws UsageError listing the fields.
std::size_t RequireField(const EffectDescriptor& effect, std::string_view name);

// What was applied, for the summary.
struct AppliedSettings {
  std::size_t program = 0;
  std::string description;  // e.g. 0 "(Default)", then preset a.stp, then LeftSpin=10
};

// Applies program 0, options.program, options.preset and options.assignments
// in that order. Every name is checked before anything is applied. A value
// out of its field's range is clamped, with a note on notes. Throws CliError.
AppliedSettings ApplySettings(EffectCore& core, const RenderOptions& options, std::ostream& notes);

// Loads a preset file into the core; throws RuntimeError "FILE: Error opening
// file" or "FILE: Invalid Preset" and leaves the core as it was on failure.
void LoadPreset(EffectCore& core, const std::filesystem::path& path);
// Writes the core's settings as a preset file; throws RuntimeError.
void SavePreset(EffectCore& core, const std::filesystem::path& path);

// The same for a plug-in that keeps its parameters in its engine: its
// program, preset, --set values and --set-position fader positions. Its
// preset files hold the engine's record as binary bytes.
AppliedSettings ApplyEngineSettings(IEngineEffect& effect, const EffectDescriptor& descriptor,
                                    const RenderOptions& options, std::ostream& notes);
void LoadEnginePreset(IEngineEffect& effect, const std::filesystem::path& path);
void SaveEnginePreset(IEngineEffect& effect, const std::filesystem::path& path);

}  // namespace velmora::cli
