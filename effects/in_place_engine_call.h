// The engine call shared by the plug-ins whose engines work in place on mono
// or interleaved stereo blocks and have no tail: the input is copied to the
// output (non-finite samples as silence), then handed to the engine in chunks
// it can count in 32-bit signed frames. A drain call (no input) ends at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "shell/engine_call.h"
#include "shell/finite_sample.h"

namespace velmora {

// Engine provides ProcessStereo(left, right, frames, stride, reset, bypass)
// and ProcessMono(samples, frames, reset, bypass), each returning the frames
// it processed. channels is the connected channel count.
template <class Engine>
HRESULT ProcessInPlace(Engine& engine, std::int32_t channels, ProcessMode mode, const float* in,
                       std::uint32_t* inFrames, float* out, std::uint32_t* outFrames) {
  constexpr std::uint32_t kMaxChunk = 1u << 30;
  if (out == nullptr || outFrames == nullptr) return E_POINTER;
  if (in == nullptr || inFrames == nullptr) {
    *outFrames = 0;
    return kEngineTailEnded;
  }
  if (channels != 1 && channels != 2) return VFW_E_NOT_CONNECTED;

  const std::uint32_t frames = std::min(*inFrames, *outFrames);
  const auto width = static_cast<std::size_t>(channels);
  // The input comes over with any NaN or infinity as silence, in place too.
  CopyFinite(in, out, width * frames);

  std::uint32_t done = 0;
  bool reset = mode == kProcessFirst;
  while (done < frames) {
    const auto chunk = static_cast<std::int32_t>(std::min(frames - done, kMaxChunk));
    float* block = out + width * done;
    const std::int32_t processed =
        channels == 2 ? engine.ProcessStereo(block, block + 1, chunk, 2, reset, false)
                      : engine.ProcessMono(block, chunk, reset, false);
    done += static_cast<std::uint32_t>(processed);
    if (processed < chunk) break;
    reset = false;
  }
  *inFrames = done;
  *outFrames = done;
  return kEngineDone;
}

}  // namespace velmora
