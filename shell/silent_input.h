// What a drain feeds an engine: zeros, read in chunks from one constant
// block, so that a drain of any length needs no memory of its own and a
// filter's footprint does not depend on which of its streams ended while
// it was bypassed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform_types.h"

namespace velmora {

// Frames of up to two channels in the block.
inline constexpr std::uint32_t kSilentFrames = 4096;
inline constexpr float kSilentInput[2 * std::size_t{kSilentFrames}] = {};

// Calls run(first, count) over frames in chunks the block covers, until
// one fails; returns the failure or S_OK.
template <typename Run>
HRESULT ForSilentChunks(std::uint32_t frames, Run&& run) {
  for (std::uint32_t first = 0; first < frames; first += kSilentFrames) {
    const HRESULT hr = run(first, std::min(kSilentFrames, frames - first));
    if (hr < 0) return hr;
  }
  return S_OK;
}

}  // namespace velmora
