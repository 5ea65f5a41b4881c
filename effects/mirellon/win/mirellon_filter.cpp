#include "mirellon_filter.h"

#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_processor.h"
#include "shell/win/class_factory.h"

namespace velmora::mirellon {

namespace {

// Any channel count out as it came in: each input sample is equalised in
// its own buffer and delivered itself. No tail.
const win::EffectClass kMirellonClass = {
    Descriptor(),
    CLSID_MirellonFilter,
    CLSID_MirellonPropertyPage,
    CreateProcessor,
    ReceiveModel::kInPlace,
};

}  // namespace

MirellonFilter::MirellonFilter() : EffectFilter(kMirellonClass) {}

IPersistStream* MirellonFilter::GetPersistStream() {
  return PersistStream();
}

HRESULT CreateMirellonFilter(REFIID iid, void** object) {
  return win::CreateInstance<MirellonFilter>(iid, object);
}

}  // namespace velmora::mirellon
