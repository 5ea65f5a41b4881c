#include "swirlen_plugin.h"

#include "swirlen_descriptor.h"
#include "swirlen_processor.h"

namespace velmora::swirlen {

namespace {

// No meters to poll: the panel is sent its levels.
const PluginRecord kPlugin = {
    Descriptor(), kFilterClass,    kPageClass,
    "Swirlen",    "swirlen.HLP",   ReceiveModel::kSeparateNoTail,
    {},           CreateProcessor, nullptr,
};

}  // namespace

const PluginRecord& Plugin() {
  return kPlugin;
}

}  // namespace velmora::swirlen
