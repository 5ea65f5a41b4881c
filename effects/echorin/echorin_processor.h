// Echorin's engine call: parameter snapshot and preparation, bypass, the
// three meter sources and the tail test around the delay engine.
#pragma once

#include <memory>

#include "delay_engine.h"
#include "shell/effect_core.h"
#include "shell/effect_processor.h"
#include "shell/peak_meter.h"
#include "shell/scratch_block.h"

namespace velmora::echorin {

class EchorinProcessor final : public IEffectProcessor {
 public:
  explicit EchorinProcessor(EffectCore& core) : core_(core) {}

  HRESULT StartStreaming() override;
  void StopStreaming() override;
  // The lines get room for the longest time the fields allow.
  void ReserveForEverySetting() override { reserve_ = true; }
  HRESULT ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames, float* out,
                       std::uint32_t* outFrames) override;

  const DelayEngine& Engine() const { return engine_; }
  const PeakMeter& Meter() const { return meter_; }

 private:
  HRESULT Prepare(const std::int32_t* block, ProcessMode mode);

  EffectCore& core_;
  DelayEngine engine_;
  PeakMeter meter_;
  bool linesCleared_ = false;
  bool reserve_ = false;
  // Sized on first need: the delay-line values the Delay meter source
  // measures.
  ScratchBlock taps_;
};

std::unique_ptr<IEffectProcessor> CreateProcessor(EffectCore& core);

}  // namespace velmora::echorin
