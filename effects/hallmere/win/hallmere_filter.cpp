#include "hallmere_filter.h"

#include "effects/hallmere/hallmere_plugin.h"
#include "shell/win/class_factory.h"

namespace velmora::hallmere {

HallmereFilter::HallmereFilter() : EffectFilter(hallmere::Plugin()) {}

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
