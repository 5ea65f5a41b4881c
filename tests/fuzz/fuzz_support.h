// What the fuzz targets share: the plug-ins by a byte of the input, and a
// check that stops the run where an invariant breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "effects/registry.h"
#include "shell/effect_instance.h"
#include "shell/window_port.h"

namespace velmora::fuzz {

// An invariant the code promises; a failure aborts so the fuzzer keeps the input.
inline void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// One hosted instance per plug-in, made once: loading a record into a live
// instance is what a host does many times over.
inline EffectInstance& InstanceFor(std::uint8_t selector) {
  static NoWindows windows;
  static std::vector<std::unique_ptr<EffectInstance>> instances = [] {
    std::vector<std::unique_ptr<EffectInstance>> made;
    for (const PluginRecord* plugin : AllEffects()) {
      made.push_back(EffectInstance::Create(*plugin, windows));
      Require(made.back() != nullptr, "every plug-in can be made");
    }
    return made;
  }();
  return *instances[selector % instances.size()];
}

// The record a control saves now.
inline std::vector<std::uint8_t> Saved(IEffectControl& control) {
  std::vector<std::uint8_t> record(control.RecordSize());
  Require(control.SaveRecord(record), "a record of RecordSize() bytes can be saved");
  return record;
}

// A loaded record leaves settings that save and load again to the same record:
// clamping on load means nothing stored is out of range.
inline void CheckRoundTrip(IEffectControl& control) {
  const std::vector<std::uint8_t> first = Saved(control);
  Require(control.LoadRecord(first), "a saved record loads");
  Require(Saved(control) == first, "a saved record loads to itself");
}

}  // namespace velmora::fuzz
