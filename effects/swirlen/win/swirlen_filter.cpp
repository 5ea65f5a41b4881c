/*
 * Binds Swirlen's plugin record to the shell's effect filter, and gives the class table a way to
 * create that filter through CreateInstance.
 */
#include "swirlen_filter.h"

#include "effects/swirlen/swirlen_plugin.h"
#include "shell/win/class_factory.h"

namespace velmora::swirlen {

SwirlenFilter::SwirlenFilter() : EffectFilter(swirlen::Plugin()) {}

IPersistStream* SwirlenFilter::GetPersistStream() {
  return PersistStream();
}

HRESULT CreateSwirlenFilter(REFIID iid, void** object) {
  return win::CreateInstance<SwirlenFilter>(iid, object);
}

}  // namespace velmora::swirlen
