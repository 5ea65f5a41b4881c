// One plug-in hosted without COM (the renderer, the tests): made from its
// record as its filter makes it, and reached the same way whichever way it
// keeps its parameters. The core always holds the connected formats and the
// registered windows; a plug-in that keeps its parameters in its engine
// leaves the core's block unused, as its filter does.
#pragma once

#include <cstdint>
#include <memory>

#include "effect_control.h"
#include "effect_core.h"
#include "effect_processor.h"
#include "plugin_record.h"

namespace velmora {

class EffectInstance {
 public:
  // A new instance on its first program, as a new filter starts; null when
  // its engine cannot be made.
  static std::unique_ptr<EffectInstance> Create(const PluginRecord& plugin, IWindowPort& port);

  EffectInstance(const EffectInstance&) = delete;
  EffectInstance& operator=(const EffectInstance&) = delete;

  const PluginRecord& Plugin() const { return plugin_; }
  IEffectControl& Control();
  IEffectProcessor& Processor();
  // Fader positions, for a plug-in whose parameters have them; else null.
  ParameterLink* Link();
  EffectCore& Core() { return core_; }

  // What the filter does when a pin's format is set: index 0 input, 1 output.
  void SetFormat(int index, const ConnectedFormat& format);
  // The output channel count the plug-in's own setting asks for a mono
  // input, where its channel rule lets the user choose; 2 otherwise.
  std::uint16_t MonoOutputChannels();
  // Frames the output lags the input by, as the engine stands now.
  std::int32_t LatencyFrames() { return engine_ ? engine_->LatencyFrames() : 0; }

 private:
  EffectInstance(const PluginRecord& plugin, IWindowPort& port);

  const PluginRecord& plugin_;
  EffectCore core_;
  std::unique_ptr<IEngineEffect> engine_;
  std::unique_ptr<IEffectProcessor> processor_;
};

}  // namespace velmora
