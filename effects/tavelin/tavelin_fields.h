// Tavelin's parameter ids, which are also their places in the parameter list.
#pragma once

#include <cstdint>

namespace velmora::tavelin {

enum Parameter : std::int32_t {
  kRatio = 0,
  kThreshold,
  kAttack,
  kRelease,
  kInputGain,
  kOutputGain,
  kCeiling,
  kKnee,
  kAutoRelease,
  kWall,
  kDetector,
  kMeterMode,
  kParameterCount
};

inline constexpr std::int32_t kKneeSoft = 0;
inline constexpr std::int32_t kKneeHard = 1;
inline constexpr std::int32_t kDetectorPeak = 0;
inline constexpr std::int32_t kDetectorRms = 1;

enum MeterModeValue : std::int32_t {
  kMeterOff = 0,     // in-place processing bypassed
  kMeterOutput = 1,
  kMeterInput = 2,
  kMeterGain = 3,    // smallest gain of each block
};

inline constexpr std::int32_t kRecordSize = 68;

}  // namespace velmora::tavelin
