#include "echorin_plugin.h"

#include "echorin_descriptor.h"
#include "echorin_processor.h"

namespace velmora::echorin {

namespace {

// No meters to poll: the panel is sent its levels.
const PluginRecord kPlugin = {
    Descriptor(), kFilterClass,    kPageClass,
    "Delay",      "echorin.HLP",   ReceiveModel::kSeparateWithTail,
    {},           CreateProcessor, nullptr,
    true,
};

}  // namespace

const PluginRecord& Plugin() {
  return kPlugin;
}

}  // namespace velmora::echorin
