// How a page reaches the effect it edits: its fields by index and, where
// the plug-in has one, the meter's source. The Windows page forwards to the
// filter's parameter interface; tests hold the fields in memory.
#pragma once

#include <cstdint>

namespace velmora::page {

class IFieldPort {
 public:
  virtual std::int32_t Get(int field) = 0;
  // Clamps to the field's range; an unchanged value changes nothing.
  virtual void Put(int field, std::int32_t value) = 0;
  virtual std::int32_t MeterSource() = 0;
  virtual void SetMeterSource(std::int32_t source) = 0;
  // The connected input's channel count, 0 while the input is not connected.
  virtual int InputChannels() { return 0; }

 protected:
  ~IFieldPort() = default;
};

}  // namespace velmora::page
