#include "effect_setup.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "cli_error.h"
#include "presets/preset_file.h"
#include "shell/file_save.h"
#include "shell/memory_stream.h"
#include "shell/stream_record.h"

namespace velmora::cli {

namespace {

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::string ProgramList(const EffectDescriptor& effect) {
  std::string list;
  for (std::size_t i = 0; i < effect.programs.size(); ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(i) + " \"" + effect.programs[i].name + "\"";
  }
  return list;
}

std::string FieldList(const EffectDescriptor& effect) {
  std::string list;
  for (std::size_t i = 0; i < effect.fields.size(); ++i) {
    if (i > 0) list += ", ";
    list += effect.fields[i].name;
  }
  return list;
}

}  // namespace

const EffectPlugin& RequireEffect(std::string_view name) {
  if (const EffectPlugin* plugin = FindEffect(name)) return *plugin;
  std::string names;
  for (const EffectPlugin& plugin : AllEffects()) {
    if (!names.empty()) names += ", ";
    names += plugin.descriptor.name;
  }
  throw UsageError("unknown effect " + Quoted(name) + "; effects: " + names);
}

std::size_t RequireProgram(const EffectDescriptor& effect, std::string_view nameOrIndex) {
  const int index = effect.FindProgram(nameOrIndex);
  if (index < 0) {
    throw UsageError("unknown program " + Quoted(nameOrIndex) + " for " + effect.name +
                     "; programs: " + ProgramList(effect));
  }
  return static_cast<std::size_t>(index);
}

std::size_t RequireField(const EffectDescriptor& effect, std::string_view name) {
  const int index = effect.FindField(name);
  if (index < 0) {
    throw UsageError("unknown field " + Quoted(name) + " for " + effect.name +
                     "; fields: " + FieldList(effect));
  }
  return static_cast<std::size_t>(index);
}

void LoadPreset(EffectCore& core, const std::filesystem::path& path) {
  std::vector<std::uint8_t> record;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec) || !ReadPresetFile(path, record)) {
    throw RuntimeError(path.string() + ": Error opening file");
  }
  MemoryStream stream(record);
  if (FAILED(LoadRecord(core, stream))) throw RuntimeError(path.string() + ": Invalid Preset");
}

void SavePreset(EffectCore& core, const std::filesystem::path& path) {
  MemoryStream stream;
  if (FAILED(SaveRecord(core, stream, true)) || !WritePresetFile(path, stream.Bytes())) {
    throw RuntimeError(path.string() + ": cannot write the preset file");
  }
}

AppliedSettings ApplySettings(EffectCore& core, const RenderOptions& options, std::ostream& notes) {
  const EffectDescriptor& effect = core.Descriptor();
  AppliedSettings applied;
  if (options.program) applied.program = RequireProgram(effect, *options.program);
  std::vector<std::size_t> fields;
  fields.reserve(options.assignments.size());
  for (const FieldAssignment& a : options.assignments) {
    fields.push_back(RequireField(effect, a.field));
    if (a.position) {
      throw UsageError("--set-position " + a.field + ": " + effect.name +
                       " has no fader positions; use --set with a stored value");
    }
  }

  // A new filter starts on its first program.
  ApplyProgram(core, 0);
  if (applied.program != 0) ApplyProgram(core, applied.program);
  applied.description = effect.programs.empty() ? std::string("no program")
                                                : std::to_string(applied.program) + " \"" +
                                                      effect.programs[applied.program].name + "\"";

  if (options.preset) {
    LoadPreset(core, *options.preset);
    applied.description += ", then preset " + options.preset->filename().string();
  }

  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& field = effect.fields[fields[i]];
    const std::int32_t asked = options.assignments[i].value;
    core.Put(fields[i], asked);
    std::int32_t used = asked;
    core.Get(fields[i], &used);
    if (used != asked) {
      notes << "velmora: note: " << field.name << '=' << asked << " is out of range "
            << field.minimum << ".." << field.maximum << "; using " << used << '\n';
    }
    applied.description +=
        (i == 0 ? ", then " : ", ") + std::string(field.name) + '=' + std::to_string(used);
  }
  return applied;
}

namespace {

std::string PositionText(double position) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", position);
  return text;
}

}  // namespace

void LoadEnginePreset(IEngineEffect& effect, const std::filesystem::path& path) {
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  if (std::filesystem::is_directory(path, ec) || !in) {
    throw RuntimeError(path.string() + ": Error opening file");
  }
  const std::vector<std::uint8_t> record((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  if (in.bad()) throw RuntimeError(path.string() + ": Error opening file");
  if (!effect.LoadRecord(record)) throw RuntimeError(path.string() + ": Invalid Preset");
}

void SaveEnginePreset(IEngineEffect& effect, const std::filesystem::path& path) {
  const std::vector<std::uint8_t> record = effect.SaveRecord();
  // The compressors' preset files hold the record's bytes as they are.
  if (record.empty() || !SaveFile(path, record, LineEnds::kAsIs)) {
    throw RuntimeError(path.string() + ": cannot write the preset file");
  }
}

AppliedSettings ApplyEngineSettings(IEngineEffect& effect, const EffectDescriptor& descriptor,
                                    const RenderOptions& options, std::ostream& notes) {
  AppliedSettings applied;
  if (options.program) applied.program = RequireProgram(descriptor, *options.program);
  std::vector<std::size_t> fields;
  fields.reserve(options.assignments.size());
  for (const FieldAssignment& a : options.assignments)
    fields.push_back(RequireField(descriptor, a.field));

  // A new engine holds its defaults; its programs leave them as they are.
  effect.SelectProgram(applied.program);
  applied.description = descriptor.programs.empty()
                            ? std::string("no program")
                            : std::to_string(applied.program) + " \"" +
                                  descriptor.programs[applied.program].name + "\"";

  if (options.preset) {
    LoadEnginePreset(effect, *options.preset);
    applied.description += ", then preset " + options.preset->filename().string();
  }

  ParameterLink& parameters = effect.Parameters();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& field = descriptor.fields[fields[i]];
    const FieldAssignment& a = options.assignments[i];
    const auto id = static_cast<std::int32_t>(fields[i]);
    std::string item = std::string(field.name);
    if (a.position) {
      parameters.SetPosition(id, static_cast<float>(*a.position));
      item += "@" + PositionText(*a.position);
    } else {
      parameters.SetValue(id, a.value);
      const std::int32_t used = parameters.GetValue(id);
      if (used != a.value) {
        notes << "velmora: note: " << field.name << '=' << a.value << " is out of range "
              << field.minimum << ".." << field.maximum << "; using " << used << '\n';
      }
    }
    item += "=" + std::to_string(parameters.GetValue(id));
    applied.description += (i == 0 ? ", then " : ", ") + item;
  }
  return applied;
}

}  // namespace velmora::cli
