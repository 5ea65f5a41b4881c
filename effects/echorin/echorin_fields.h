// Echorin's parameter fields in their stored order.
#pragma once

namespace velmora::echorin {

enum Field : int {
  kMix = 0,
  kLeftDelayLevel,
  kRightDelayLevel,
  kLeftTime,
  kRightTime,
  kLeftSpin,
  kRightSpin,
  kLeftTone,
  kRightTone,
  kGain,
  kLeftRange,
  kRightRange,
  kSpare,
  kBypass,
  kFieldCount
};

}  // namespace velmora::echorin
