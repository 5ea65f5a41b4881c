/*
 * Turns the user's choice of effect, program, preset file and field assignments into the state of
 * an effect instance. Lookups by name throw UsageError that lists the valid choices. LoadPreset
 * reads a record, refuses one that belongs to a different registered effect, loads it, and notes
 * values the load brought into range. ApplySettings checks every name and fader request before
 * changing anything, then selects the program, loads the preset and applies the assignments in the
 * order given, building a text description of what was applied.
 */
#include "effect_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "cli_error.h"
#include "error_words.h"
#include "presets/preset_file.h"
#include "shell/record_header.h"
#include "shell/file_save.h"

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

const PluginRecord& RequireEffect(std::string_view name) {
  // When no effect matches, the error lists every registered name in registry order.
  if (const PluginRecord* plugin = FindEffect(name)) return *plugin;
  std::string names;
  for (const PluginRecord* plugin : AllEffects()) {
    if (!names.empty()) names += ", ";
    names += plugin->descriptor.name;
  }
  throw UsageError("unknown effect " + Quoted(name) + "; effects: " + names);
}

std::size_t RequireProgram(const EffectDescriptor& effect, std::string_view nameOrIndex) {
  // A negative index means neither a program name nor an index matched.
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

namespace {

std::string PositionText(double position) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", position);
  return text;
}

}  // namespace

