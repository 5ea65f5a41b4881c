/*
 * Lists every plug-in's record in one fixed order and finds one by name with a linear,
 * case-insensitive scan.
 */
#include "registry.h"

#include <array>

#include "echorin/echorin_plugin.h"
#include "hallmere/hallmere_plugin.h"
#include "mirellon/mirellon_plugin.h"
#include "orvane/orvane_plugin.h"
#include "swirlen/swirlen_plugin.h"
#include "tavelin/tavelin_plugin.h"

namespace velmora {

std::span<const PluginRecord* const> AllEffects() {
  // Made on first use, so a caller during static initialisation finds it.
  static const std::array<const PluginRecord*, 6> effects = {
      &echorin::Plugin(),  &hallmere::Plugin(), &swirlen::Plugin(),
      &mirellon::Plugin(), &orvane::Plugin(),   &tavelin::Plugin(),
  };
  return effects;
}

// Records are tried in AllEffects order, so the first match wins; no match gives null.
const PluginRecord* FindEffect(std::string_view name) {
  for (const PluginRecord* effect : AllEffects()) {
    if (SameNameIgnoringCase(effect->descriptor.name, name)) return effect;
  }
  return nullptr;
}

}  // namespace velmora
