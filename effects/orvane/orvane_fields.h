// Orvane's parameter ids, which are also their places in the parameter list.
#pragma once

#include <cstdint>

namespace velmora::orvane {

enum Parameter : std::int32_t {
  kThreshold = 0,
  kThresholdRight,
  kRelease,
  kLeftInput,
  kRightInput,
  kGang,
  kCeiling,
  kKnee,
  kDither,
  kCompare,
  kParameterCount
};

inline constexpr std::int32_t kKneeHard = 0;
inline constexpr std::int32_t kKneeSoft = 1;
inline constexpr std::int32_t kDitherOn = 0;
inline constexpr std::int32_t kDitherOff = 1;

// The engine's record: size, identifier, then every parameter but Compare.
inline constexpr std::int32_t kRecordSize = 56;

// Meter slots.
enum MeterSlot : std::int32_t {
  kMeterInputLeft = 0,
  kMeterInputRight,
  kMeterOutputLeft,
  kMeterOutputRight,
  kMeterGainLeft,
  kMeterGainRight,
  kMeterCount
};

}  // namespace velmora::orvane
