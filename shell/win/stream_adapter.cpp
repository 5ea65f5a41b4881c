/*
 * Adapts a COM IStream to IByteStream. Reads and writes pass straight through, and the ULONG count
 * comes back in the caller's optional 32-bit count.
 */
#include "stream_adapter.h"

namespace velmora::win {

HRESULT StreamAdapter::Read(void* buffer, std::uint32_t size, std::uint32_t* read) {
  ULONG count = 0;
  const HRESULT hr = stream_.Read(buffer, size, &count);
  if (read != nullptr) *read = count;
  return hr;
}

HRESULT StreamAdapter::Write(const void* buffer, std::uint32_t size, std::uint32_t* written) {
  ULONG count = 0;
  const HRESULT hr = stream_.Write(buffer, size, &count);
  if (written != nullptr) *written = count;
  return hr;
}

}  // namespace velmora::win
