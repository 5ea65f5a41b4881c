// A growable stream in memory, like a stream on global memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "byte_stream.h"

namespace velmora {

// One byte vector with one position shared by Read and Write; a stream made from bytes reads them
// from the start.
class MemoryStream final : public IByteStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

  HRESULT Read(void* buffer, std::uint32_t size, std::uint32_t* read) override;
  HRESULT Write(const void* buffer, std::uint32_t size, std::uint32_t* written) override;

  // Only the position resets: later writes overwrite the old bytes and never shorten them.
  void Rewind() { position_ = 0; }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace velmora
