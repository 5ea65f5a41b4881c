// The part of a COM stream that parameter records need.
#pragma once

#include <cstdint>

#include "platform_types.h"

namespace velmora {

class IByteStream {
 public:
  // As the platform's streams: a success code may come with fewer bytes than
  // asked for at the end of the stream.
  virtual HRESULT Read(void* buffer, std::uint32_t size, std::uint32_t* read) = 0;
  virtual HRESULT Write(const void* buffer, std::uint32_t size, std::uint32_t* written) = 0;

 protected:
  ~IByteStream() = default;
};

}  // namespace velmora
