/*
 * Routes an engine call by sample format. 16-bit PCM is widened into the engine's own float
 * scratch blocks, processed by ProcessFloat and narrowed back. Any other format is reinterpreted
 * as float and handed straight to the engine. On the 16-bit path the frame counts passed back are
 * clamped to the block the scratch was sized for.
 */
#include "engine_call.h"

#include <algorithm>
#include <cstring>

namespace velmora {

HRESULT ProcessInt16(IEngineCall& engine, ProcessMode mode, const std::int16_t* in,
                     std::uint32_t* inFrames, std::int16_t* out, std::uint32_t* outFrames,
                     std::uint16_t inChannels, std::uint16_t outChannels) {
  const bool hasInput = in != nullptr && inFrames != nullptr;
  // Without input, the output capacity alone sets the block; with input, e.g. 512 input frames and
  // room for 256 output frames process 256.
  const std::uint32_t frames = hasInput ? std::min(*inFrames, *outFrames) : *outFrames;

  IEngineCall::Scratch& scratch = engine.Int16Scratch();
  float* outScratch = scratch.out.Reserve(std::size_t{frames} * outChannels);
  float* inScratch = hasInput ? scratch.in.Reserve(std::size_t{frames} * inChannels) : nullptr;
  // A failed reservation returns before the engine runs, so neither frame count is changed.
  if (outScratch == nullptr || (hasInput && inScratch == nullptr)) return E_OUTOFMEMORY;

  std::uint32_t inCount = frames;
  std::uint32_t outCount = frames;
  if (hasInput) Int16ToFloat(in, inScratch, std::size_t{frames} * inChannels);
  const HRESULT hr = engine.ProcessFloat(mode, inScratch, hasInput ? &inCount : nullptr,
                                         outScratch, &outCount);
  if (FAILED(hr)) return hr;
  // The engine never reports more than it was offered; guard the copy anyway.
  outCount = std::min(outCount, frames);
  // Only the frames reported are narrowed, so out past outCount is left as it was.
  FloatToInt16(outScratch, out, std::size_t{outCount} * outChannels);
  *outFrames = outCount;
  if (hasInput) *inFrames = std::min(inCount, frames);
  return hr;
}

HRESULT ProcessMediaBytes(IEngineCall& engine, ProcessMode mode, const std::uint8_t* in,
                          std::uint32_t* inFrames, std::uint8_t* out, std::uint32_t* outFrames,
                          const ConnectedFormat& inFormat, const ConnectedFormat& outFormat) {
  // Channel counts are used only on the 16-bit path, where they size the scratch blocks and
  // conversions.
  if (inFormat.formatTag == kFormatTagPcm) {
    return ProcessInt16(engine, mode, reinterpret_cast<const std::int16_t*>(in), inFrames,
                        reinterpret_cast<std::int16_t*>(out), outFrames, inFormat.channels,
                        outFormat.channels);
  }
  return engine.ProcessFloat(mode, reinterpret_cast<const float*>(in), inFrames,
                             reinterpret_cast<float*>(out), outFrames);
}

}  // namespace velmora
