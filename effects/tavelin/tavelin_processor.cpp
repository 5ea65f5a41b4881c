/*
 * Connects the Tavelin engine to the processor's calls. A new input format stores its channel
 * count and restarts the engine at the new rate. Streaming start reports whether the engine
 * started, and stopping clears its meter. Float blocks pass through the shared in-place call with
 * the stored channel count.
 */
#include "tavelin_processor.h"

#include "effects/in_place_engine_call.h"

namespace velmora::tavelin {

void TavelinProcessor::SetInputFormat(const ConnectedFormat& format) {
  channels_.store(format.channels, std::memory_order_relaxed);
  engine_.SetSampleRate(static_cast<float>(format.sampleRate));
  engine_.Restart();
}

HRESULT TavelinProcessor::StartStreaming() {
  // A refused start is reported as kStartNotPrepared rather than S_OK, which the LV2 shell tests
  // for.
  return engine_.Start() ? S_OK : kStartNotPrepared;
}

void TavelinProcessor::StopStreaming() {
  engine_.ResetMeter();
}

HRESULT TavelinProcessor::ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames,
                                       float* out, std::uint32_t* outFrames) {
  return ProcessInPlace(engine_, channels_.load(std::memory_order_relaxed), mode, in, inFrames, out,
                        outFrames);
}

std::unique_ptr<TavelinProcessor> CreateProcessor() {
  return std::make_unique<TavelinProcessor>();
}

}  // namespace velmora::tavelin
