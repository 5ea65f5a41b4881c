// Hallmere's engine call: parameter snapshot and preparation, bypass, the
// pre-delay, the silence gate, the input and output meters and the tail test
// around the reverb network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "effects/hallmere/predelay_line.h"
#include "effects/hallmere/reverb_engine.h"
#include "shell/effect_core.h"
#include "shell/effect_processor.h"
#include "shell/peak_meter.h"

namespace velmora::hallmere {

// Output values strictly inside ±2^-24 count as silence.
inline constexpr float kSilenceLevel = 5.9604644775390625e-08f;
static_assert(kSilenceLevel == 1.0f / 16777216.0f);
// While draining, the tail has ended once no finite output value is larger.
inline constexpr double kTailLevel = 0.00001;

class HallmereProcessor final : public IEffectProcessor {
 public:
  explicit HallmereProcessor(EffectCore& core) : core_(core) {}

  HRESULT StartStreaming() override;
  void StopStreaming() override;
  // The network gets room for the largest room in both precisions, the
  // pre-delay for the longest time.
  void ReserveForEverySetting() override { reserve_ = true; }
  HRESULT ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames, float* out,
                       std::uint32_t* outFrames) override {
    return ProcessReverbBlock(mode, in, inFrames, out, outFrames);
  }

  // One block: input of the connected channel count (none while draining)
  // into stereo output. 0 done, 1 the tail ended while draining, else an error.
  HRESULT ProcessReverbBlock(ProcessMode mode, const float* in, std::uint32_t* inFrames, float* out,
                             std::uint32_t* outFrames);

  // Takes a parameter block into the engine and the pre-delay. ProcessMode 0
  // starts both afresh; otherwise only a new precision, room size or
  // pre-delay length clears anything.
  HRESULT ApplyParameters(const std::int32_t* block, ProcessMode mode);

  const ReverbEngine& Engine() const { return engine_; }
  const PredelayLine& Predelay() const { return predelay_; }
  const PeakMeter& Meter() const { return meter_; }
  bool Silent() const { return silent_; }

 private:
  std::uint32_t SampleRate() const;
  std::uint32_t InputChannels() const;
  HRESULT RunBlock(const float* source, float* out, std::uint32_t frames, std::uint32_t channels);

  EffectCore& core_;
  bool reserve_ = false;
  ReverbEngine engine_;
  PredelayLine predelay_;
  PeakMeter meter_;
  bool silent_ = false;
  bool ready_ = false;
  bool bypass_ = false;
  // The format the engine was last prepared for.
  std::uint32_t preparedRate_ = 0;
  std::uint32_t preparedChannels_ = 0;
};

std::unique_ptr<IEffectProcessor> CreateProcessor(EffectCore& core);

}  // namespace velmora::hallmere
