#include "swirlen_filter.h"

#include "effects/swirlen/swirlen_descriptor.h"
#include "effects/swirlen/swirlen_processor.h"
#include "shell/win/class_factory.h"

namespace velmora::swirlen {

namespace {

// Output samples of its own and no tail. A mono input gives as many output
// channels as `Stereo` asks for (the descriptor names the field), followed
// while streaming; a stereo input gives stereo.
const win::EffectClass kSwirlenClass = {
    Descriptor(),
    CLSID_SwirlenFilter,
    CLSID_SwirlenPropertyPage,
    CreateProcessor,
    ReceiveModel::kSeparateNoTail,
};

}  // namespace

SwirlenFilter::SwirlenFilter() : EffectFilter(kSwirlenClass) {}

IPersistStream* SwirlenFilter::GetPersistStream() {
  return PersistStream();
}

HRESULT CreateSwirlenFilter(REFIID iid, void** object) {
  return win::CreateInstance<SwirlenFilter>(iid, object);
}

}  // namespace velmora::swirlen
