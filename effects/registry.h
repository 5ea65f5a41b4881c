// Every plug-in's portable half, for the hosts that run them without COM:
// the command-line renderer and the tests.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "shell/effect_core.h"
#include "shell/effect_processor.h"

namespace velmora {

struct EffectPlugin {
  const EffectDescriptor& descriptor;
  ReceiveModel receiveModel;
  // Builds the streaming side over a core; the core must outlive it.
  std::unique_ptr<IEffectProcessor> (*createProcessor)(EffectCore& core);
};

std::span<const EffectPlugin> AllEffects();
// The plug-in of that name ("echorin"), case-insensitive, or null.
const EffectPlugin* FindEffect(std::string_view name);

// A core set to the plug-in's first program, as a new filter starts.
void ApplyProgram(EffectCore& core, std::size_t program);

}  // namespace velmora
