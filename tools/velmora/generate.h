// The built-in test signal: three clicks, an A minor arpeggio of sine tones
// with smooth envelopes, a burst of pink-ish noise that fades away, then
// silence for the effects' tails. Event times are fractions of the length,
// so any length holds all of it. Deterministic: the noise comes from a
// generator of its own with a fixed seed, and the result does not depend on
// how the signal is cut into blocks. Peaks are at -6 dBFS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "options.h"

namespace velmora::cli {

inline constexpr float kTestSignalPeak = 0.5f;

class TestSignal {
 public:
  TestSignal(std::uint32_t sampleRate, std::uint16_t channels, std::uint64_t totalFrames);

  // Writes the next frames (interleaved) into out, at most maxFrames;
  // returns how many, 0 at the end.
  std::size_t Fill(float* out, std::size_t maxFrames);

  std::uint64_t TotalFrames() const { return total_; }
  std::uint16_t Channels() const { return channels_; }

 private:
  // Uniform in [-1, 1).
  double NextNoise();
  void Frame(std::uint64_t n, float* out);

  std::uint32_t rate_;
  std::uint16_t channels_;
  std::uint64_t total_;
  std::uint64_t position_ = 0;
  std::uint32_t noiseState_;
  double lowpass_[2] = {0, 0};
  std::uint64_t clicks_[3];
  std::uint64_t arpeggioStart_;
  std::uint64_t noteLength_;
  std::uint64_t noiseStart_;
  std::uint64_t noiseEnd_;
};

// Full scale 1.0 to a 16-bit sample, rounded, saturated.
std::int16_t ToPcm16(float value);

struct GeneratedFile {
  std::uint64_t frames = 0;
  int format = 0;  // libsndfile format written
};

// Writes the test signal to options.output (container from the extension,
// WAV when it names none) through a temporary file. Throws CliError.
GeneratedFile WriteTestSignal(const GenerateOptions& options);

}  // namespace velmora::cli
