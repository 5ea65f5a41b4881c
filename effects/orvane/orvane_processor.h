// Orvane's engine call: the filter's in-place step over the mastering engine,
// with the format, start and stop of streaming as the filter drives them.
#pragma once

#include <memory>

#include "mastering_engine.h"
#include "shell/effect_processor.h"
#include "shell/engine_effect.h"
#include "shell/format.h"

namespace velmora::orvane {

// What streaming start returns when the engine cannot be prepared. It is not
// a failure code: hosts carry on, and blocks then pass through unchanged.
inline constexpr HRESULT kStartNotPrepared = 14;

class OrvaneProcessor final : public IEffectProcessor, public IEngineEffect {
 public:
  OrvaneProcessor() = default;

  MasteringEngine& Engine() { return engine_; }

  // IEngineEffect: the engine's parameters, this engine call.
  IEffectControl& Control() override { return engine_; }
  ParameterLink& Link() override { return engine_; }
  IEffectProcessor& Processor() override { return *this; }
  void SetNotifySink(IEngineNotifySink* sink) override { engine_.SetNotifySink(sink); }

  // The input pin's format was set: the engine takes its rate and channels
  // and restarts.
  void SetInputFormat(const ConnectedFormat& format) override;
  // SOFT works at twice the rate: the resamplers' centre taps delay it.
  std::int32_t LatencyFrames() override;

  HRESULT StartStreaming() override;
  void StopStreaming() override;
  // Processes in place: when in and out differ the input is copied to out
  // first. There is no tail; a drain call ends at once.
  HRESULT ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames, float* out,
                       std::uint32_t* outFrames) override;

 private:
  MasteringEngine engine_;
};

std::unique_ptr<OrvaneProcessor> CreateProcessor();

}  // namespace velmora::orvane
