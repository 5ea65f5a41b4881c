/*
 * Reads and writes a byte vector at one shared position. Read copies whatever remains, and Write
 * grows the vector to fit everything it writes.
 */
#include "memory_stream.h"

#include <algorithm>
#include <cstring>

namespace velmora {

HRESULT MemoryStream::Read(void* buffer, std::uint32_t size, std::uint32_t* read) {
  if (buffer == nullptr && size > 0) return E_POINTER;
  const std::size_t available = bytes_.size() - std::min(position_, bytes_.size());
  const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(size, available));
  if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  if (read != nullptr) *read = count;
  // Asking for 10 bytes with 4 left copies 4, sets *read to 4 and returns S_FALSE.
  return count == size ? S_OK : S_FALSE;
}

HRESULT MemoryStream::Write(const void* buffer, std::uint32_t size, std::uint32_t* written) {
  if (buffer == nullptr && size > 0) return E_POINTER;
  if (position_ + size > bytes_.size()) bytes_.resize(position_ + size);
  if (size > 0) std::memcpy(bytes_.data() + position_, buffer, size);
  position_ += size;
  if (written != nullptr) *written = size;
  return S_OK;
}

}  // namespace velmora
