#include "hallmere_plugin.h"

#include "hallmere_descriptor.h"
#include "hallmere_processor.h"

namespace velmora::hallmere {

namespace {

// No meters to poll: the panel is sent its levels.
const PluginRecord kPlugin = {
    Descriptor(), kFilterClass,    kPageClass,
    "Reverb",     "hallmere.HLP",  ReceiveModel::kSeparateWithTail,
    {},           CreateProcessor, nullptr,
    true,
};

}  // namespace

const PluginRecord& Plugin() {
  return kPlugin;
}

}  // namespace velmora::hallmere
