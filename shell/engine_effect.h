// A plug-in whose engine keeps its own parameters (the compressors), as its
// filter and the hosts without COM hold it: the engine's parameters through
// the one control seam and, for fader positions, ParameterLink; the
// streaming side; and what the filter tells it.
#pragma once

#include "effect_control.h"
#include "effect_processor.h"
#include "format.h"
#include "parameter_object.h"

namespace velmora {

class IEngineEffect {
 public:
  virtual ~IEngineEffect() = default;
  virtual IEffectControl& Control() = 0;
  virtual ParameterLink& Link() = 0;
  // The streaming side; it lives as long as the effect.
  virtual IEffectProcessor& Processor() = 0;
  // The input pin's format was set: the engine takes its rate and channels.
  virtual void SetInputFormat(const ConnectedFormat& format) = 0;
  // Who hears of reloads and format changes; null for nobody.
  virtual void SetNotifySink(IEngineNotifySink* sink) = 0;
  // Frames the output lags the input by on the current settings, once
  // streaming has started.
  virtual std::int32_t LatencyFrames() { return 0; }
};

}  // namespace velmora
