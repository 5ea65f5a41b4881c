// What one plug-in is, written once: its descriptor (names, fields, programs,
// record and the identifier of its parameter interface), its COM class
// identifiers, its page's title and help file, how it moves samples, the
// meters its panel polls and how its engine is made. The registry, the
// filter, the module's registration, the hosts and the panels all read it.
// Each plug-in defines its own in effects/<name>/<name>_plugin.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "effect_core.h"
#include "effect_descriptor.h"
#include "effect_processor.h"
#include "engine_effect.h"
#include "file_save.h"
#include "platform_types.h"

namespace velmora {

struct PluginRecord {
  const EffectDescriptor& descriptor;
  Guid filterClass;
  Guid pageClass;
  const char* pageTitle;  // "Delay"
  const char* helpFile;   // "echorin.HLP", beside the module
  ReceiveModel receiveModel;
  // The meters a panel polls, by slot, with the name hosts print.
  std::span<const char* const> meterNames;
  // The streaming side over the filter's core, for the plug-ins that keep
  // their parameters in an EffectCore; null for the others.
  std::unique_ptr<IEffectProcessor> (*createProcessor)(EffectCore& core);
  // The engine of a plug-in that keeps its parameters itself; null for the
  // others. Null results mean no memory.
  std::unique_ptr<IEngineEffect> (*createEngine)();
  // The panel's level meter is posted to it while streaming (a peak),
  // rather than polled.
  bool postsPeak = false;
  // The engine may delay its output behind its input (IEngineEffect tells
  // by how much).
  bool mayDelay = false;

  std::size_t MeterCount() const { return meterNames.size(); }
  bool KeepsParametersInEngine() const { return createEngine != nullptr; }
  // How its preset files hold the record: the dialog-page plug-ins' as a
  // text-mode file writes it, the compressors' as it is.
  LineEnds PresetLineEnds() const { return KeepsParametersInEngine() ? LineEnds::kAsIs : LineEnds::kText; }
  // "Velmora Echorin Property Page".
  std::string PageName() const { return std::string(descriptor.displayName) + " Property Page"; }
};

}  // namespace velmora
