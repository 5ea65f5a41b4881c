/*
 * Stores meter values between Update calls from processing and Read calls from the panel; after a
 * Read, the next Update for that slot overwrites the value instead of combining with it.
 */
#include "meter_bank.h"

namespace velmora::orvane {

void MeterBank::Reset() {
  values_.fill(0.0f);
  taken_.fill(false);
  values_[kMeterGainLeft] = 1.0f;
  values_[kMeterGainRight] = 1.0f;
}

void MeterBank::Update(std::int32_t slot, float value) {
  const auto s = static_cast<std::size_t>(slot);
  if (taken_[s]) {
    values_[s] = value;
    taken_[s] = false;
  } else if (slot < kMeterGainLeft) {
    if (value > values_[s]) values_[s] = value;
  } else {
    if (value < values_[s]) values_[s] = value;
  }
}

float MeterBank::Read(std::int32_t slot) {
  const auto s = static_cast<std::size_t>(slot);
  taken_[s] = true;
  return values_[s];
}

}  // namespace velmora::orvane
