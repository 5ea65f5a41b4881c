/*
 * Runs Mirellon's equaliser over each block. Streaming needs a connected format with a nonzero
 * rate. Start designs the coefficients once, and each block takes one snapshot of the parameters,
 * redesigns when they or the rate changed, runs the engine and tells each registered panel window
 * when the engine reports a clip.
 */
#include "mirellon_processor.h"

#include <algorithm>

#include "mirellon_descriptor.h"

namespace velmora::mirellon {

HRESULT MirellonProcessor::StartStreaming() {
  const ConnectedFormat* format = core_.Format(0);
  if (format == nullptr || format->sampleRate == 0) return VFW_E_NOT_CONNECTED;
  // Sent before the design; the panel takes this message to put its clip lamp out.
  core_.NotifyWindows(kStreamStartNotification);
  const ParameterSnapshot snapshot = core_.TakeSnapshot();
  engine_.UpdateCoefficients(snapshot.values.data(), format->sampleRate);
  return S_OK;
}

HRESULT MirellonProcessor::ProcessFloat(ProcessMode mode, const float* in,
                                        std::uint32_t* inFrames, float* out,
                                        std::uint32_t* outFrames) {
  if (out == nullptr || outFrames == nullptr) return E_POINTER;
  // A drain, or a call without input, writes nothing and finishes at once.
  if (mode == kProcessDrain || in == nullptr || inFrames == nullptr) {
    *outFrames = 0;
    if (inFrames != nullptr) *inFrames = 0;
    return kEngineTailEnded;
  }
  const ConnectedFormat* format = core_.Format(0);
  if (format == nullptr || format->sampleRate == 0) return VFW_E_NOT_CONNECTED;
  // For example, 512 frames in and room for 480 out runs 480 frames and reports 480 for both
  // counts.
  const std::uint32_t frames = std::min(*inFrames, *outFrames);

  // The only lock of the call; a format whose rate changed since the last
  // design is redesigned as a parameter change would be.
  const ParameterSnapshot snapshot = core_.TakeSnapshot();
  const auto rate = static_cast<double>(format->sampleRate);
  if (snapshot.changed || !engine_.Initialised() || engine_.SampleRate() != rate) {
    engine_.UpdateCoefficients(snapshot.values.data(), rate);
  }

  if (engine_.ProcessBlock(in, out, frames, format->channels)) {
    for (const WindowHandle window : snapshot.windows) {
      if (window != 0 && core_.Port().IsWindow(window)) {
        core_.Port().PostMessage(window, kClipNotification, 0, 0);
      }
    }
  }
  *inFrames = frames;
  *outFrames = frames;
  return kEngineDone;
}

std::unique_ptr<IEffectProcessor> CreateProcessor(EffectCore& core) {
  return std::make_unique<MirellonProcessor>(core);
}

}  // namespace velmora::mirellon
