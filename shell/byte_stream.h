// The part of a COM stream that parameter records need, and exact reads and
// writes over it.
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

// Reads exactly size bytes. The stream's failure is returned as it is; a
// success with fewer bytes is a failure of its own, STG_E_READFAULT.
inline HRESULT ReadExactly(IByteStream& stream, void* buffer, std::uint32_t size) {
  std::uint32_t read = 0;
  const HRESULT hr = stream.Read(buffer, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : STG_E_READFAULT;
}

// Writes exactly size bytes; a short write is STG_E_WRITEFAULT.
inline HRESULT WriteExactly(IByteStream& stream, const void* buffer, std::uint32_t size) {
  std::uint32_t written = 0;
  const HRESULT hr = stream.Write(buffer, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : STG_E_WRITEFAULT;
}

}  // namespace velmora
