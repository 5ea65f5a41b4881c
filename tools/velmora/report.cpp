/*
 * Turns a finished render's RenderSummary into the text summary or a one-line JSON object, and
 * prints the tables of effects, fields and programs from their descriptors. Small formatters
 * (Format, Seconds, ChannelLabel, PeakText) are shared by the text and JSON paths, and the tables
 * are built as rows of strings that PrintTable aligns. The text summary lists each stage
 * separately only when there is more than one, while the JSON always writes an effects array.
 * Decibels are 20·log10 of a linear value; zero, negative or NaN values become "-inf" in text and
 * null in JSON.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "effects/registry.h"
#include "shell/field_units.h"

namespace velmora::cli {

namespace {

// Prints one double through a printf format into a 64-byte buffer; longer results are truncated by
// snprintf. For example, "%.3f s" with 1.5 gives "1.500 s".
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A zero sample rate gives "0.000 s" instead of dividing by zero; 44100 frames at 44100 Hz give
// "1.000 s".
std::string Seconds(std::uint64_t frames, std::uint32_t sampleRate) {
  return Format("%.3f s", sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0);
}

// One channel is "mono" and two are "L" and "R"; with any other count the labels are 1-based
// numbers, so channel 2 of 6 is "3".
std::string ChannelLabel(std::size_t channel, std::size_t channels) {
  if (channels == 1) return "mono";
  if (channels == 2) return channel == 0 ? "L" : "R";
  return std::to_string(channel + 1);
}

// Left-aligned columns separated by two spaces; columns listed in
// rightAligned are aligned to the right.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                const std::vector<bool>& rightAligned) {
  // Each column's width is that of its longest cell in any row, and rows may have different
  // lengths: widths grows to the longest row.
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Never negative, because widths[c] was taken as the maximum over every row, including this
      // one.
      const std::string pad(widths[c] - row[c].size(), ' ');
      // A column past the end of rightAligned is left-aligned.
      const bool right = c < rightAligned.size() && rightAligned[c];
      if (c > 0) line += "  ";
      line += right ? pad + row[c] : row[c] + pad;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

}  // namespace

std::string PeakText(double peak) {
  if (!(peak > 0.0)) return "-inf dBFS";
  return Format("%.2f dBFS", 20.0 * std::log10(peak));
}

namespace {

// Prints nothing when there are no meters; in a chain the prefix is the stage's effect name. A
// value of 0.25 prints as "0.2500 (-12.04 dB)".
void PrintMeters(std::ostream& out, const std::vector<std::pair<std::string, double>>& meters,
                 const std::string& prefix) {
  if (meters.empty()) return;
  out << "meters:     " << prefix;
  for (std::size_t m = 0; m < meters.size(); ++m) {
    if (m > 0) out << ", ";
    const double v = meters[m].second;
    out << meters[m].first << ' ' << Format("%.4f", v) << " ("
        << (v > 0.0 ? Format("%.2f dB", 20.0 * std::log10(v)) : std::string("-inf dB")) << ')';
  }
  out << '\n';
}

}  // namespace

void PrintSummary(std::ostream& out, const RenderSummary& s) {
  // A chain names its effects in order and gives each one's settings on a
  // line of its own, led by its name.
  const bool chained = s.stages.size() > 1;
  out << "effect:     ";
  // With zero or one stages the top-level fields are printed; the loop below runs only for a
  // chain.
  if (!chained) out << s.effect << " (" << s.displayName << ")";
  for (std::size_t k = 0; chained && k < s.stages.size(); ++k) {
    out << (k > 0 ? ", then " : "") << s.stages[k].effect << " (" << s.stages[k].displayName
        << ")";
  }
  out << '\n';
  if (!chained) out << "program:    " << s.settings << '\n';
  for (std::size_t k = 0; chained && k < s.stages.size(); ++k) {
    out << "program:    " << s.stages[k].effect << ": " << s.stages[k].settings << '\n';
  }
  out << "input:      " << s.input << " (" << s.inputFormat << ")\n";
  out << "output:     " << s.output << " (" << s.outputFormat << ")\n";
  out << "frames in:  " << s.framesIn << " (" << Seconds(s.framesIn, s.sampleRate) << ")\n";
  out << "frames out: " << s.framesOut << " (" << Seconds(s.framesOut, s.sampleRate) << ")\n";
  out << "tail:       " << s.tailFrames << " frames (" << Seconds(s.tailFrames, s.sampleRate)
      << ")";
  // %g drops trailing zeros, so a 30-second limit prints as "30 s".
  if (s.tailCut) out << ", cut at the limit of " << Format("%g", s.maxTailSeconds) << " s";
  if (s.silenceCut > 0) {
    out << ", to its last sound (" << s.silenceCut << " frames of silence after it dropped)";
  }
  out << '\n';
  out << "peak:       ";
  // Peaks and clip counts are separate lists, each labelled by its own length.
  for (std::size_t c = 0; c < s.peaks.size(); ++c) {
    if (c > 0) out << ", ";
    out << ChannelLabel(c, s.peaks.size()) << ' ' << PeakText(s.peaks[c]);
  }
  out << '\n';
  out << "clipped:    ";
  for (std::size_t c = 0; c < s.clipped.size(); ++c) {
    if (c > 0) out << ", ";
    out << ChannelLabel(c, s.clipped.size()) << ' ' << s.clipped[c];
  }
  // The clip count's wording follows the output format: floats are counted above full scale,
  // integers at the output's bit depth.
  if (s.floatOutput) {
    out << " samples above full scale\n";
  } else {
    out << " samples at " << s.outputBits << "-bit full scale\n";
  }
  if (!chained) PrintMeters(out, s.meters, "");
  for (std::size_t k = 0; chained && k < s.stages.size(); ++k) {
    PrintMeters(out, s.stages[k].meters, s.stages[k].effect + ": ");
  }
  // Real-time factor is output audio seconds over wall seconds: 441000 frames at 44100 Hz (10 s)
  // rendered in 2 s print "5.0x real time". With zero wall time the factor is left out, avoiding a
  // division by zero.
  const double audioSeconds =
      s.sampleRate > 0 ? static_cast<double>(s.framesOut) / s.sampleRate : 0.0;
  out << "time:       " << Format("%.3f s", s.wallSeconds);
  if (s.wallSeconds > 0)
    out << " (" << Format("%.1fx", audioSeconds / s.wallSeconds) << " real time)";
  out << '\n';
}

namespace {

// A JSON string: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + '"';
}

// A number JSON can hold; null for silence's -inf dB or a non-finite value.
std::string JsonNumber(double value) {
  // Ten significant digits; infinities and NaN become null because JSON has no literal for them.
  if (!std::isfinite(value)) return "null";
  return Format("%.10g", value);
}

// 0.5 gives -6.020599913; zero, negative or NaN values give null.
std::string JsonDecibels(double linear) {
  return linear > 0.0 ? JsonNumber(20.0 * std::log10(linear)) : "null";
}

std::string JsonBool(bool value) { return value ? "true" : "false"; }

// Input and output are both given the summary's one sample rate; seconds are frames over that
// rate, 0 when the rate is 0.
std::string JsonFile(const std::string& path, const std::string& description, int channels,
                     std::uint32_t sampleRate, int bits, bool isFloat, std::uint64_t frames) {
  return "{\"path\":" + JsonString(path) + ",\"format\":" + JsonString(description) +
         ",\"channels\":" + std::to_string(channels) +
         ",\"sample_rate\":" + std::to_string(sampleRate) + ",\"bits\":" + std::to_string(bits) +
         ",\"float\":" + JsonBool(isFloat) + ",\"frames\":" + std::to_string(frames) +
         ",\"seconds\":" +
         JsonNumber(sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0) + "}";
}

}  // namespace

void PrintJsonSummary(std::ostream& out, const RenderSummary& s) {
  // A copy, so that a summary without stages can be given one stage built from its top-level
  // fields; the effects array is thus never empty.
  std::vector<StageSummary> stages = s.stages;
  if (stages.empty()) stages.push_back({s.effect, s.displayName, s.settings, s.meters, s.tailCut});
  std::string json = "{\"effects\":[";
  for (std::size_t k = 0; k < stages.size(); ++k) {
    const StageSummary& stage = stages[k];
    // Only the first object goes without a leading comma.
    json += (k > 0 ? ",{\"effect\":" : "{\"effect\":") + JsonString(stage.effect) +
            ",\"name\":" + JsonString(stage.displayName) +
            ",\"settings\":" + JsonString(stage.settings) +
            ",\"tail_cut_at_limit\":" + JsonBool(stage.tailCut) + ",\"meters\":[";
    for (std::size_t m = 0; m < stage.meters.size(); ++m) {
      if (m > 0) json += ',';
      json += "{\"name\":" + JsonString(stage.meters[m].first) +
              ",\"value\":" + JsonNumber(stage.meters[m].second) +
              ",\"db\":" + JsonDecibels(stage.meters[m].second) + "}";
    }
    json += "]}";
  }
  json += "]";
  json += ",\"input\":" + JsonFile(s.input, s.inputFormat, s.inputChannels, s.sampleRate,
                                    s.inputBits, s.floatInput, s.framesIn);
  json += ",\"output\":" + JsonFile(s.output, s.outputFormat, s.outputChannels, s.sampleRate,
                                     s.outputBits, s.floatOutput, s.framesOut);
  json += ",\"tail\":{\"frames\":" + std::to_string(s.tailFrames) + ",\"seconds\":" +
          JsonNumber(s.sampleRate > 0 ? static_cast<double>(s.tailFrames) / s.sampleRate : 0.0) +
          ",\"cut_at_limit\":" + JsonBool(s.tailCut) +
          ",\"limit_seconds\":" + JsonNumber(s.maxTailSeconds) +
          ",\"silence_dropped_frames\":" + std::to_string(s.silenceCut) + "}";
  json += ",\"channels\":[";
  for (std::size_t c = 0; c < s.peaks.size(); ++c) {
    if (c > 0) json += ',';
    // The array follows the length of peaks; a channel with no clip count is written with 0.
    json += "{\"label\":" + JsonString(ChannelLabel(c, s.peaks.size())) +
            ",\"peak\":" + JsonNumber(s.peaks[c]) + ",\"peak_dbfs\":" + JsonDecibels(s.peaks[c]) +
            ",\"clipped\":" + std::to_string(c < s.clipped.size() ? s.clipped[c] : 0) + "}";
  }
  // The same wording as the text summary's clipped line, so a reader knows what the counts mean.
  json += "],\"clipped_means\":" +
          JsonString(s.floatOutput ? "above full scale"
                                   : "at " + std::to_string(s.outputBits) + "-bit full scale");
  json += ",\"non_finite_input_samples\":" + std::to_string(s.nonFiniteIn);
  json += ",\"wall_seconds\":" + JsonNumber(s.wallSeconds) + "}";
  out << json << '\n';
}

// One row per effect in the order AllEffects gives them; the field and program counts are
// right-aligned.
void PrintEffects(std::ostream& out) {
  std::vector<std::vector<std::string>> rows = {{"EFFECT", "NAME", "FIELDS", "PROGRAMS"}};
  for (const PluginRecord* plugin : AllEffects()) {
    const EffectDescriptor& d = plugin->descriptor;
    rows.push_back({d.name, d.displayName, std::to_string(d.fields.size()),
                    std::to_string(d.programs.size())});
  }
  PrintTable(out, rows, {false, false, true, true});
}

void PrintFields(std::ostream& out, const EffectDescriptor& effect) {
  out << effect.displayName << " (" << effect.name << "): " << effect.fields.size() << " fields\n";
  // Sized to kMaxFields so that FieldReadout gets a full array of stored values; entries past the
  // effect's fields stay 0.
  std::vector<std::int32_t> defaults(kMaxFields, 0);
  for (std::size_t i = 0; i < effect.fields.size(); ++i)
    defaults[i] = effect.fields[i].defaultValue;
  std::vector<std::vector<std::string>> rows = {
      {"#", "FIELD", "MIN", "MAX", "DEFAULT", "UNIT", "SHOWN"}};
  for (std::size_t i = 0; i < effect.fields.size(); ++i) {
    const FieldSpec& f = effect.fields[i];
    const std::string_view words = UnitOfField(f).words;
    // Uses the words from UnitOfField when it has any, otherwise the field's own unit string.
    std::string unit(words.empty() ? std::string_view(f.unit) : words);
    // Say so where the field's lowest setting is silence, as its readout does.
    std::vector<std::int32_t> lowest = defaults;
    lowest[i] = f.minimum;
    // The readout is taken with every other field at its default and only this one at its minimum;
    // a readout starting "-Inf" adds the note.
    if (FieldReadout(effect, i, lowest.data()).starts_with("-Inf"))
      unit += "; the lowest is silence (-Inf.)";
    rows.push_back({std::to_string(i), f.name, std::to_string(f.minimum), std::to_string(f.maximum),
                    std::to_string(f.defaultValue), unit, FieldReadout(effect, i, defaults.data())});
  }
  // The index and the three stored-value columns are right-aligned.
  PrintTable(out, rows, {true, false, true, true, true, false, false});
  out << "\nMIN, MAX and DEFAULT are stored values; SHOWN is the default as the panel\n"
         "reads it, in the UNIT. --set takes a stored value or a value in the unit:\n";
  for (const std::string_view line : UnitLegend()) out << "  " << line << '\n';
}

// Prints each program as index and name; with withValues, also its stored values as NAME=VALUE
// pairs wrapped under a five-space indent.
void PrintPrograms(std::ostream& out, const EffectDescriptor& effect, bool withValues) {
  for (std::size_t p = 0; p < effect.programs.size(); ++p) {
    const Program& program = effect.programs[p];
    out << p << "  " << program.name << '\n';
    if (!withValues) continue;
    // A program with no values changes no field, so that is said instead of printing an empty
    // line.
    if (program.values.empty()) {
      out << "     (leaves every field as it is)\n";
      continue;
    }
    std::string line = "     ";
    // Stops at the shorter of the field list and the program's values.
    for (std::size_t i = 0; i < effect.fields.size() && i < program.values.size(); ++i) {
      const std::string item =
          std::string(effect.fields[i].name) + '=' + std::to_string(program.values[i]);
      // A line already holding an item is flushed when adding a space and the next item would pass
      // 78 characters: at 75 characters, "Mix=50" would reach 82, so it starts a new line. The
      // first item on a line is always added, however long.
      if (line.size() > 5 && line.size() + 1 + item.size() > 78) {
        out << line << '\n';
        line = "     ";
      }
      line += (line.size() > 5 ? " " : "") + item;
    }
    out << line << '\n';
  }
}

}  // namespace velmora::cli
