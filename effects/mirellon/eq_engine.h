// Mirellon's signal processing: an input gain, eight second-order sections
// per channel in direct form I (six peaking bands, a low and a high shelf,
// all built from the peaking design) and an output gain, in double precision.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::mirellon {

enum BandMode : std::int32_t { kPeak = 0, kLowShelf = 1, kHighShelf = 2 };

struct BiquadSection {
  explicit BiquadSection(BandMode bandMode = kPeak) : mode(bandMode) {}

  // Normalised by the design; until the first design, a pass-through.
  double a0 = 1.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double y1 = 0.0;
  double y2 = 0.0;
  double x1 = 0.0;
  double x2 = 0.0;
  std::int32_t mode;
  double designGain = 1.0;
  double postGain = 1.0;  // applied to every output of a high shelf
};

struct EqBandSettings {
  double frequency = 0.0;   // Hz
  double width = 0.0;       // octaves; 0 for the shelves
  double sampleRate = 0.0;  // Hz
  double gain = 1.0;        // linear; exactly 1.0 leaves the band out

  friend bool operator==(const EqBandSettings&, const EqBandSettings&) = default;
};

// The peaking-equaliser design with bandwidth in octaves; the shelves are
// peaks at 20 Hz whose bandwidth reaches the corner frequency (the high shelf
// with the reciprocal gain, and the gain itself applied after it). A gain of
// exactly 1.0 keeps the previous coefficients. A design that cannot be
// realised (a peak at or very near half the sample rate) makes the section
// pass its input unchanged.
void DesignSection(BiquadSection& section, double frequency, double width, double sampleRate,
                   double gain);

// Filters a buffer in place and keeps the state for the next call; state
// values within 2^-32 of zero, or not finite, end as zero.
void RunSection(BiquadSection& section, double* buffer, std::size_t count);
// The end-of-run treatment of the state alone.
void FlushSectionState(BiquadSection& section);

// A level in tenths of a decibel as a factor; -960 and below are silence.
double GainFactor(double tenthsDb);
// A range selector as the factor of the ±24 dB slider span.
double RangeFactor(std::int32_t range);

// Every band's settings from a parameter block at a sample rate.
std::array<EqBandSettings, 8> BandSettings(const std::int32_t* block, double sampleRate);

class EqEngine {
 public:
  EqEngine();

  // Computes the gains, the bypass flag and every band from a full parameter
  // block, and designs all sixteen sections. Section state is kept.
  void UpdateCoefficients(const std::int32_t* block, double sampleRate);

  // Runs the chain over interleaved samples of 1 or 2 channels (any other
  // count is taken as 2); in may equal out. Returns true when a sample of the
  // output exceeds +1.0. In bypass the input is passed on untouched.
  bool ProcessBlock(const float* in, float* out, std::uint32_t frames, std::uint32_t channels);

  bool Initialised() const { return initialised_; }
  bool Bypass() const { return bypass_; }
  double SampleRate() const { return sampleRate_; }
  double InputGain() const { return inputGain_; }
  double OutputGain() const { return outputGain_; }
  const EqBandSettings& Band(int band) const { return bands_[band]; }
  const BiquadSection& Section(int band, int channel) const { return sections_[channel][band]; }

 private:
  // Frames per pass of the chain over the scratch block.
  static constexpr std::size_t kChunkFrames = 512;

  std::array<EqBandSettings, 8> bands_{};
  std::array<std::array<BiquadSection, 8>, 2> sections_;
  std::array<int, 8> active_{};  // bands whose gain is not 1.0, in order
  int activeCount_ = 0;
  double inputGain_ = 1.0;
  double outputGain_ = 1.0;
  double sampleRate_ = 0.0;
  bool bypass_ = false;
  bool initialised_ = false;
  alignas(16) std::array<double, 2 * kChunkFrames> scratch_{};
};

}  // namespace velmora::mirellon
