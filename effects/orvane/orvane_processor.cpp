/*
 * Connects the filter's calls to the mastering engine. A new input format sets and restarts the
 * engine, streaming start prepares it, stop clears its meters, and each block runs in place over
 * the engine's channel count.
 */
#include "orvane_processor.h"

#include "effects/in_place_engine_call.h"

namespace velmora::orvane {

void OrvaneProcessor::SetInputFormat(const ConnectedFormat& format) {
  engine_.SetFormat(static_cast<float>(format.sampleRate), format.channels);
  engine_.Restart();
}

std::int32_t OrvaneProcessor::LatencyFrames() {
  // A hard knee reports no latency; the soft knee reports the engine's resampler delay.
  if (engine_.GetField(kKnee) != kKneeSoft) return 0;
  return engine_.Inspect().resamplerDelay;
}

HRESULT OrvaneProcessor::StartStreaming() {
  return engine_.Start() ? S_OK : kStartNotPrepared;
}

void OrvaneProcessor::StopStreaming() {
  engine_.ResetMeters();
}

HRESULT OrvaneProcessor::ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames,
                                      float* out, std::uint32_t* outFrames) {
  return ProcessInPlace(engine_, engine_.GetFormat().channels, mode, in, inFrames, out, outFrames);
}

std::unique_ptr<OrvaneProcessor> CreateProcessor() {
  return std::make_unique<OrvaneProcessor>();
}

}  // namespace velmora::orvane
