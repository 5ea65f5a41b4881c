// Little-endian integers in byte buffers: stream records, wave format blocks
// and sound-file headers store every integer this way, whatever the machine.
#pragma once

#include <cstdint>

namespace velmora {

constexpr std::uint16_t ReadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t ReadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::int32_t ReadLeInt32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(ReadLe32(p));
}

constexpr void WriteLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void WriteLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr void WriteLeInt32(std::uint8_t* p, std::int32_t v) {
  WriteLe32(p, static_cast<std::uint32_t>(v));
}

}  // namespace velmora
