// Hallmere's parameter fields in their stored order.
#pragma once

namespace velmora::hallmere {

enum Field : int {
  kInput = 0,
  kDry,
  kVerb,
  kDecay,
  kDamping,
  kColour,
  kRoomSize,
  kBits,
  kPredelay,
  kBypass,
  kFieldCount
};

}  // namespace velmora::hallmere
