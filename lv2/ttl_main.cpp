// velmora-lv2-ttl DIR BINARY: writes the bundle's description into DIR (the
// manifest, one file per plug-in and one of presets per effect) from the
// effects' own tables, for the plug-in binary named BINARY.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "field_scale.h"
#include "plugin_ports.h"
#include "shell/effect_instance.h"
#include "shell/window_port.h"

namespace velmora::lv2 {

namespace {

// Every written file starts with these prefixes, so every file can be parsed on its own.
constexpr const char* kPrefixes =
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix velmora: <urn:velmora:> .\n\n";

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Quotes and backslashes are escaped so that names and labels cannot end the Turtle string
    // early.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A number as Turtle reads it: always with a decimal point, so every value
// of a port has the same type.
std::string Number(double v) {
  char text[64];
  // Negative zero is folded to 0.0 so that "-0" is never written, and %.7g keeps seven significant
  // digits.
  std::snprintf(text, sizeof text, "%.7g", v == 0 ? 0.0 : v);
  std::string s = text;
  // A plain integer gets ".0": 2 becomes "2.0", while 0.25 and 1e-05 are left as they are.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string FileOf(const Variant& v) {
  // The URI base is stripped and colons become dashes, so urn:velmora:echorin:mono-in is written
  // to echorin-mono-in.ttl. The manifest's rdfs:seeAlso uses this same name.
  std::string name = v.uri.substr(std::string(kUriBase).size());
  for (char& c : name) {
    if (c == ':') c = '-';
  }
  return name + ".ttl";
}

std::string PresetFileOf(const PluginRecord& plugin) {
  return std::string(plugin.descriptor.name) + "-presets.ttl";
}

std::string PresetUri(const PluginRecord& plugin, std::size_t program) {
  // The same URI is built for the manifest and for the preset file, so the two entries for a
  // preset line up.
  return std::string(kUriBase) + plugin.descriptor.name + ":preset:" + std::to_string(program);
}

const char* ClassOf(const PluginRecord& plugin) {
  const std::string name = plugin.descriptor.name;
  if (name == "echorin") return "lv2:DelayPlugin";
  if (name == "hallmere") return "lv2:ReverbPlugin";
  if (name == "swirlen") return "lv2:PhaserPlugin";
  if (name == "mirellon") return "lv2:EQPlugin";
  if (name == "orvane") return "lv2:LimiterPlugin";
  if (name == "tavelin") return "lv2:CompressorPlugin";
  // An effect name that is not listed gets only the generic plug-in class.
  return "lv2:Plugin";
}

// This is standard base64 with '=' padding, and empty input gives an empty string.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                            (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    // A last group of 2 bytes gives 3 digits and one '='; a last group of 1 byte gives 2 digits
    // and "==".
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// Every plug-in of the effect, as a Turtle object list.
std::string AppliesTo(const PluginRecord& plugin) {
  std::string list;
  for (const Variant& v : AllVariants()) {
    if (v.plugin != &plugin) continue;
    // The first item is written without a leading separator; the list is empty if the effect has
    // no variants.
    list += (list.empty() ? "<" : " , <") + v.uri + ">";
  }
  return list;
}

// The value a field's port shows for the settings in values.
double PortValue(const EffectDescriptor& effect, std::size_t field,
                 const std::vector<std::int32_t>& values) {
  const FieldScale& scale = ScalesOf(effect)[field];
  // Some scales read another field's raw value, and a negative ContextField means there is none,
  // in which case 0 is passed. values must hold one entry per field.
  const int context = scale.ContextField();
  return scale.ValueOf(values[field], context >= 0 ? values[static_cast<std::size_t>(context)] : 0);
}

// Writes one control input port without a trailing separator; the caller appends " ;\n" so that
// more ports or the comment can follow.
void WriteFieldPort(std::ostream& out, const EffectDescriptor& effect, std::size_t field,
                    std::uint32_t index, const std::vector<std::int32_t>& defaults) {
  const FieldSpec& spec = effect.fields[field];
  const FieldScale& scale = ScalesOf(effect)[field];
  out << "  lv2:port [\n    a lv2:InputPort , lv2:ControlPort ;\n"
      << "    lv2:index " << index << " ;\n    lv2:symbol " << Quoted(spec.name) << " ;\n"
      << "    lv2:name " << Quoted(LabelOf(spec.name)) << " ;\n"
      << "    lv2:default " << Number(PortValue(effect, field, defaults)) << " ;\n"
      << "    lv2:minimum " << Number(scale.Minimum()) << " ;\n"
      << "    lv2:maximum " << Number(scale.Maximum());
  // Toggles and enumerations get no unit even when the field has one.
  if (const std::string unit = UnitOf(spec); !unit.empty() && scale.Kind() != PortKind::kToggle &&
                                             scale.Kind() != PortKind::kEnumeration) {
    out << " ;\n    units:unit " << unit;
  }
  switch (scale.Kind()) {
    case PortKind::kToggle:
      out << " ;\n    lv2:portProperty lv2:toggled , lv2:integer";
      break;
    case PortKind::kEnumeration:
      out << " ;\n    lv2:portProperty lv2:enumeration , lv2:integer";
      break;
    case PortKind::kInteger:
      out << " ;\n    lv2:portProperty lv2:integer";
      break;
    case PortKind::kReal:
      break;
  }
  for (const ScalePoint& point : scale.ScalePoints()) {
    out << " ;\n    lv2:scalePoint [ rdfs:label " << Quoted(point.label) << " ; rdf:value "
        << Number(point.value) << " ]";
  }
  out << "\n  ]";
}

void WritePlugin(std::ostream& out, const Variant& v) {
  const PluginRecord& plugin = *v.plugin;
  const EffectDescriptor& effect = plugin.descriptor;
  const PortLayout layout = LayoutOf(v);
  // Each plug-in file declares the custom ratio unit itself, rendered as "%.2f:1", so the file
  // needs nothing else.
  out << kPrefixes
      << "velmora:ratio\n  a units:Unit ;\n  rdfs:label \"ratio\" ;\n"
         "  units:symbol \":1\" ;\n  units:render \"%.2f:1\" .\n\n";
  out << "<" << v.uri << ">\n  a lv2:Plugin , " << ClassOf(plugin) << " ;\n"
      << "  doap:name " << Quoted(v.name) << " ;\n"
      << "  doap:maintainer [ foaf:name \"Velmora\" ] ;\n"
      << "  lv2:minorVersion 1 ;\n  lv2:microVersion 0 ;\n"
      << "  lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ,"
         " bufsz:boundedBlockLength ;\n"
      << "  opts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
      << "  lv2:extensionData state:interface ;\n";
  // input runs 1 then 0, so audio inputs are written before outputs at the indices LayoutOf gives.
  // In stereo that is in_l 0, in_r 1, out_l 2, out_r 3; mono in gives in 0, out_l 1, out_r 2.
  for (int input = 1; input >= 0; --input) {
    const std::uint16_t channels = input ? v.inputs : v.outputs;
    const std::uint32_t first = input ? layout.audioIn : layout.audioOut;
    for (std::uint16_t c = 0; c < channels; ++c) {
      const std::string symbol = AudioSymbol(input != 0, channels, c);
      std::string label = input ? "In" : "Out";
      if (channels == 2) label += c == 0 ? " left" : " right";
      out << "  lv2:port [\n    a lv2:" << (input ? "Input" : "Output")
          << "Port , lv2:AudioPort ;\n    lv2:index " << first + c << " ;\n    lv2:symbol "
          << Quoted(symbol) << " ;\n    lv2:name " << Quoted(label) << "\n  ] ;\n";
    }
  }
  // The raw defaults go through PortValue, so a field that depends on another is shown against
  // that field's default.
  const std::vector<std::int32_t> defaults = DefaultBlock(effect);
  for (std::size_t f = 0; f < effect.FieldCount(); ++f) {
    WriteFieldPort(out, effect, f, layout.fields + static_cast<std::uint32_t>(f), defaults);
    out << " ;\n";
  }
  // Meter indices past the named ones get the "peak" symbol and label.
  for (std::uint32_t m = 0; m < layout.meterCount; ++m) {
    out << "  lv2:port [\n    a lv2:OutputPort , lv2:ControlPort ;\n    lv2:index "
        << layout.meters + m << " ;\n    lv2:symbol " << Quoted(MeterSymbol(plugin, m))
        << " ;\n    lv2:name " << Quoted(MeterLabel(plugin, m)) << " ;\n"
        << "    lv2:portProperty pprops:notOnGUI\n  ] ;\n";
  }
  // This port appears only when LayoutOf gave it an index, that is when the effect may delay.
  if (layout.latency >= 0) {
    out << "  lv2:port [\n    a lv2:OutputPort , lv2:ControlPort ;\n    lv2:index "
        << layout.latency << " ;\n    lv2:symbol \"latency\" ;\n    lv2:name \"Latency\" ;\n"
        << "    lv2:designation lv2:latency ;\n"
        << "    lv2:portProperty lv2:reportsLatency , lv2:integer , pprops:notOnGUI ;\n"
        << "    units:unit units:frame\n  ] ;\n";
  }
  // The final comment ends the plug-in's statement with "."; every port before it ended with " ;".
  out << "  rdfs:comment " << Quoted(std::string(effect.displayName) + ", " +
                                     (v.inputs == 1 ? "mono" : "stereo") + " in, " +
                                     (v.outputs == 1 ? "mono" : "stereo") + " out")
      << " .\n";
}

void WritePresets(std::ostream& out, const PluginRecord& plugin) {
  const EffectDescriptor& effect = plugin.descriptor;
  out << kPrefixes;
  NoWindows windows;
  for (std::size_t p = 0; p < effect.programs.size(); ++p) {
    // Each program gets a freshly created instance. A missing engine throws, which stops the whole
    // run in main.
    const auto instance = EffectInstance::Create(plugin, windows);
    if (!instance) throw std::runtime_error(std::string(effect.name) + ": no engine");
    instance->Control().SelectProgram(p);
    std::vector<std::int32_t> values(effect.FieldCount());
    // The values are read back from the engine after SelectProgram rather than taken from the
    // program table.
    for (std::size_t f = 0; f < values.size(); ++f) values[f] = instance->Control().GetField(f);
    out << "<" << PresetUri(plugin, p) << ">\n  a pset:Preset ;\n  rdfs:label "
        << Quoted(effect.programs[p].name) << " ;\n  lv2:appliesTo " << AppliesTo(plugin);
    for (std::size_t f = 0; f < values.size(); ++f) {
      out << " ;\n  lv2:port [ lv2:symbol " << Quoted(effect.fields[f].name) << " ; pset:value "
          << Number(PortValue(effect, f, values)) << " ]";
    }
    // Besides the port values, the engine's saved record is embedded as base64 under kRecordKey.
    out << " ;\n  state:state [ <" << kRecordKey << "> \""
        << Base64(SavedRecord(instance->Control())) << "\"^^xsd:base64Binary ] .\n\n";
  }
}

void WriteManifest(std::ostream& out, const std::string& binary) {
  out << kPrefixes;
  // Every variant is listed with the binary and its own description file, named the same way main
  // names the files.
  for (const Variant& v : AllVariants()) {
    out << "<" << v.uri << ">\n  a lv2:Plugin ;\n  lv2:binary <" << binary
        << "> ;\n  rdfs:seeAlso <" << FileOf(v) << "> .\n\n";
  }
  for (const PluginRecord* plugin : AllEffects()) {
    // Presets are only referenced here and described in each effect's preset file.
    for (std::size_t p = 0; p < plugin->descriptor.programs.size(); ++p) {
      out << "<" << PresetUri(*plugin, p) << ">\n  a pset:Preset ;\n  lv2:appliesTo "
          << AppliesTo(*plugin) << " ;\n  rdfs:seeAlso <" << PresetFileOf(*plugin) << "> .\n\n";
    }
  }
}

void Write(const std::filesystem::path& path, const std::string& text) {
  // Binary mode keeps the "\n" line ends untranslated.
  std::ofstream file(path, std::ios::binary);
  file << text;
  // A failed open leaves the stream failed, so this one check covers both a failed open and a
  // failed write.
  if (!file) throw std::runtime_error(path.string() + ": cannot write");
}

}  // namespace

}  // namespace velmora::lv2

int main(int argc, char** argv) {
  using namespace velmora::lv2;
  if (argc != 3) {
    std::cerr << "usage: velmora-lv2-ttl DIR BINARY\n";
    // Exit code 2 means wrong usage, 1 means any thrown error, and 0 means success.
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    // An existing directory is fine; a failure throws and is reported below.
    std::filesystem::create_directories(dir);
    std::ostringstream manifest;
    // The binary argument is written verbatim inside <>, so a relative name is resolved against
    // the manifest.
    WriteManifest(manifest, argv[2]);
    Write(dir / "manifest.ttl", manifest.str());
    for (const Variant& v : AllVariants()) {
      std::ostringstream text;
      WritePlugin(text, v);
      Write(dir / FileOf(v), text.str());
    }
    // One preset file is written per effect even when it has no programs; it then holds only the
    // prefixes.
    for (const velmora::PluginRecord* plugin : velmora::AllEffects()) {
      std::ostringstream text;
      WritePresets(text, *plugin);
      Write(dir / PresetFileOf(*plugin), text.str());
    }
  } catch (const std::exception& e) {
    std::cerr << "velmora-lv2-ttl: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
