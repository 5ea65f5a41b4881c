/*
 * Builds Tavelin's single plugin record from its descriptor, class identifiers, page title and
 * help file, in-place sample handling, one meter and an engine factory, and hands it out by
 * reference.
 */
#include "tavelin_plugin.h"

#include <array>

#include "tavelin_descriptor.h"
#include "tavelin_processor.h"

namespace velmora::tavelin {

namespace {

constexpr std::array<const char*, 1> kMeterNames = {"meter"};

std::unique_ptr<IEngineEffect> CreateEngine() {
  return CreateProcessor();
}

const PluginRecord kPlugin = {
    Descriptor(),           kFilterClass, kPageClass, "Tavelin",    "duo.HLP",
    ReceiveModel::kInPlace, kMeterNames,  nullptr,    CreateEngine,
};

}  // namespace

const PluginRecord& Plugin() {
  return kPlugin;
}

}  // namespace velmora::tavelin
