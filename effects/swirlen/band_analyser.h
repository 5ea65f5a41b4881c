// The nine-band level analysis of the output that the panel's rings show:
// a 512-point power spectrum per channel, averaged over octave-wide bands.
#pragma once

#include <array>
#include <cstdint>

namespace velmora::swirlen {

inline constexpr std::size_t kBandCount = 9;
inline constexpr std::uint32_t kAnalysisFrames = 512;
inline constexpr std::int32_t kAnalysisOrder = 9;  // 2^9 = 512
inline constexpr std::int32_t kSpectrumBins = 257;

// The power-spectrum bins a band averages, both ends included.
struct BinRange {
  std::int32_t low;
  std::int32_t high;
  friend bool operator==(const BinRange&, const BinRange&) = default;
};

// A band's bins at a sample rate (above 0): frequency × 2 / rate × 512,
// truncated and limited to the last bin.
BinRange BandBins(std::size_t band, std::int32_t sampleRate);

class BandAnalyser {
 public:
  BandAnalyser() { SetSampleRate(44100); }

  // Builds the transform's tables ahead of the first analysis, so that the
  // streaming thread never has to.
  static void PrepareTransform();

  // Fixes the bins for a rate above 0 (44100 until told otherwise).
  void SetSampleRate(std::int32_t sampleRate);
  std::int32_t SampleRate() const { return sampleRate_; }

  // Analyses the first 512 frames of an interleaved block of 1 or 2 channels;
  // a shorter block is padded with silence. The levels of a stereo block are
  // the means of its two channels' levels. A level that is not a finite
  // number is stored as 0.
  void Analyse(const float* samples, std::uint32_t frames, std::uint32_t channels);

  const std::array<float, kBandCount>& BandLevels() const { return bandLevels_; }
  const std::array<BinRange, kBandCount>& Bins() const { return bins_; }

 private:
  void Spectrum(std::size_t channel);

  std::array<float, kBandCount> bandLevels_{};
  std::int32_t sampleRate_ = 0;
  std::array<BinRange, kBandCount> bins_{};
  // Per channel: the transform's input, its packed result and the power.
  std::array<std::array<float, kAnalysisFrames>, 2> input_{};
  std::array<std::array<float, kAnalysisFrames + 2>, 2> work_{};
  std::array<std::array<float, kSpectrumBins>, 2> power_{};
};

}  // namespace velmora::swirlen
