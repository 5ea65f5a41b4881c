// Mirellon's engine call: the parameter snapshot, the coefficient update
// when a parameter or the sample rate changed, the chain over the block (in
// place when the two buffers are one) and the notifications to the panel.
#pragma once

#include <memory>

#include "eq_engine.h"
#include "shell/effect_core.h"
#include "shell/effect_processor.h"

namespace velmora::mirellon {

class MirellonProcessor final : public IEffectProcessor {
 public:
  explicit MirellonProcessor(EffectCore& core) : core_(core) {}

  HRESULT StartStreaming() override;
  void StopStreaming() override {}
  // Frames = the smaller of the two counts; in may equal out. There is no
  // tail: a drain call reports 0 frames and the end of the tail.
  HRESULT ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames, float* out,
                       std::uint32_t* outFrames) override;

  const EqEngine& Engine() const { return engine_; }

 private:
  EffectCore& core_;
  EqEngine engine_;
};

std::unique_ptr<IEffectProcessor> CreateProcessor(EffectCore& core);

}  // namespace velmora::mirellon
