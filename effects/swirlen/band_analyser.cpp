/*
 * Maps nine fixed frequency bands to power-spectrum bins at the current rate and measures the
 * output's level in each band. A block's first 512 frames are split by channel and padded with
 * zeros. They then go through the NSP real FFT, are turned into power, and are averaged over each
 * band's bins. Analyse only reads bins_, so SetSampleRate must run before a new rate takes effect.
 */
#include "effects/swirlen/band_analyser.h"

#include <algorithm>
#include <cmath>

#include "dsp/nsp.h"

namespace velmora::swirlen {
namespace {

struct Band {
  double low;   // Hz
  double high;  // Hz
};

constexpr std::array<Band, kBandCount> kBands = {{
    {20, 50},
    {51, 100},
    {101, 200},
    {201, 400},
    {401, 800},
    {801, 1600},
    {1601, 3200},
    {3201, 6400},
    {6401, 12800},
}};

std::int32_t Bin(double frequency, std::int32_t sampleRate) {
  // At 44100 Hz the last band's 12800 Hz gives about 297.2, which the limit turns into 256, and
  // its 6401 Hz gives 148, so that band spans bins 148..256.
  const double position = frequency * 2.0 * (1.0 / sampleRate) * 512;
  const double limit = kSpectrumBins - 1;
  return static_cast<std::int32_t>(std::min(std::trunc(position), limit));
}

}  // namespace

BinRange BandBins(std::size_t band, std::int32_t sampleRate) {
  return {Bin(kBands[band].low, sampleRate), Bin(kBands[band].high, sampleRate)};
}

void BandAnalyser::PrepareTransform() {
  std::array<float, kAnalysisFrames> in{};
  std::array<float, kAnalysisFrames + 2> out{};
  // Runs the transform once on silence with NSP_Init so its tables exist; the results are
  // discarded.
  nspsRealFftNip(in.data(), out.data(), kAnalysisOrder, NSP_Init);
}

void BandAnalyser::SetSampleRate(std::int32_t sampleRate) {
  // Rates of 0 or below leave the rate and the bins as they were, so Bin never divides by 0.
  if (sampleRate <= 0) return;
  sampleRate_ = sampleRate;
  for (std::size_t b = 0; b < kBandCount; ++b) bins_[b] = BandBins(b, sampleRate);
}

void BandAnalyser::Spectrum(std::size_t channel) {
  nspsRealFftNip(input_[channel].data(), work_[channel].data(), kAnalysisOrder, NSP_Forw);
  nspcbPowerSpectr(work_[channel].data(), power_[channel].data(), kSpectrumBins);
}

void BandAnalyser::Analyse(const float* samples, std::uint32_t frames, std::uint32_t channels) {
  const std::uint32_t n = std::min(frames, kAnalysisFrames);
  const bool stereo = channels == 2;
  if (stereo) {
    for (std::uint32_t i = 0; i < n; ++i) {
      input_[0][i] = samples[2 * i];
      input_[1][i] = samples[2 * i + 1];
    }
    std::fill(input_[1].begin() + n, input_[1].end(), 0.0f);
  } else {
    std::copy_n(samples, n, input_[0].begin());
  }
  std::fill(input_[0].begin() + n, input_[0].end(), 0.0f);

  Spectrum(0);
  if (stereo) Spectrum(1);

  for (std::size_t b = 0; b < kBandCount; ++b) {
    const BinRange r = bins_[b];
    const std::int32_t count = r.high - r.low + 1;
    const float left = nspsMean(power_[0].data() + r.low, count);
    float level = left;
    if (stereo) {
      const float right = nspsMean(power_[1].data() + r.low, count);
      level = static_cast<float>((static_cast<double>(left) + right) * 0.5);
    }
    bandLevels_[b] = std::isfinite(level) ? level : 0.0f;
  }
}

}  // namespace velmora::swirlen
