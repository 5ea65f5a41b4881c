#include "mirellon_plugin.h"

#include "mirellon_descriptor.h"
#include "mirellon_processor.h"

namespace velmora::mirellon {

namespace {

// No meters to poll: the panel is sent its levels.
const PluginRecord kPlugin = {
    Descriptor(),           kFilterClass, kPageClass,      "Graphic EQ", "mirellon.HLP",
    ReceiveModel::kInPlace, {},           CreateProcessor, nullptr,
};

}  // namespace

const PluginRecord& Plugin() {
  return kPlugin;
}

}  // namespace velmora::mirellon
