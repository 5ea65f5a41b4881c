// The command line of the renderer: which command to run and its settings.
// Parsing only checks the form of what was typed; whether an effect, a
// program or a field of that name exists is decided against the registry
// when the command runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/field_units.h"

namespace velmora::cli {

enum class Command { kHelp, kVersion, kList, kParams, kPrograms, kRender, kGenerate, kDemo, kCurve };

inline constexpr std::uint32_t kDefaultBlockFrames = 4096;
inline constexpr std::uint32_t kMaxBlockFrames = 1048576;
inline constexpr double kDefaultMaxTailSeconds = 30.0;
inline constexpr double kMaxTailLimitSeconds = 3600.0;
inline constexpr double kMaxGenerateSeconds = 3600.0;
inline constexpr std::uint32_t kMinSampleRate = 1000;
inline constexpr std::uint32_t kMaxSampleRate = 768000;

// One --set FIELD=VALUE or --set-position FIELD=POSITION, in the order
// given. A position (0..1, as a panel's fader sets it) is only for effects
// whose parameters have fader mappings (the compressors).
struct FieldAssignment {
  std::string field;
  std::int32_t value = 0;
  std::optional<double> position = std::nullopt;
  // A value with a unit ("250ms"), turned into a stored value when applied.
  std::optional<Quantity> quantity = std::nullopt;
  std::string typed = {};  // the value as given, with its unit

  friend bool operator==(const FieldAssignment&, const FieldAssignment&) = default;
};

// How the output's samples are stored: as the input's are, or as
// --encoding says.
enum class SampleEncoding { kAsInput, kPcm, kFloat };

// "-" as INPUT or OUTPUT: standard input or output.
inline constexpr std::string_view kStandardStream = "-";

struct RenderOptions {
  std::string effect;
  std::filesystem::path input;
  std::filesystem::path output;
  std::optional<std::string> program;  // a name or a decimal index
  std::vector<FieldAssignment> assignments;
  std::optional<std::filesystem::path> preset;
  std::optional<std::filesystem::path> savePreset;
  std::uint32_t blockFrames = kDefaultBlockFrames;
  double maxTailSeconds = kDefaultMaxTailSeconds;
  // Output channels for a mono input where the effect lets the user choose.
  std::uint16_t monoOutputChannels = 0;  // 0: as the effect's setting says
  bool quiet = false;
  bool json = false;  // the summary as JSON
  std::string type;   // --type: the output's container, whatever its name says
  int bits = 0;  // --bits 16|24|32; 0: as the input
  SampleEncoding encoding = SampleEncoding::kAsInput;
  // The effects after this one, each with its own settings (effect,
  // program, preset, fields, save-preset, mono-out; the rest is this one's).
  std::vector<RenderOptions> chain = {};
};

struct GenerateOptions {
  std::filesystem::path output;
  double seconds = 4.0;
  std::uint32_t sampleRate = 44100;
  std::uint16_t channels = 2;
  bool floatSamples = false;
};

struct DemoOptions {
  std::filesystem::path directory;
  bool quiet = false;
};

// The equaliser curve: the effect and its settings as render takes them
// (program, preset, fields), and where to draw the picture, if anywhere.
struct CurveOptions {
  RenderOptions settings;
  std::optional<std::filesystem::path> png;
};

struct CommandLine {
  Command command = Command::kHelp;
  std::string helpTopic;  // the command whose usage is asked for; empty for all
  std::string effect;     // params, programs
  bool verbose = false;   // programs: show the values too
  RenderOptions render;
  GenerateOptions generate;
  DemoOptions demo;
  CurveOptions curve;
};

// Parses the arguments after the program name. Throws UsageError.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

// "NAME=INTEGER" with a 32-bit signed integer, or "NAME=NUMBERUNIT" with
// one of the units the fields read in (dB, ms, s, Hz, kHz, %, oct).
// Throws UsageError.
FieldAssignment ParseAssignment(std::string_view text);
// "NAME=POSITION" with a decimal number from 0 to 1. Throws UsageError.
FieldAssignment ParsePositionAssignment(std::string_view text);

}  // namespace velmora::cli
