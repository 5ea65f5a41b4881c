// The engines' rate-dependent buffers (delay lines, reverb elements, the
// pre-delay store) come from here, zeroed. One buffer holds at most
// kMaxSampleBufferBytes: at the highest rate the renderer takes (768 kHz) the
// largest any engine needs is about 9 MB (Echorin's longest line, 1.5 s of
// doubles), so this leaves room for rates several times higher, while a
// format claiming an absurd rate fails at streaming start with
// E_OUTOFMEMORY instead of zero-filling gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace velmora {

inline constexpr std::size_t kMaxSampleBufferBytes = std::size_t{64} << 20;

// count zeroed values, or null when that is more than one buffer may hold
// or the memory cannot be had.
template <class T>
std::unique_ptr<T[]> NewZeroedSamples(std::uint64_t count) {
  if (count > kMaxSampleBufferBytes / sizeof(T)) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<std::size_t>(count)]());
}

}  // namespace velmora
