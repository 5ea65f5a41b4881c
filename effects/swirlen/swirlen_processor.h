// Swirlen's engine call: the parameter snapshot, the phaser or its bypass,
// the clip report and the band analysis posted to the panel, for every block
// of a media sample.
#pragma once

#include <array>
#include <memory>

#include "effects/swirlen/band_analyser.h"
#include "effects/swirlen/output_type_follower.h"
#include "effects/swirlen/phaser_engine.h"
#include "shell/effect_core.h"
#include "shell/effect_processor.h"

namespace velmora::swirlen {

class SwirlenProcessor final : public IEffectProcessor {
 public:
  explicit SwirlenProcessor(EffectCore& core) : core_(core) {}
  // Tells an open panel that the stream is gone, as a stop does.
  ~SwirlenProcessor() override;

  HRESULT StartStreaming() override;
  void StopStreaming() override;
  // One block: ProcessPhaserBlock. There is no tail, so a drain call ends at
  // once with nothing produced.
  HRESULT ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames, float* out,
                       std::uint32_t* outFrames) override;

  // The receive step calls this once per input sample, before the first
  // output sample is got: the layout the output samples of this input sample
  // carry (pass decision.format to the receive loop) and whether the first
  // of them must be marked with a new media type. A new layout becomes the
  // core's output format, which the engine reads on every call.
  OutputTypeDecision BeginInputSample();

  const PhaserEngine& Engine() const { return engine_; }
  const BandAnalyser& Analyser() const { return analyser_; }

 private:
  struct Layout {
    std::uint32_t inChannels;
    std::uint32_t outChannels;
    std::int32_t sampleRate;
  };

  HRESULT CurrentLayout(Layout* layout) const;
  HRESULT ProcessPhaserBlock(ProcessMode mode, const Layout& layout, const float* in,
                             std::uint32_t* inFrames, float* out, std::uint32_t* outFrames);
  // The open panel: the window of the last slot holding a live window, if
  // that window is visible; else none.
  WindowHandle OpenPanel(const std::array<WindowHandle, 2>& windows);
  WindowHandle OpenPanel();

  EffectCore& core_;
  PhaserEngine engine_;
  BandAnalyser analyser_;
  OutputTypeFollower follower_;
};

std::unique_ptr<IEffectProcessor> CreateProcessor(EffectCore& core);

}  // namespace velmora::swirlen
