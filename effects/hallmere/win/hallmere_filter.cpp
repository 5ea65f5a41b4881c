#include "hallmere_filter.h"

#include "effects/hallmere/hallmere_descriptor.h"
#include "effects/hallmere/hallmere_processor.h"
#include "shell/win/class_factory.h"

namespace velmora::hallmere {

namespace {

// Stereo out of mono or stereo in, into output samples of its own; the
// reverb's tail is drained at end of stream.
const win::EffectClass kHallmereClass = {
    Descriptor(),
    CLSID_HallmereFilter,
    CLSID_HallmerePropertyPage,
    CreateProcessor,
    ReceiveModel::kSeparateWithTail,
};

}  // namespace

HallmereFilter::HallmereFilter() : EffectFilter(kHallmereClass) {}

// The meter source is one aligned value, read and written without the lock.
void HallmereFilter::SetMeterSource(int source) {
  Core().SetMeterSource(source);
}
int HallmereFilter::GetMeterSource() {
  return Core().MeterSource();
}

IPersistStream* HallmereFilter::GetPersistStream() {
  return PersistStream();
}

HRESULT CreateHallmereFilter(REFIID iid, void** object) {
  return win::CreateInstance<HallmereFilter>(iid, object);
}

}  // namespace velmora::hallmere
