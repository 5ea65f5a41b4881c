#include "echorin_filter.h"

#include "effects/echorin/echorin_plugin.h"
#include "shell/win/class_factory.h"

namespace velmora::echorin {

EchorinFilter::EchorinFilter() : EffectFilter(echorin::Plugin()) {}

// The meter source is one aligned value, read and written without the lock.
void EchorinFilter::SetMeterSource(int source) {
  Core().SetMeterSource(source);
}
int EchorinFilter::GetMeterSource() {
  return Core().MeterSource();
}

IPersistStream* EchorinFilter::GetPersistStream() {
  return PersistStream();
}

HRESULT CreateEchorinFilter(REFIID iid, void** object) {
  return win::CreateInstance<EchorinFilter>(iid, object);
}

}  // namespace velmora::echorin
