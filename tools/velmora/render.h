// Renders one sound file through one effect, hosting it exactly as a filter
// does: the same format checks, the same receive step per media sample, the
// same drain of the tail at the end of the stream.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "options.h"

namespace velmora::cli {

// One effect of a chain: what it is, its settings and its meters.
struct StageSummary {
  std::string effect;
  std::string displayName;
  std::string settings;
  std::vector<std::pair<std::string, double>> meters;
  bool tailCut = false;
};

struct RenderSummary {
  std::string effect;       // "echorin"
  std::string displayName;  // "Velmora Echorin"
  std::string settings;     // what was applied, e.g. 0 "(Default)", then LeftSpin=10
  std::string input;
  std::string output;
  std::string inputFormat;  // e.g. "WAV, 16-bit PCM, mono, 44100 Hz"
  std::string outputFormat;
  std::uint32_t sampleRate = 0;
  int inputChannels = 0;
  int outputChannels = 0;
  int inputBits = 0;  // bits per sample of the input file, 0 for a compressed one
  bool floatInput = false;
  std::uint64_t nonFiniteIn = 0;  // NaN and infinite input samples, taken as silence
  std::uint64_t framesIn = 0;
  std::uint64_t framesOut = 0;
  std::uint64_t tailFrames = 0;  // kept after the input's frames
  std::uint64_t silenceCut = 0;  // frames of dead tail cut from the end
  bool tailCut = false;
  double maxTailSeconds = 0;
  std::vector<double> peaks;  // per output channel, full scale 1.0
  std::vector<std::uint64_t> clipped;  // per output channel: samples at or past full scale
  bool floatOutput = false;  // the output file holds floats
  int outputBits = 16;       // bits per sample of the output file
  // The engine's meters as a panel would read them at the end of the stream
  // (plug-ins that keep meters in their engine), name and linear value.
  std::vector<std::pair<std::string, double>> meters;
  double wallSeconds = 0;
  // Every effect in the order the sound went through them; the fields above
  // (effect, displayName, settings, meters) repeat the first one's.
  std::vector<StageSummary> stages;
};

// Renders options.input into options.output (through a temporary file that is
// renamed when complete) and writes --save-preset when asked. Notes about
// clamped values go to notes. Throws CliError; no output file is left then.
RenderSummary RenderFile(const RenderOptions& options, std::ostream& notes);

}  // namespace velmora::cli
