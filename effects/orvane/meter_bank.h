// Orvane's six meters: each holds its peak (levels) or its deepest
// attenuation until the panel reads it; a read lets the next block replace
// the value.
#pragma once

#include <array>
#include <cstdint>

#include "orvane_fields.h"

namespace velmora::orvane {

class MeterBank {
 public:
  MeterBank() { Reset(); }
  // Levels 0, attenuations 1.0, nothing taken.
  void Reset();
  void Update(std::int32_t slot, float value);
  float Read(std::int32_t slot);
  float Peek(std::int32_t slot) const { return values_[static_cast<std::size_t>(slot)]; }
  bool Taken(std::int32_t slot) const { return taken_[static_cast<std::size_t>(slot)]; }

 private:
  std::array<float, kMeterCount> values_{};
  std::array<bool, kMeterCount> taken_{};
};

}  // namespace velmora::orvane
