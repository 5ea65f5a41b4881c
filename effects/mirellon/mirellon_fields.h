// Mirellon's parameter fields in their stored order.
#pragma once

namespace velmora::mirellon {

enum Field : int {
  kInputGain = 0,
  kOutputGain,
  kBand1Gain,
  kBand2Gain,
  kBand3Gain,
  kBand4Gain,
  kBand5Gain,
  kBand6Gain,
  kBand1Freq,
  kBand2Freq,
  kBand3Freq,
  kBand4Freq,
  kBand5Freq,
  kBand6Freq,
  kBand1Width,
  kBand2Width,
  kBand3Width,
  kBand4Width,
  kBand5Width,
  kBand6Width,
  kBand1Range,
  kBand2Range,
  kBand3Range,
  kBand4Range,
  kBand5Range,
  kBand6Range,
  kLowShelfGain,
  kLowShelfFreq,
  kLowShelfRange,
  kHighShelfGain,
  kHighShelfFreq,
  kHighShelfRange,
  kBypass,
  kHighShelfFreqScale,
  kLowShelfFreqScale,
  kBand1On,
  kBand2On,
  kBand3On,
  kBand4On,
  kBand5On,
  kBand6On,
  kLowShelfOn,
  kHighShelfOn,
  kFieldCount
};

static_assert(kFieldCount == 43);

// The six peaking bands come first; then the two shelves.
inline constexpr int kPeakingBands = 6;
inline constexpr int kBandCount = 8;

}  // namespace velmora::mirellon
