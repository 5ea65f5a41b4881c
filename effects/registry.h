// Every plug-in's portable half, for the hosts that run them without COM:
// the command-line renderer and the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "shell/parameter_object.h"
#include "shell/effect_core.h"
#include "shell/effect_processor.h"

namespace velmora {

// One instance of a plug-in whose parameters live in its engine instead of an
// EffectCore (the compressors), with what a host without COM does with it.
// The descriptor still lists its parameters: field index = parameter id.
class IEngineEffect {
 public:
  virtual ~IEngineEffect() = default;
  // Values, positions, texts and meters, as the panel reaches them.
  virtual ParameterLink& Parameters() = 0;
  // The meter slots ReadMeter takes, with a name for each.
  virtual std::span<const char* const> MeterNames() const = 0;
  // The engine's own record, written and read as binary bytes.
  virtual std::vector<std::uint8_t> SaveRecord() = 0;
  // False, and nothing changed, for a record of another size or plug-in.
  virtual bool LoadRecord(std::span<const std::uint8_t> record) = 0;
  // Selects a built-in program; false for an index the plug-in does not list.
  virtual bool SelectProgram(std::size_t index) = 0;
  // What the filter does when its input pin's format is set.
  virtual void SetInputFormat(const ConnectedFormat& format) = 0;
  // The streaming side; it lives as long as the instance.
  virtual IEffectProcessor& Processor() = 0;
};

struct EffectPlugin {
  const EffectDescriptor& descriptor;
  ReceiveModel receiveModel;
  // Builds the streaming side over a core; the core must outlive it. Null
  // for plug-ins that keep their parameters in their engine.
  std::unique_ptr<IEffectProcessor> (*createProcessor)(EffectCore& core);
  // Builds an instance of a plug-in that keeps its parameters in its engine;
  // null for the plug-ins built over an EffectCore.
  std::unique_ptr<IEngineEffect> (*createEngineEffect)() = nullptr;
};

std::span<const EffectPlugin> AllEffects();
// The plug-in of that name ("echorin"), case-insensitive, or null.
const EffectPlugin* FindEffect(std::string_view name);

// A core set to the plug-in's first program, as a new filter starts. A
// program that carries no values changes nothing.
void ApplyProgram(EffectCore& core, std::size_t program);

}  // namespace velmora
