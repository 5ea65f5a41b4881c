/*
 * Checks every requested program and field name against the plug-in's descriptor before touching
 * the filter. It then selects the program, loads the preset and puts the fields, in that order. It
 * returns a summary built as it goes.
 */
#include "host_settings.h"

#include <vector>

#include "host_error.h"
#include "host_module.h"
#include "presets/preset_file.h"

namespace velmora::host {

namespace {

// FindProgram gives a negative index when nothing matches; the message includes the count to help
// pick a valid one.
std::size_t ProgramOf(const EffectDescriptor& d, const std::string& wanted) {
  const int found = d.FindProgram(wanted);
  if (found >= 0) return static_cast<std::size_t>(found);
  throw HostError("no program " + wanted + " in " + d.name + " (there are " +
                  std::to_string(d.programs.size()) + ")");
}

std::size_t FieldOf(const EffectDescriptor& d, const std::string& wanted) {
  const int found = d.FindField(wanted);
  if (found >= 0) return static_cast<std::size_t>(found);
  throw HostError("no field named " + wanted + " in " + d.name);
}

}  // namespace

std::string ApplySettings(IEffectControl& control, const PluginRecord& plugin,
                          const HostOptions& options) {
  const EffectDescriptor& d = plugin.descriptor;
  // Every name is checked before anything changes.
  const std::size_t program = options.program.empty() ? 0 : ProgramOf(d, options.program);
  std::vector<std::size_t> fields;
  for (const auto& [name, value] : options.sets) fields.push_back(FieldOf(d, name));

  // A plug-in without programs gets an empty name here, so the summary reads program 0 "".
  std::string applied = "program " + std::to_string(program) + " \"" +
                        (d.programs.empty() ? "" : d.programs[program].name) + "\"";
  if (!options.program.empty() && !control.SelectProgram(program)) {
    throw HostError("selecting program " + std::to_string(program) + " failed");
  }
  if (!options.preset.empty()) {
    const std::filesystem::path path(WindowsPath(options.preset));
    std::vector<std::uint8_t> record;
    if (!ReadPresetFile(path, record, plugin.PresetLineEnds())) {
      throw HostError(options.preset + ": Error opening file");
    }
    if (!control.LoadRecord(record)) throw HostError(options.preset + ": Invalid Preset");
    applied += ", preset " + path.filename().string();
  }
  // Fields go in command-line order, so a field set twice ends with its last value. The summary
  // reads each value back from the control, so it shows what the filter holds.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    control.PutField(fields[i], options.sets[i].second);
    applied += std::string(", ") + d.fields[fields[i]].name + "=" +
               std::to_string(control.GetField(fields[i]));
  }
  return applied;
}

}  // namespace velmora::host