namespace {

// "hallmere" as a name in a sentence: "Hallmere".
std::string Capitalised(std::string_view name) {
  std::string text(name);
  // Only an ASCII lower-case first letter changes; subtracting 32 moves it to upper case, so 'h'
  // (104) becomes 'H' (72).
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

std::string WithArticle(const std::string& noun) {
  // Only upper-case vowels are tested, which is why it is given the Capitalised name.
  const bool vowel = !noun.empty() && std::string_view("AEIOU").find(noun[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + noun;
}

// The effect whose records carry the identifier a record starts with.
const PluginRecord* OwnerOfRecord(std::span<const std::uint8_t> record) {
  // A record too short for a header has no owner here; LoadRecord then decides whether it loads.
  if (record.size() < kRecordHeaderSize) return nullptr;
  const Guid identifier = ReadRecordHeader(record.data()).identifier;
  for (const PluginRecord* plugin : AllEffects()) {
    if (plugin->descriptor.parametersIid == identifier) return plugin;
  }
  return nullptr;
}

// The load keeps each value in its range, as the filter does; says where the
// file held something else. A record in field order names the fields; an
// engine's record, in an order of its own, is compared as saved again.
void NoteBroughtIntoRange(IEffectControl& control, const PluginRecord& plugin,
                          std::span<const std::uint8_t> loaded, const std::string& shown,
                          std::ostream& notes) {
  const EffectDescriptor& effect = plugin.descriptor;
  // Each stored value takes 4 bytes after the header. This is called only after LoadRecord has
  // accepted the bytes.
  const std::size_t slots = (loaded.size() - kRecordHeaderSize) / 4;
  // An engine's record is not in field order, so it is saved again and compared slot by slot, and
  // only the number of differences can be reported.
  if (plugin.KeepsParametersInEngine()) {
    const std::vector<std::uint8_t> saved = SavedRecord(control);
    std::size_t changed = 0;
    // Stops at whichever record is shorter.
    for (std::size_t i = 0; i < slots && kRecordHeaderSize + 4 * i + 4 <= saved.size(); ++i) {
      changed += ReadRecordField(loaded.data(), i) != ReadRecordField(saved.data(), i);
    }
    if (changed > 0) {
      notes << "velmora: note: " << shown << ": " << changed << " stored value"
            << (changed == 1 ? " was" : "s were") << " out of range and brought into it\n";
    }
    return;
  }
  for (std::size_t i = 0; i < std::min(effect.fields.size(), slots); ++i) {
    const std::int32_t held = ReadRecordField(loaded.data(), i);
    const std::int32_t used = control.GetField(i);
    const FieldSpec& field = effect.fields[i];
    // Reported only when the value both changed and lay outside the field's range, so a change
    // with another cause is not called a range correction.
    if (held != used && (held < field.minimum || held > field.maximum)) {
      notes << "velmora: note: " << shown << ": " << field.name << '=' << held
            << " is out of range " << field.minimum << ".." << field.maximum << "; using "
            << used << '\n';
    }
  }
}

}  // namespace

void LoadPreset(IEffectControl& control, const PluginRecord& plugin,
                const std::filesystem::path& path, std::ostream& notes) {
  std::error_code ec;
  std::vector<std::uint8_t> bytes;
  // The error-code overload does not throw; it gives false when the path cannot be examined.
  if (std::filesystem::is_directory(path, ec)) {
    throw RuntimeError(path.string() + ": is a directory, not a preset file");
  }
  if (!ReadPresetFile(path, bytes, plugin.PresetLineEnds())) {
    // OpenForReadingFailure names the system's reason when it can find one.
    throw RuntimeError(path.string() + ": Error opening file: " + OpenForReadingFailure(path).value_or("it cannot be read"));
  }
  const PluginRecord* owner = OwnerOfRecord(bytes);
  // An unrecognised identifier passes on to LoadRecord; only a record of another registered effect
  // is refused by name, for example "a.preset is a Hallmere preset, not Mirellon's".
  if (owner != nullptr && owner != &plugin) {
    throw RuntimeError(path.string() + " is " + WithArticle(Capitalised(owner->descriptor.name)) +
                       " preset, not " + Capitalised(plugin.descriptor.name) + "'s");
  }
  if (!control.LoadRecord(bytes)) throw RuntimeError(path.string() + ": Invalid Preset");
  NoteBroughtIntoRange(control, plugin, bytes, path.filename().string(), notes);
}

void SavePreset(IEffectControl& control, const PluginRecord& plugin,
                const std::filesystem::path& path) {
  const std::vector<std::uint8_t> record = SavedRecord(control);
  // An empty record is refused before any file is created.
  if (record.empty()) {
    throw RuntimeError(CannotWrite(path, "the effect gave no settings to save"));
  }
  FileSave save(path, plugin.PresetLineEnds());
  // Commit is reached only when Write succeeded.
  if (!save.Write(record) || !save.Commit()) {
    throw RuntimeError(CannotWrite(path, SaveFailure(path, save)));
  }
}

namespace {

// Sets a field from a value with a unit, as the panel would read it.
void PutQuantity(IEffectControl& control, const EffectDescriptor& effect, std::size_t field,
                 const FieldAssignment& a, std::ostream& notes) {
  const FieldSpec& spec = effect.fields[field];
  std::vector<std::int32_t> block(effect.fields.size());
  // ResolveQuantity gets every field's current value, not only this one, so the block is filled
  // from the control first.
  for (std::size_t f = 0; f < block.size(); ++f) block[f] = control.GetField(f);
  ResolvedValue resolved;
  const ResolveError error = ResolveQuantity(effect, field, block.data(), *a.quantity, resolved);
  const std::string given = "--set " + std::string(spec.name) + '=' + a.typed;
  if (error == ResolveError::kWrongUnit) {
    throw UsageError(given + ": " + spec.name + " is in " + UnitOfField(spec).words + ", not " +
                     a.quantity->symbol);
  }
  if (error == ResolveError::kNoUnit) {
    throw UsageError(given + ": " + spec.name + " has no unit; give a stored value from " +
                     std::to_string(spec.minimum) + " to " + std::to_string(spec.maximum));
  }
  // The control may still adjust the resolved value, so the note reads the value back with
  // GetField.
  control.PutField(field, resolved.stored);
  if (resolved.outOfRange) {
    // The note a stored value out of range gets, in the field's unit.
    const auto reads = [&](std::int32_t value) {
      // Writes into the local block to convert any stored value to its readout; the control itself
      // is not changed.
      block[field] = value;
      return FieldReadout(effect, field, block.data());
    };
    const std::string symbol = UnitOfField(spec).symbol;
    notes << "velmora: note: " << spec.name << '=' << a.typed << " is out of range "
          << reads(resolved.lowestStored) << ".." << reads(resolved.highestStored) << ' '
          << symbol << "; using " << control.GetField(field) << " ("
          << reads(control.GetField(field)) << ' ' << symbol << ")\n";
  }
}

}  // namespace

AppliedSettings ApplySettings(EffectInstance& instance, const RenderOptions& options,
                              std::ostream& notes) {
  const PluginRecord& plugin = instance.Plugin();
  const EffectDescriptor& effect = plugin.descriptor;
  IEffectControl& control = instance.Control();
  ParameterLink* faders = instance.Link();
  AppliedSettings applied;
  // An unknown program throws before anything in the instance is changed.
  if (options.program) applied.program = RequireProgram(effect, *options.program);
  std::vector<std::size_t> fields;
  fields.reserve(options.assignments.size());
  for (const FieldAssignment& a : options.assignments) {
    // All field names and position requests are checked in this first pass, so a bad --set is
    // reported before the program, preset or any other field is touched.
    fields.push_back(RequireField(effect, a.field));
    if (a.position && faders == nullptr) {
      throw UsageError("--set-position " + a.field + ": " + effect.name +
                       " has no fader positions; use --set with a stored value");
    }
  }

  // The instance starts on its first program, as a new filter does.
  if (applied.program != 0) control.SelectProgram(applied.program);
  applied.description = effect.programs.empty() ? std::string("no program")
                                                : std::to_string(applied.program) + " \"" +
                                                      effect.programs[applied.program].name + "\"";

  if (options.preset) {
    LoadPreset(control, plugin, *options.preset, notes);
    applied.description += ", then preset " + options.preset->filename().string();
  }

  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& field = effect.fields[fields[i]];
    const FieldAssignment& a = options.assignments[i];
    std::string item = std::string(field.name);
    if (a.position) {
      faders->SetPosition(static_cast<std::int32_t>(fields[i]), static_cast<float>(*a.position));
      item += '@';
      item += PositionText(*a.position);
    } else if (a.quantity) {
      PutQuantity(control, effect, fields[i], a, notes);
    } else {
      control.PutField(fields[i], a.value);
      // Read back to catch a value the control clamped, which the note then reports.
      const std::int32_t used = control.GetField(fields[i]);
      if (used != a.value) {
        notes << "velmora: note: " << field.name << '=' << a.value << " is out of range "
              << field.minimum << ".." << field.maximum << "; using " << used << '\n';
      }
    }
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict
    // overlap for "literal" + std::string here.
    item += '=';
    item += std::to_string(control.GetField(fields[i]));
    // The first item follows ", then " and later ones follow ", ". For example, program 0 with two
    // fields gives 0 "NAME", then A=1, B=2.
    applied.description += (i == 0 ? ", then " : ", ") + item;
  }
  return applied;
}

}  // namespace velmora::cli
