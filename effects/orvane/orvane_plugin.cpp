/*
 * Fills Orvane's plugin record, returned by Plugin(), from the descriptor, the class identifiers,
 * the title, the help file, the meter names and a factory that makes the processor.
 */
#include "orvane_plugin.h"

#include <array>

#include "orvane_descriptor.h"
#include "orvane_fields.h"
#include "orvane_processor.h"

namespace velmora::orvane {

namespace {

// One name per MeterSlot, in the order of the slots.
constexpr std::array<const char*, kMeterCount> kMeterNames = {"input L",  "input R", "output L",
                                                              "output R", "gain L",  "gain R"};

// The OrvaneProcessor returned converts to its IEngineEffect base.
std::unique_ptr<IEngineEffect> CreateEngine() {
  return CreateProcessor();
}

const PluginRecord kPlugin = {
    Descriptor(),           kFilterClass, kPageClass, "Orvane",     "duo.HLP",
    ReceiveModel::kInPlace, kMeterNames,  nullptr,    CreateEngine,
    false,                  true,
};

}  // namespace

const PluginRecord& Plugin() {
  return kPlugin;
}

}  // namespace velmora::orvane
