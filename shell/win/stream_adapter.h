// A COM stream as the portable record code reads and writes it.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "shell/byte_stream.h"

namespace velmora::win {

class StreamAdapter final : public IByteStream {
 public:
  explicit StreamAdapter(IStream& stream) : stream_(stream) {}

  HRESULT Read(void* buffer, std::uint32_t size, std::uint32_t* read) override;
  HRESULT Write(const void* buffer, std::uint32_t size, std::uint32_t* written) override;

 private:
  IStream& stream_;
};

}  // namespace velmora::win
